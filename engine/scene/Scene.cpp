/*
 * Builds the root node at the director's visible size, placed by its bottom-left, with the centre
 * as pivot.
 */
#include "engine/scene/Scene.h"

#include "engine/scene/Director.h"

namespace kv {

RefPtr<Scene> Scene::create() {
  return RefPtr<Scene>(new Scene());
}

Scene::Scene() {
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
  setContentSize(Director::getInstance()->getVisibleSize());
}

}  // namespace kv

/*
 * Builds a static page in code, without a layout file: a plain background, a title and a greeting
 * with the user's nickname. scene() wraps the layer from create(), which runs init() and hands out
 * nothing if that fails. mImp points to the layer initialised last, and the back key only sends
 * the host an order to finish.
 */
#include "core/editor/EditScene.h"

#include <vector>

#include "core/app/ZuGlobalVal.h"
#include "core/bridge/HostBridge.h"
#include "core/bridge/HostCommands.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

EditScene* EditScene::mImp = nullptr;

namespace {

// A soft cream page with a pink title, the house colours of the intro.
const kv::Color3B kPageColor{255, 247, 242};
const kv::Color3B kTitleColor{232, 106, 140};
const kv::Color3B kTextColor{90, 78, 92};
constexpr float kTitleSize = 44;
constexpr float kTextSize = 28;
constexpr float kWrapWidth = 560;

}  // namespace

kv::RefPtr<kv::Scene> EditScene::scene() {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  // If the layer cannot be built, the caller still gets a scene, but an empty one.
  if (kv::RefPtr<EditScene> layer = create()) scene->addChild(layer);
  return scene;
}

kv::RefPtr<EditScene> EditScene::create() {
  kv::RefPtr<EditScene> layer(new EditScene());
  if (!layer->init()) return nullptr;
  return layer;
}

EditScene::~EditScene() {
  // A newer layer may have taken mImp over already; its pointer must survive the end of this one.
  if (mImp == this) mImp = nullptr;
}

bool EditScene::init() {
  mImp = this;
  if (!kv::Layer::init()) return false;
  setKeypadEnabled(true);
  const kv::Size visible = kv::Director::getInstance()->getVisibleSize();

  // One opaque pixel, scaled by the visible width and height, covers the screen. If the texture
  // cannot be made, the page is left out and the texts are still added.
  const uint8_t pixel[4] = {kPageColor.r, kPageColor.g, kPageColor.b, 255};
  if (kv::RefPtr<kv::Texture2D> texture = kv::Texture2D::createWithRGBA(pixel, 1, 1)) {
    kv::RefPtr<kv::Sprite> page = kv::Sprite::createWithTexture(texture);
    page->setName("page");
    // With the anchor in the corner the scaled pixel grows from the layer's origin, not around its
    // own centre.
    page->setAnchorPoint(kv::Vec2(0, 0));
    page->setScaleX(visible.width);
    page->setScaleY(visible.height);
    addChild(page, 0);
  }

  kv::RefPtr<kv::Label> title = kv::Label::create("Kelvoria", "", kTitleSize);
  title->setName("title");
  title->setColor(kTitleColor);
  title->setPosition(visible.width / 2, visible.height * 0.6f);
  addChild(title, 1);

  const std::string greeting = "Hello, " + ZuGlobalVal::NICK_NAME +
                               "!\nThe sticker editor is on its way.\nPress back to close.";
  kv::RefPtr<kv::Label> text = kv::Label::create(greeting, "", kTextSize);
  text->setName("greeting");
  text->setColor(kTextColor);
  text->setDimensions(kWrapWidth, 0);
  text->setHorizontalAlignment(kv::TextHAlignment::Center);
  text->setPosition(visible.width / 2, visible.height * 0.48f);
  addChild(text, 1);
  return true;
}

void EditScene::onBackKey() {
  HostBridge::native_order(HostCommands::finish(false));
}

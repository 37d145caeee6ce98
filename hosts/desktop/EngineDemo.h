// The engine demo: a few rounded tiles that can be dragged and a label in Korean, Japanese and
// Chinese. The back key ends the run. A quick look at the engine without the app.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace kvdesk {

class EngineDemo : public kv::Layer {
 public:
  static kv::RefPtr<kv::Scene> scene();
  bool init() override;
  bool onTouchBegan(kv::Touch* touch) override;
  void onTouchMoved(kv::Touch* touch) override;
  void onTouchEnded(kv::Touch* touch) override;
  void onBackKey() override;

 private:
  std::vector<kv::Node*> m_tiles;  // children of this layer
  kv::Node* m_dragged = nullptr;
  kv::Vec2 m_grabOffset;
  int m_topZ = 0;
};

}  // namespace kvdesk

// KakaoPopUp: the one-time review request the editor shows on the first back press ever. Its
// OK button asks the host to open the review page; the editor's back key removes it.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Scene;
class UILayer;
}  // namespace kv

class KakaoPopUp : public kv::Layer {
 public:
  static KakaoPopUp* mImp;

  static kv::RefPtr<KakaoPopUp> create();
  static kv::RefPtr<kv::Scene> scene();
  ~KakaoPopUp() override;

  bool init() override;
  void onClickOk(kv::Widget* sender, kv::TouchEventType type);

  kv::UILayer* getUILayer() const { return m_ui_layer; }

 private:
  KakaoPopUp() = default;

  kv::UILayer* m_ui_layer = nullptr;  // a child of this layer
};

// KakaoPopUp: the one-time review request the editor shows on the first back press ever. Its
// OK button asks the host to open the review page; the editor's back key removes it.
#pragma once

#include "core/state/ScreenInstance.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Scene;
class UILayer;
}  // namespace kv

class PopUpOwner;

class KakaoPopUp : public kv::Layer {
 public:
  static KakaoPopUp* mImp;

  // `owner` is the screen the popup is laid over; it gets the canvas touch back.
  static kv::RefPtr<KakaoPopUp> create(PopUpOwner* owner);
  static kv::RefPtr<kv::Scene> scene(PopUpOwner* owner);
  ~KakaoPopUp() override;

  bool init() override;
  void onClickOk(kv::Widget* sender, kv::TouchEventType type);

  kv::UILayer* getUILayer() const { return m_ui_layer; }

 private:
  explicit KakaoPopUp(PopUpOwner* owner) : m_owner(owner) {}

  PopUpOwner* m_owner;                // may be null: nothing to hand back
  kv::UILayer* m_ui_layer = nullptr;  // a child of this layer

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<KakaoPopUp> m_instance{mImp, this};
};

/*
 * Shows a one-button popup layer over its owner; a tap on the button hands the owner its touches,
 * sends the review command to the host and removes the popup.
 */
#include "core/screens/popups/KakaoPopUp.h"

#include "core/bridge/HostBridge.h"
#include "core/screens/popups/PopUpOwner.h"
#include "core/state/AppLayout.h"
#include "core/state/HostCommands.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UILayer.h"

KakaoPopUp* KakaoPopUp::mImp = nullptr;

namespace {
constexpr const char* kLayoutFile = "kakao_popup/kakao_popup.ExportJson";
}

kv::RefPtr<KakaoPopUp> KakaoPopUp::create(PopUpOwner* owner) {
  kv::RefPtr<KakaoPopUp> popup(new KakaoPopUp(owner));
  if (!popup->init()) return nullptr;
  return popup;
}

kv::RefPtr<kv::Scene> KakaoPopUp::scene(PopUpOwner* owner) {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  if (kv::RefPtr<KakaoPopUp> popup = create(owner)) scene->addChild(popup.get());
  return scene;
}

KakaoPopUp::~KakaoPopUp() {
  m_instance.release();
}

bool KakaoPopUp::init() {
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;
  m_ui_layer = AppLayout::load(this, kLayoutFile, AppLayout::kPopUpTouchPriority).layer;
  // The callback receives no touch type, so it passes Ended itself to get through the check in
  // onClickOk.
  AppLayout::onEnded(m_ui_layer->getRootWidget(), "btn_ok",
                     [this] { onClickOk(nullptr, kv::TouchEventType::Ended); });
  m_instance.claim();
  return true;
}

void KakaoPopUp::onClickOk(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  if (m_owner) m_owner->enableRenderTouch();
  HostBridge::native_order(HostCommands::reviewFromKakao());
  // Stays last: removal may free this popup, and m_owner is read above.
  removeFromParent();
}

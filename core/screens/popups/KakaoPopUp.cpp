#include "core/screens/popups/KakaoPopUp.h"

#include "core/bridge/HostBridge.h"
#include "core/bridge/HostCommands.h"
#include "core/screens/editor/EditScene.h"
#include "core/state/EditorLayout.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UILayer.h"

KakaoPopUp* KakaoPopUp::mImp = nullptr;

namespace {
constexpr const char* kLayoutFile = "kakao_popup/kakao_popup.ExportJson";
}

kv::RefPtr<KakaoPopUp> KakaoPopUp::create() {
  kv::RefPtr<KakaoPopUp> popup(new KakaoPopUp());
  if (!popup->init()) return nullptr;
  return popup;
}

kv::RefPtr<kv::Scene> KakaoPopUp::scene() {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  if (kv::RefPtr<KakaoPopUp> popup = create()) scene->addChild(popup.get());
  return scene;
}

KakaoPopUp::~KakaoPopUp() {
  if (mImp == this) mImp = nullptr;
}

bool KakaoPopUp::init() {
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;
  m_ui_layer = EditorLayout::load(this, kLayoutFile, EditorLayout::kPopUpTouchPriority).layer;
  EditorLayout::onEnded(m_ui_layer->getRootWidget(), "btn_ok",
                        [this] { onClickOk(nullptr, kv::TouchEventType::Ended); });
  mImp = this;
  return true;
}

void KakaoPopUp::onClickOk(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  if (EditScene::mImp) EditScene::mImp->enableRenderTouch();
  HostBridge::native_order(HostCommands::reviewFromKakao());
  removeFromParent();
}

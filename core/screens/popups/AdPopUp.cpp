#include "core/screens/popups/AdPopUp.h"

#include <string>

#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuImageButton.h"
#include "core/screens/popups/PopUpOwner.h"
#include "core/state/AppLayout.h"
#include "core/state/HostCommands.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UILayer.h"

AdPopUp* AdPopUp::mImp = nullptr;

namespace {

constexpr const char* kLayoutFile = "adpopup/adpopup.ExportJson";
constexpr const char* kAdPanel = "panel_ad";
constexpr const char* kCloseButton = "btn_close";
constexpr const char* kActionShop = "1";
constexpr const char* kActionWebPage = "2";

}  // namespace

kv::RefPtr<AdPopUp> AdPopUp::create(PopUpOwner* owner) {
  kv::RefPtr<AdPopUp> popup(new AdPopUp(owner));
  if (!popup->init()) return nullptr;
  return popup;
}

kv::RefPtr<kv::Scene> AdPopUp::scene(PopUpOwner* owner) {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  if (kv::RefPtr<AdPopUp> popup = create(owner)) scene->addChild(popup.get());
  return scene;
}

AdPopUp::~AdPopUp() {
  unschedule(kRotationTimerKey);
  m_instance.release();
}

bool AdPopUp::init() {
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;
  // An empty list would leave a frame without a banner that only the back key could close.
  if (ZuGlobalVal::m_vt_ad.empty()) {
    kv::log("ad popup: no ads");
    return false;
  }
  m_ui_layer = AppLayout::load(this, kLayoutFile, AppLayout::kPopUpTouchPriority).layer;
  AppLayout::onEnded(m_ui_layer->getRootWidget(), kCloseButton,
                     [this] { onClickClose(nullptr, kv::TouchEventType::Ended); });
  m_panel_ad = m_ui_layer->findByName(kAdPanel);
  if (!m_panel_ad) {
    // The banners still need a place; the root keeps them at its corner.
    kv::log("ad popup: %s missing", kAdPanel);
    m_panel_ad = m_ui_layer->getRootWidget();
  }
  m_instance.claim();

  m_ad_index = 0;
  showBanner();
  if (ZuGlobalVal::m_vt_ad.size() >= 2)
    schedule([this](float dt) { chageAd(dt); }, kRotationInterval, kRotationTimerKey);
  return true;
}

void AdPopUp::chageAd(float) {
  const std::size_t count = ZuGlobalVal::m_vt_ad.size();
  if (count == 0) return;
  ++m_ad_index;
  if (m_ad_index >= count) m_ad_index = 0;
  showBanner();
}

void AdPopUp::showBanner() {
  m_panel_ad->removeAllChildren();
  m_banner = nullptr;
  if (m_ad_index >= ZuGlobalVal::m_vt_ad.size()) return;
  const AD_ITEM& ad = ZuGlobalVal::m_vt_ad[m_ad_index];

  kv::RefPtr<ZuImageButton> banner = ZuImageButton::create();
  banner->loadImage("", ad.picture, kBannerWidth, false, false, ZuImageButton::kTypeAdImage,
                    ad.target, "");
  banner->setBannerAction(ad.action);
  banner->setAdId(ad.ad_id);
  banner->setPosition(0, 0);
  // The popup answers the tap itself: it owns what a banner tap closes.
  banner->addTouchEventListener(
      [this, ad](kv::Widget*, kv::TouchEventType type) { onClickBanner(ad, type); });
  m_panel_ad->addChild(banner.get());
  m_banner = banner.get();
  // The banner lies inside the loading band: ask for its picture now rather than at the next
  // position check, so a cached picture replaces the previous one without a placeholder frame.
  banner->update_position(0);
}

void AdPopUp::close() {
  if (m_closed) return;
  m_closed = true;
  unschedule(kRotationTimerKey);
  // The caller may hold this popup only through its parent.
  kv::RefPtr<AdPopUp> keepAlive(this);
  removeFromParent();
  if (m_owner) m_owner->enableRenderTouch();
}

void AdPopUp::onClickClose(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  close();
}

void AdPopUp::onClickBanner(const AD_ITEM& ad, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended || m_closed) return;
  // Closing drops the last references to this popup and to the banner being tapped.
  kv::RefPtr<AdPopUp> keepAlive(this);
  kv::RefPtr<ZuImageButton> banner(m_banner);
  ZuHttp::getInstance()->stopHttp();
  close();
  kv::log("acton %s", ad.action.c_str());
  if (banner) banner->sendAdLog();
  if (ad.action == kActionShop) {
    if (m_owner) m_owner->adPopUpGoSticker(ad.target);
  } else if (ad.action == kActionWebPage) {
    HostBridge::native_order(HostCommands::openUrl(ad.target));
  }
}

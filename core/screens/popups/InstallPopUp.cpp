/*
 * Builds a one-button popup layer for an event tag and turns a tap on the button into a host
 * command. The tag travels through the static event_str: create writes it before init runs and
 * onClickInstall reads it at the tap, so a later create changes what an earlier popup would send.
 */
#include "core/screens/popups/InstallPopUp.h"

#include "core/bridge/HostBridge.h"
#include "core/state/AppLayout.h"
#include "core/state/HostCommands.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UILayer.h"

InstallPopUp* InstallPopUp::mImp = nullptr;
std::string InstallPopUp::event_str;

namespace {
constexpr const char* kLayoutFile = "install_popup/install_popup.ExportJson";
constexpr const char* kInstallButton = "btn_ok";
}  // namespace

kv::RefPtr<InstallPopUp> InstallPopUp::create(const std::string& eventTag) {
  event_str = eventTag;
  kv::RefPtr<InstallPopUp> popup(new InstallPopUp());
  if (!popup->init()) return nullptr;
  return popup;
}

kv::RefPtr<kv::Scene> InstallPopUp::scene(const std::string& eventTag) {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  // When create returns null the caller still gets a scene, only without the popup in it.
  if (kv::RefPtr<InstallPopUp> popup = create(eventTag)) scene->addChild(popup.get());
  return scene;
}

InstallPopUp::~InstallPopUp() {
  m_instance.release();
}

bool InstallPopUp::isEventTag(const std::string& tag) {
  // Holds pointers, so each call compares with the globals' current values; the match is exact,
  // including case.
  for (const std::string* known :
       {&ZuGlobalVal::eventQuenby, &ZuGlobalVal::eventTarrowine, &ZuGlobalVal::eventOstle,
        &ZuGlobalVal::eventPalvine, &ZuGlobalVal::eventMirrowe, &ZuGlobalVal::eventLumvax}) {
    if (tag == *known) return true;
  }
  return false;
}

bool InstallPopUp::init() {
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;
  m_ui_layer = AppLayout::load(this, kLayoutFile, AppLayout::kPopUpTouchPriority).layer;
  AppLayout::onEnded(m_ui_layer->getRootWidget(), kInstallButton,
                     [this] { onClickInstall(nullptr, kv::TouchEventType::Ended); });
  m_instance.claim();
  return true;
}

void InstallPopUp::onClickInstall(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  // The tag comes from the server's catalogue and becomes a field of a host command: anything
  // but a known app name could carry fields of its own.
  if (isEventTag(event_str))
    HostBridge::native_order(HostCommands::installMarket(event_str));
  else
    kv::log("install popup: unknown app %s", event_str.c_str());
  // Removal can drop the last reference while this method is still running; keepAlive holds the
  // popup until it returns. An unknown tag closes the popup too.
  kv::RefPtr<InstallPopUp> keepAlive(this);
  removeFromParent();
}

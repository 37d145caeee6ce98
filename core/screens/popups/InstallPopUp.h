// InstallPopUp: offered by the shop detail for an event package, one that comes with another of
// the maker's apps. Its button asks the host to open that app's store page; the owner's back key
// removes it (tag 1000). Only the six known event tags reach the host.
#pragma once

#include <string>

#include "core/state/ScreenInstance.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Scene;
class UILayer;
}  // namespace kv

class InstallPopUp : public kv::Layer {
 public:
  static InstallPopUp* mImp;
  // The event tag of the package that opened the popup.
  static std::string event_str;

  // Both store `eventTag` in event_str before building the popup.
  static kv::RefPtr<InstallPopUp> create(const std::string& eventTag);
  static kv::RefPtr<kv::Scene> scene(const std::string& eventTag);
  ~InstallPopUp() override;

  bool init() override;
  void onClickInstall(kv::Widget* sender, kv::TouchEventType type);

  kv::UILayer* getUILayer() const { return m_ui_layer; }

  // True for the event tags of the maker's apps (ZuGlobalVal::eventQuenby ... eventLumvax).
  static bool isEventTag(const std::string& tag);

 private:
  InstallPopUp() = default;

  kv::UILayer* m_ui_layer = nullptr;  // a child of this layer

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<InstallPopUp> m_instance{mImp, this};
};

// OptionPopUpScene: the options panel laid over the editor (tag 1000). Its entries are host
// commands, the help and language screens, and the floating-button switch, the one setting it
// keeps ("floating"). Swiping to its second, empty page closes it, like its close button.
#pragma once

#include <string>

#include "core/state/ScreenInstance.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Button;
class PageView;
class ScrollView;
class Text;
class UILayer;
}  // namespace kv

class PopUpOwner;

class OptionPopUpScene : public kv::Layer {
 public:
  static constexpr const char* kLayoutFile = "option_menu/option_menu.ExportJson";
  static constexpr const char* kSettingFloating = "floating";
  static constexpr const char* kPrivacyPolicyUrl = "https://www.kelvoria.app/privacy";
  static constexpr const char* kSwitchOn = "png/switch_setting_on.png";
  static constexpr const char* kSwitchOff = "png/switch_setting_off.png";
  // The page whose arrival closes the panel.
  static constexpr int kClosingPage = 1;

  // The live options panel, null when none is shown.
  static OptionPopUpScene* mImp;
  // True when the user switched the host's floating button off (setting "floating").
  static inline bool m_is_no_floating = false;

  // `owner` is the screen the panel is laid over: its canvas stays still under the panel, and
  // the language chooser tells it of a new language.
  static kv::RefPtr<OptionPopUpScene> create(PopUpOwner* owner);
  ~OptionPopUpScene() override;

  bool init() override;
  void onEnter() override;
  void onExit() override;

  void onClickClose(kv::Widget* sender, kv::TouchEventType type);
  void onClickNotice(kv::Widget* sender, kv::TouchEventType type);
  void onClickHelp(kv::Widget* sender, kv::TouchEventType type);
  void onClickContactUs(kv::Widget* sender, kv::TouchEventType type);
  void onClickReview(kv::Widget* sender, kv::TouchEventType type);
  void onClickDefault(kv::Widget* sender, kv::TouchEventType type);
  void onClickFanpage(kv::Widget* sender, kv::TouchEventType type);
  void onClickFavorite(kv::Widget* sender, kv::TouchEventType type);
  void onClickFerrow(kv::Widget* sender, kv::TouchEventType type);
  void onClickPirelo(kv::Widget* sender, kv::TouchEventType type);
  void onClickBrevik(kv::Widget* sender, kv::TouchEventType type);
  void onClickLanguage(kv::Widget* sender, kv::TouchEventType type);
  void onClickFloating(kv::Widget* sender, kv::TouchEventType type);
  void onClickPolocy(kv::Widget* sender, kv::TouchEventType type);
  void pageViewEvent(kv::PageView* sender);

  kv::UILayer* getUILayer() const { return m_ui_layer; }
  kv::Text* getPolicyLink() const { return m_policy_link; }
  kv::Widget* getPolicyTouchArea() const { return m_policy_touch; }

 private:
  using Handler = void (OptionPopUpScene::*)(kv::Widget*, kv::TouchEventType);
  explicit OptionPopUpScene(PopUpOwner* owner) : m_owner(owner) {}
  template <class T>
  T* widget(const std::string& name) const;
  void bind(const std::string& name, Handler handler);
  void fillLabels();
  void buildPolicyLink();
  void showFloatingSwitch();
  void fitToScreen();
  // Gives the canvas its touches back and leaves the editor; the panel may be gone afterwards.
  void close();

  PopUpOwner* m_owner;                // may be null: nothing to hand back
  kv::UILayer* m_ui_layer = nullptr;  // a child of this layer
  kv::PageView* m_page_view = nullptr;
  kv::ScrollView* m_scroll_view = nullptr;
  kv::Button* m_btn_floating = nullptr;
  kv::Text* m_policy_link = nullptr;     // a child of "lbl_version"
  kv::Widget* m_policy_touch = nullptr;  // a child of the link's underline

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<OptionPopUpScene> m_instance{mImp, this};
};

#include "core/screens/options/OptionPopUpScene.h"

#include "core/bridge/HostBridge.h"
#include "core/screens/options/HelpScene.h"
#include "core/screens/options/LanguageScene.h"
#include "core/screens/popups/PopUpOwner.h"
#include "core/state/AppLayout.h"
#include "core/state/HostCommands.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

OptionPopUpScene* OptionPopUpScene::mImp = nullptr;

namespace {

// Labels whose key is not their own name.
struct LabelKey {
  // `label` is the widget's name in the layout, `key` the entry in the string table:
  // "lbl_option_ferrow" shows the text of "option_text13".
  const char* label;
  const char* key;
};
constexpr LabelKey kRenamedLabels[] = {
    {"lbl_option_ferrow", "option_text13"},
    {"lbl_option_pirelo", "option_text15"},
    {"lbl_option_brevik", "option_text16"},
    {"lbl_option_text11", "option_text10"},
};
constexpr const char* kKoreanOnlyLabels[] = {"lbl_option_sub_text01", "lbl_option_sub_text02"};

// The privacy-policy link: drawn large and shown at half scale, so it stays sharp.
constexpr const char* kPolicyTextKo = "개인정보처리방침 보기";
constexpr const char* kPolicyTextOther = "View Privacy Policy";
constexpr const char* kPolicyFont = "NanumGothic";
// In the version label's units the text comes out at 70 * 0.5 = 35; the underline and the touch
// area hang under the link and are halved with it.
constexpr float kPolicyFontSize = 70;
constexpr float kPolicyScale = 0.5f;
const kv::Color3B kPolicyColor(102, 102, 102);
constexpr float kPolicyAboveVersion = 140;  // points above the version label's centre
constexpr float kUnderlineThickness = 5;
constexpr float kUnderlineBelowCentre = 50;  // link units below the link's centre
// The touch area reaches half a link width beyond each end and well above and below the line.
constexpr float kTouchAreaHeight = 200;
// Measured from the underline, whose bottom edge is 50 below the link's centre: the area runs from
// 50 + 50 = 100 below that centre to 200 - 100 = 100 above it, so it is centred on the link.
constexpr float kTouchAreaBelowLine = 50;
const kv::Color3B kTouchAreaColor(9, 202, 251);

constexpr const char* kTitlePanel = "panel_option_title";

// Every entry acts when the finger is lifted on it.
bool pressedOn(kv::TouchEventType type) {
  return type == kv::TouchEventType::Ended;
}

}  // namespace

kv::RefPtr<OptionPopUpScene> OptionPopUpScene::create(PopUpOwner* owner) {
  kv::RefPtr<OptionPopUpScene> screen(new OptionPopUpScene(owner));
  if (!screen->init()) return nullptr;
  return screen;
}

OptionPopUpScene::~OptionPopUpScene() {
  m_instance.release();
}

template <class T>
T* OptionPopUpScene::widget(const std::string& name) const {
  return kv::ScreenLayout::lookUp<T>(m_ui_layer, name, kLayoutFile);
}

void OptionPopUpScene::bind(const std::string& name, Handler handler) {
  AppLayout::bindTouches(widget<kv::Widget>(name), this, handler);
}

bool OptionPopUpScene::init() {
  // The editor's back key closes the panel; this layer only has to be a receiver. The layout
  // sits over the editor's widgets, so it is asked for touches first.
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;
  m_ui_layer = AppLayout::load(this, kLayoutFile, AppLayout::kPopUpTouchPriority).layer;
  fillLabels();

  // Every button of the panel, and the page view of the maker's other apps.
  bind("btn_close", &OptionPopUpScene::onClickClose);
  bind("btn_notice", &OptionPopUpScene::onClickNotice);
  bind("btn_help", &OptionPopUpScene::onClickHelp);
  bind("btn_contact_us", &OptionPopUpScene::onClickContactUs);
  bind("btn_review", &OptionPopUpScene::onClickReview);
  bind("btn_default_face", &OptionPopUpScene::onClickDefault);
  bind("btn_fanpage", &OptionPopUpScene::onClickFanpage);
  bind("btn_favorite", &OptionPopUpScene::onClickFavorite);
  bind("icon_ferrow", &OptionPopUpScene::onClickFerrow);
  bind("icon_pirelo", &OptionPopUpScene::onClickPirelo);
  bind("icon_brevik", &OptionPopUpScene::onClickBrevik);
  bind("btn_language", &OptionPopUpScene::onClickLanguage);
  bind("btn_floating_on_off", &OptionPopUpScene::onClickFloating);
  m_btn_floating = widget<kv::Button>("btn_floating_on_off");
  m_page_view = widget<kv::PageView>("pageview");
  if (m_page_view) {
    m_page_view->addEventListener([this](kv::PageView* sender, kv::PageViewEventType type) {
      if (type == kv::PageViewEventType::Turning) pageViewEvent(sender);
    });
  }

  // The version and the device's serial, for the user to quote to support.
  if (auto* version = widget<kv::Text>("lbl_version"))
    version->setString("Ver." + ZuGlobalVal::APP_VERSION);
  if (auto* serial = widget<kv::Text>("lbl_sn"))
    serial->setString("SN:" + ZuGlobalVal::MAC_ADDRESS);

  // The live screen for the callbacks; the policy link, the scroll view that hands sideways
  // drags to the page view, the floating switch as stored, and the fit to the screen height.
  m_instance.claim();
  buildPolicyLink();
  m_scroll_view = widget<kv::ScrollView>("scrollview");
  if (m_scroll_view) m_scroll_view->setCoupledPageView(m_page_view);
  showFloatingSwitch();
  fitToScreen();
  return true;
}

void OptionPopUpScene::fillLabels() {
  LanguageManager* strings = LanguageManager::getInstance();
  for (const LabelKey& entry : kRenamedLabels)
    if (auto* label = widget<kv::Text>(entry.label))
      label->setString(strings->getStringForKey(entry.key));
  const bool korean = ZuGlobalVal::LANGUAGE == "KO";
  for (const char* name : kKoreanOnlyLabels)
    if (auto* label = widget<kv::Text>(name)) label->setVisible(korean);
}

// Nests version label, link, underline and touch area, each a child of the one before and placed
// in its parent's units. The link thus follows the version label wherever the layout puts it;
// without that label there is no link and both policy pointers stay null.
void OptionPopUpScene::buildPolicyLink() {
  auto* version = widget<kv::Text>("lbl_version");
  if (!version) return;
  const bool korean = ZuGlobalVal::LANGUAGE == "KO";
  kv::RefPtr<kv::Text> link =
      kv::Text::create(korean ? kPolicyTextKo : kPolicyTextOther, kPolicyFont, kPolicyFontSize);
  link->setName("lbl_privacy_policy");
  link->setScale(kPolicyScale);
  link->setColor(kPolicyColor);
  link->setAnchorPoint(kv::Vec2(0.5f, 0.5f));
  // Children are placed from their parent's bottom-left corner: offsets from the centre
  // are measured from half the parent's size.
  const kv::Size versionSize = version->getContentSize();
  // For a version label of 200 by 40 the link's centre lands at (100, 20 + 140) = (100, 160).
  link->setPosition(kv::Vec2(versionSize.width / 2, versionSize.height / 2 + kPolicyAboveVersion));
  version->addChild(link.get());
  m_policy_link = link.get();

  const kv::Size linkSize = link->getContentSize();
  kv::RefPtr<kv::Layout> underline = kv::Layout::create();
  underline->setName("panel_privacy_underline");
  underline->setContentSize(kv::Size(linkSize.width, kUnderlineThickness));
  underline->setBackGroundColor(kPolicyColor);
  underline->setBackGroundColorEnabled(true);
  underline->setBackGroundColorOpacity(255);
  underline->setAnchorPoint(kv::Vec2(0, 0));
  // A link of 600 by 80 puts the line at y = 40 - 50 = -10, just under the text box.
  underline->setPosition(kv::Vec2(0, linkSize.height / 2 - kUnderlineBelowCentre));
  link->addChild(underline.get());

  kv::RefPtr<kv::Layout> touch = kv::Layout::create();
  touch->setName("panel_privacy_touch");
  touch->setContentSize(kv::Size(2 * linkSize.width, kTouchAreaHeight));
  touch->setBackGroundColor(kTouchAreaColor);
  touch->setBackGroundColorEnabled(true);
  // Opacity 0 hides the colour; the area still takes touches through setTouchEnabled below.
  touch->setBackGroundColorOpacity(0);
  touch->setAnchorPoint(kv::Vec2(0, 0));
  // For a link 600 wide the area is 1200 wide and starts at x = -300, so it ends at 900, 300
  // beyond each end of the text.
  touch->setPosition(kv::Vec2(-linkSize.width / 2, -kTouchAreaBelowLine));
  touch->setTouchEnabled(true);
  touch->addTouchEventListener(
      [this](kv::Widget* sender, kv::TouchEventType type) { onClickPolocy(sender, type); });
  underline->addChild(touch.get());
  m_policy_touch = touch.get();
}

// With m_is_no_floating false the button gets on, off, off: the first picture shows the current
// state, the other two the opposite one. Call this after each change of the flag, as the pictures
// do not follow it by themselves.
void OptionPopUpScene::showFloatingSwitch() {
  if (!m_btn_floating) return;
  const char* shown = m_is_no_floating ? kSwitchOff : kSwitchOn;
  const char* other = m_is_no_floating ? kSwitchOn : kSwitchOff;
  m_btn_floating->loadTextures(shown, other, other);
}

// The layout is made for 1136 points; the editor layer (our parent) already keeps its top at
// the top of the window. The page view reaches down to the window's bottom edge, the title
// stays on top and the scroll view takes the surplus.
void OptionPopUpScene::fitToScreen() {
  const int surplus = AppLayout::heightSurplus();
  if (surplus == 0) return;
  const float h = static_cast<float>(surplus);
  if (m_page_view) {
    kv::Size size = m_page_view->getContentSize();
    // With h = 100, a page view at y 0 and 1136 high goes to y -100 and 1236 high: its top edge
    // stays at 1136 and just the bottom moves.
    m_page_view->setPositionY(m_page_view->getPositionY() - h);
    m_page_view->setContentSize(kv::Size(size.width, size.height + h));
  }
  if (auto* title = widget<kv::Widget>(kTitlePanel)) title->setPositionY(title->getPositionY() + h);
  if (m_scroll_view) {
    kv::Size size = m_scroll_view->getContentSize();
    m_scroll_view->setContentSize(kv::Size(size.width, size.height + h));
    m_scroll_view->jumpToTop();
  }
}

void OptionPopUpScene::onEnter() {
  kv::Layer::onEnter();
  m_instance.claim();
  if (m_owner) m_owner->disableTouch();
}

void OptionPopUpScene::onExit() {
  kv::Layer::onExit();
  m_instance.release();
}

// The owner comes first and the removal last, because the removal may free this panel; callers
// must not touch its members afterwards.
void OptionPopUpScene::close() {
  if (m_owner) m_owner->enableRenderTouch();
  removeFromParent();
}

// ---------------------------------------------------------------- entries

void OptionPopUpScene::onClickClose(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) close();
}

void OptionPopUpScene::onClickNotice(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::notice());
}

void OptionPopUpScene::onClickHelp(kv::Widget*, kv::TouchEventType type) {
  // Unlike the language entry this leaves the panel in place, so popping the help screen returns
  // to it.
  if (pressedOn(type)) kv::Director::getInstance()->pushScene(HelpScene::scene().get());
}

void OptionPopUpScene::onClickContactUs(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::contactUs());
}

void OptionPopUpScene::onClickReview(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::reviewFromOptions());
}

void OptionPopUpScene::onClickDefault(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::defaultFace());
}

void OptionPopUpScene::onClickFanpage(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::fanpage());
}

void OptionPopUpScene::onClickFavorite(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::recomm());
}

void OptionPopUpScene::onClickFerrow(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::appFerrow());
}

void OptionPopUpScene::onClickPirelo(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::appPirelo());
}

void OptionPopUpScene::onClickBrevik(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::appBrevik());
}

// Building the chooser already runs its init, which has the owner redraw its texts while this
// panel is still open. After close just the local chooser is used, no member.
void OptionPopUpScene::onClickLanguage(kv::Widget*, kv::TouchEventType type) {
  if (!pressedOn(type)) return;
  // Made before closing: closing may free this panel.
  kv::RefPtr<kv::Scene> chooser = LanguageScene::scene(m_owner);
  close();
  kv::Director::getInstance()->pushScene(chooser.get());
}

void OptionPopUpScene::onClickPolocy(kv::Widget*, kv::TouchEventType type) {
  if (pressedOn(type)) HostBridge::native_order(HostCommands::openUrl(kPrivacyPolicyUrl));
}

void OptionPopUpScene::onClickFloating(kv::Widget*, kv::TouchEventType type) {
  if (!pressedOn(type)) return;
  // A tap that turns the flag from false to true sends floating(false) to the host, shows
  // kSwitchOff and stores true under "floating": the stored value means switched off, the opposite
  // of what the host is sent.
  m_is_no_floating = !m_is_no_floating;
  HostBridge::native_order(HostCommands::floating(!m_is_no_floating));
  showFloatingSwitch();
  kv::Settings* settings = kv::Settings::getInstance();
  settings->setBoolForKey(kSettingFloating, m_is_no_floating);
  settings->flush();
}

void OptionPopUpScene::pageViewEvent(kv::PageView* sender) {
  // Page 0 is the panel itself, so turning back to it does nothing. No code may use the panel
  // after close here.
  if (sender && sender->getCurPageIndex() == kClosingPage) close();
}

// The editor screen: building it, the bottom menu, the tool panels, the slider and scroll
// indicator, canvas touch switching and the back key. The face chooser is in
// EditSceneFacePopUp.cpp.
#include "core/screens/editor/EditScene.h"

#include <algorithm>

#include <cmath>

#include "core/bridge/HostBridge.h"
#include "core/bridge/HostCommands.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/EditHelpPopUp.h"
#include "core/screens/editor/GallerySaver.h"
#include "core/screens/options/OptionPopUpScene.h"
#include "core/screens/popups/AdPopUp.h"
#include "core/screens/popups/KakaoPopUp.h"
#include "core/screens/shop/ShopListScene.h"
#include "core/state/EditorLayout.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/platform/Settings.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

EditScene* EditScene::mImp = nullptr;
std::string EditScene::m_face_path;

namespace {

constexpr const char* kLayoutFile = "editor/editor.ExportJson";
constexpr int kBrightnessStart = 50;  // percent: no brightness offset
// The scroll indicator: shorter than the grid by this much, this thick, this far from the left.
constexpr float kScrollbarShortening = 50;
constexpr float kScrollbarThickness = 8;
constexpr float kScrollbarMarginLeft = 637;
constexpr float kScrollbarMarginTopBase = 88;
constexpr int kIndicatorAtTop = 100;
constexpr const char* kGcmDone = "done";

// Bottom-menu choices.
enum Menu {
  kMenuNone = 0,
  kMenuBody,
  kMenuDeco,
  kMenuGallery,
  kMenuShop,
  kMenuSave,
  kMenuLast = kMenuSave
};

constexpr const char* kBodyNormal = "png/btn_bottom_menu_body_normal.png";
constexpr const char* kBodyPush = "png/btn_bottom_menu_body_push.png";
constexpr const char* kDecoNormal = "png/btn_bottom_menu_deco_normal.png";
constexpr const char* kDecoPush = "png/btn_bottom_menu_deco_push.png";
constexpr const char* kGalleryNormal = "png/btn_bottom_menu_garally_normal.png";
constexpr const char* kShopNormal = "png/btn_bottom_menu_shop_normal.png";
constexpr const char* kShopPush = "png/btn_bottom_menu_shop_push.png";
constexpr const char* kSaveNormal = "png/btn_bottom_menu_save_normal.png";
constexpr const char* kSavePush = "png/btn_bottom_menu_save_push.png";

// Settings-store keys.
constexpr const char* kSettingEditHelp = "edit_help";
constexpr const char* kSettingKakaoPopup = "kakao_popup";
constexpr const char* kSettingFloating = "floating";

bool isEnded(kv::TouchEventType type) {
  return type == kv::TouchEventType::Ended;
}

void cmd900Answer(const char* answer) {
  kv::log("cmd900: %s", answer ? answer : "");
}

}  // namespace

// ---------------------------------------------------------------- creating and building

kv::RefPtr<kv::Scene> EditScene::scene() {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  kv::RefPtr<EditScene> layer(new EditScene());
  if (layer->init()) scene->addChild(layer.get());
  return scene;
}

EditScene::~EditScene() {
  if (m_render_manager) m_render_manager->setListener(nullptr);
  if (mImp == this) mImp = nullptr;
}

template <class T>
T* EditScene::widget(const std::string& name) {
  return kv::ScreenLayout::lookUp<T>(m_ui_layer, name, kLayoutFile);
}

void EditScene::bindButton(kv::Button* button,
                           void (EditScene::*handler)(kv::Widget*, kv::TouchEventType)) {
  EditorLayout::bindTouch(button, this, handler);
}

bool EditScene::init() {
  // 1. The layouts are made for 1136 points: the whole layer follows the top of the screen.
  mImp = this;
  m_height_surplus = EditorLayout::heightSurplus();
  setPositionY(static_cast<float>(m_height_surplus));

  // 2.
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;

  // 3.
  m_ui_layer = EditorLayout::load(this, kLayoutFile).layer;

  // 4.
  m_content = widget<kv::ScrollView>("sv_content");
  m_tab_strip = widget<kv::ScrollView>("sv_sub_menu");
  m_top_menu_panel = widget<kv::Widget>("panel_top_menu");
  m_btn_body = widget<kv::Button>("btn_body");
  m_btn_deco = widget<kv::Button>("btn_deco");
  m_btn_gallery = widget<kv::Button>("btn_gallery");
  m_btn_shop = widget<kv::Button>("btn_shop");
  m_btn_save = widget<kv::Button>("btn_save");
  m_btn_option = widget<kv::Button>("btn_option");
  m_title = widget<kv::Text>("lbl_title");
  m_editor_panel = widget<kv::Widget>("panel_editor");
  m_item_panel = widget<kv::Widget>("panel_item_editor");
  m_face_panel = widget<kv::Widget>("panel_face_editor");
  m_scrollbar = widget<kv::Slider>("scrollbar");
  if (m_content) {
    m_content->addEventListener([this](kv::ScrollView* sender, kv::ScrollViewEventType type) {
      if (type == kv::ScrollViewEventType::Scrolling) onScroll(sender);
    });
  }

  // 5. The canvas is a plain node of the panel, outside the panel's arrangement.
  kv::RefPtr<ZuRenderManager> canvas = ZuRenderManager::create();
  if (canvas) {
    m_render_manager = canvas.get();
    m_render_manager->setListener(this);
    m_render_manager->setHeightSurplus(m_height_surplus);
    if (m_editor_panel)
      m_editor_panel->addChild(m_render_manager);
    else
      m_ui_layer->addChild(m_render_manager);
  }

  // 6.
  m_slider_brightness = widget<kv::Slider>("slider_brightness");
  if (m_slider_brightness) {
    m_slider_brightness->setPercent(kBrightnessStart);
    m_slider_brightness->addEventListener([this](kv::Slider* sender, kv::SliderEventType type) {
      if (type == kv::SliderEventType::PercentChanged) sliderEvent(sender);
    });
  }

  // 7. Canvas items map touches to canvas units from here.
  if (m_editor_panel) {
    kv::Vec2 origin = m_editor_panel->convertToWorldSpace(kv::Vec2(0, 0));
    ZuGlobalVal::PANEL_Y = origin.y;
    ZuGlobalVal::PANEL_X = origin.x;
  }

  // 8.
  bindButton(m_btn_body, &EditScene::onClickBody);
  bindButton(m_btn_deco, &EditScene::onClickDeco);
  bindButton(m_btn_gallery, &EditScene::onClickGallery);
  bindButton(m_btn_shop, &EditScene::onClickShop);
  bindButton(m_btn_save, &EditScene::onClickSave);
  bindButton(m_btn_option, &EditScene::onClickOption);

  // 9.
  m_top_menu_buttons.clear();
  choiceBottomMenu(kMenuNone);

  // 10. The bottom menu keeps to the bottom edge whatever the screen height; the paper and the
  // item menu reach down to it, so no strip of the screen is left undrawn on tall screens.
  m_bottom_panel = widget<kv::Widget>("panel_bottom");
  if (m_bottom_panel)
    m_bottom_panel->setPositionY(m_bottom_panel->getPositionY() - m_height_surplus);
  EditorLayout::reachDown(m_ui_layer->getRootWidget(), m_height_surplus);
  // On short screens the paper's lower edge is under the bottom menu already.
  EditorLayout::reachDown(widget<kv::Widget>("panel_paper"), std::max(0, m_height_surplus));
  EditorLayout::reachDown(m_top_menu_panel, m_height_surplus);
  // The part of a point that H leaves above the top bar is the top bar's too.
  const float remainder = EditorLayout::heightRemainder();
  EditorLayout::reachUp(m_ui_layer->getRootWidget(), remainder);
  EditorLayout::reachUp(widget<kv::Widget>("panel_top_bar"), remainder);

  // 11, 12.
  if (m_render_manager) {
    m_render_manager->addDefaultBody01();
    m_render_manager->addDefaultBody02();
    placeStartFace();
  }

  // 13.
  m_body_tab_index = -1;
  m_body_tab_key.clear();
  m_deco_tab_index = -1;
  m_bottom_menu = -1;
  m_back_pressed = false;
  m_is_photo_face = false;
  m_face_source = 0;

  // 14.
  for (kv::Widget* panel : {m_item_panel, m_face_panel}) {
    if (!panel) continue;
    panel->setEnabled(false);
    panel->setPositionY(panel->getPositionY() - m_height_surplus);
  }
  m_btn_edit_reverse = widget<kv::Button>("btn_edit_reverse");
  m_btn_edit_copy = widget<kv::Button>("btn_edit_copy");
  m_btn_edit_del = widget<kv::Button>("btn_edit_del");
  m_btn_edit_close = widget<kv::Button>("btn_edit_close");
  m_btn_face_close = widget<kv::Button>("btn_face_close");
  m_btn_face_reverse = widget<kv::Button>("btn_face_reverse");
  bindButton(m_btn_edit_reverse, &EditScene::onClickEditReverse);
  bindButton(m_btn_edit_copy, &EditScene::onClickEditCopy);
  bindButton(m_btn_edit_del, &EditScene::onClickEditDelete);
  bindButton(m_btn_edit_close, &EditScene::onClickEditClose);
  bindButton(m_btn_face_close, &EditScene::onClickFaceClose);
  bindButton(m_btn_face_reverse, &EditScene::onClickFaceReverse);
  if (m_btn_face_close) m_btn_face_close->setTouchAreaMargin(kFaceCloseTouchMargin);

  // 15. The grid keeps its top under the tab strip and its bottom over the bottom menu.
  if (m_content) {
    kv::Size s = m_content->getContentSize();
    m_content->setContentSize(kv::Size(s.width, s.height + m_height_surplus));
    m_content->jumpToTop();
  }

  // 16. First start: the help overlay; later starts: the ad banners.
  kv::Settings* settings = kv::Settings::getInstance();
  if (!settings->getBoolForKey(kSettingEditHelp, false)) {
    settings->setBoolForKey(kSettingEditHelp, true);
    settings->flush();
    addPopUp(EditHelpPopUp::create().get());
  } else if (!ZuGlobalVal::m_vt_ad.empty()) {
    addPopUp(AdPopUp::create().get());
  }

  // 17. The scroll indicator stands upright along the right edge of the grid.
  mImp = this;
  if (m_scrollbar && m_content) {
    float gridHeight = m_content->getContentSize().height;
    m_scrollbar->setContentSize(kv::Size(gridHeight - kScrollbarShortening, kScrollbarThickness));
    if (auto* holder = widget<kv::Widget>("panel_scrollbar")) {
      kv::LinearLayoutParameter parameter;
      if (const kv::LinearLayoutParameter* old = holder->getLayoutParameter()) parameter = *old;
      parameter.margin = {kScrollbarMarginLeft, kScrollbarMarginTopBase - 0.5f * gridHeight, 0, 0};
      holder->setLayoutParameter(parameter);
    }
  }

  // The canvas as it starts is where undo stops.
  setUpCanvasHistory();

  // 18, 19.
  OptionPopUpScene::m_is_no_floating = settings->getBoolForKey(kSettingFloating, false);
  sendFloatingState();
  HostBridge::native_order(HostCommands::fullAd());
  return true;
}

void EditScene::placeStartFace() {
  std::string saved = HostBridge::getDefaultFace();
  if (saved == "no") {
    placeStockStartFace();
  } else if (!m_render_manager->addFace(saved, kv::Vec2(430, 600))) {
    // A saved face that is gone or unreadable (or the bridge's empty fallback) must not leave
    // the canvas without a face to double-tap.
    kv::log("saved face unreadable, stock face instead: %s", saved.c_str());
    placeStockStartFace();
  }
}

void EditScene::placeStockStartFace() {
  // H / 2 truncates toward zero, as C++ integer division does.
  m_render_manager->addDefaultFace(kv::Vec2(425.0f, static_cast<float>(400 - m_height_surplus / 2)),
                                   "1");
}

void EditScene::sendFloatingState() {
  HostBridge::native_order(HostCommands::floating(!OptionPopUpScene::m_is_no_floating));
}

void EditScene::addPopUp(kv::Node* popup) {
  if (!popup) return;
  addChild(popup, 0, kPopUpTag);
  if (m_render_manager) m_render_manager->setTouchEnable(false);
}

// ---------------------------------------------------------------- entering and leaving

void EditScene::onEnter() {
  mImp = this;
  kv::Layer::onEnter();
  // Whatever happened while another screen was on top, the editor comes back with its item
  // menu either open and shown or closed.
  const bool menuOpen = m_bottom_menu == kMenuBody || m_bottom_menu == kMenuDeco;
  const bool menuShown = m_top_menu_panel && m_top_menu_panel->isVisible();
  if (menuOpen != menuShown) choiceBottomMenu(kMenuNone);
  // A popup or an open item menu keeps the canvas still; it gives the touch back on closing.
  if (m_render_manager) m_render_manager->setTouchEnable(!isCanvasCovered());
  loadHistory();
}

void EditScene::onExit() {
  kv::Layer::onExit();
  if (m_render_manager) m_render_manager->setTouchEnable(false);
  saveHistory();
}

bool EditScene::isCanvasCovered() const {
  return !isRunning() || getChildByTag(kPopUpTag) || m_face_popup || m_bottom_menu == kMenuBody ||
         m_bottom_menu == kMenuDeco;
}

// ---------------------------------------------------------------- bottom menu

void EditScene::setButtonImage(kv::Button* button, const std::string& picture) {
  if (button) button->loadTextures(picture, picture, picture);
}

void EditScene::setBottomImages(int pushed) {
  setButtonImage(m_btn_body, pushed == kMenuBody ? kBodyPush : kBodyNormal);
  setButtonImage(m_btn_deco, pushed == kMenuDeco ? kDecoPush : kDecoNormal);
  setButtonImage(m_btn_gallery, kGalleryNormal);
  setButtonImage(m_btn_shop, kShopNormal);
  setButtonImage(m_btn_save, kSaveNormal);
}

void EditScene::showPanel(kv::Widget* panel, bool shown) {
  if (!panel) return;
  panel->setEnabled(shown);
  panel->setVisible(shown);
}

void EditScene::choiceBottomMenu(int type) {
  if (type == m_bottom_menu) type = kMenuNone;  // the open menu's button closes it
  if (type < kMenuNone || type > kMenuLast) {
    m_bottom_menu = type;
    return;
  }
  setBottomImages(type);
  bool menuOpen = type == kMenuBody || type == kMenuDeco;
  showPanel(m_top_menu_panel, menuOpen);
  const char* titleKey = "editor_title";
  switch (type) {
    case kMenuNone:
      clearTabs();
      break;
    case kMenuBody:
      showSubMenuBody();
      titleKey = "editor_title01";
      break;
    case kMenuDeco:
      showSubMenuDeco();
      titleKey = "editor_title02";
      break;
    default:
      break;
  }
  if (m_title) m_title->setString(LanguageManager::getInstance()->getStringForKey(titleKey));
  bool canvasTouch = !(menuOpen || type == kMenuShop);
  if (m_render_manager) m_render_manager->setTouchEnable(canvasTouch);
  m_bottom_menu = type;
}

void EditScene::onClickBody(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) choiceBottomMenu(kMenuBody);
}

void EditScene::onClickDeco(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) choiceBottomMenu(kMenuDeco);
}

void EditScene::onClickGallery(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  choiceBottomMenu(kMenuGallery);
  GallerySaver::openGallery();
}

void EditScene::onClickShop(kv::Widget*, kv::TouchEventType type) {
  switch (type) {
    case kv::TouchEventType::Began:
      setButtonImage(m_btn_shop, kShopPush);
      break;
    case kv::TouchEventType::Cancelled:
      setButtonImage(m_btn_shop, kShopNormal);
      break;
    case kv::TouchEventType::Ended:
      choiceBottomMenu(kMenuShop);
      kv::Director::getInstance()->pushScene(ShopListScene::scene(ShopListScene::kNoPackage));
      break;
    default:
      break;
  }
}

void EditScene::onClickSave(kv::Widget*, kv::TouchEventType type) {
  switch (type) {
    case kv::TouchEventType::Began:
      setButtonImage(m_btn_save, kSavePush);
      break;
    case kv::TouchEventType::Cancelled:
      setButtonImage(m_btn_save, kSaveNormal);
      break;
    case kv::TouchEventType::Ended:
      choiceBottomMenu(kMenuSave);  // hides the item menu before the capture
      saveWithoutToolPanels();
      break;
    default:
      break;
  }
}

// The tool panels lie in the band a saved picture shows: they stay out of the picture and
// come back as they were in the same frame.
void EditScene::saveWithoutToolPanels() {
  const bool itemShown = m_item_panel && m_item_panel->isVisible();
  const bool faceShown = m_face_panel && m_face_panel->isVisible();
  if (m_item_panel) m_item_panel->setVisible(false);
  if (m_face_panel) m_face_panel->setVisible(false);
  GallerySaver::saveEditorPicture(this, m_render_manager, m_height_surplus);
  if (m_item_panel) m_item_panel->setVisible(itemShown);
  if (m_face_panel) m_face_panel->setVisible(faceShown);
}

void EditScene::onClickGoShop(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  choiceBottomMenu(kMenuShop);
  kv::Director::getInstance()->pushScene(ShopListScene::scene(ShopListScene::kNoPackage));
}

void EditScene::adPopUpGoSticker(const std::string& packageCode) {
  kv::Director::getInstance()->pushScene(ShopListScene::scene(packageCode));
}

void EditScene::onClickOption(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  ZuRenderManager::SEL_ITEM = -1;
  if (m_render_manager) m_render_manager->allDisableBox();
  showPanel(m_face_panel, false);
  if (kv::RefPtr<OptionPopUpScene> options = OptionPopUpScene::create())
    addChild(options.get(), 0, kPopUpTag);
  // The push registration goes to the server once per run.
  if (ZuGlobalVal::GCM != kGcmDone) {
    ZuGlobalVal::GCM = kGcmDone;
    std::string pushId = HostBridge::getPushID();
    kv::log("pushid %s", pushId.c_str());
    ZuHttp::getInstance()->sendCMD900(cmd900Answer, pushId);
    mImp = this;
  }
}

void EditScene::chageLanguage() {
  // Choosing 0 while 0 is open still runs choice 0, which rewrites the title.
  choiceBottomMenu(kMenuNone);
}

// ---------------------------------------------------------------- tool panels

void EditScene::showEditorPopup() {
  const bool faceLayer = ZuRenderManager::SEL_ITEM_ZODER == ZuRenderManager::kFaceZOrder;
  const bool selected = ZuRenderManager::SEL_ITEM >= 0;
  if (faceLayer) {
    showPanel(m_face_panel, selected);
    if (selected) showPanel(m_item_panel, false);
  } else {
    showPanel(m_item_panel, selected);
    if (selected) showPanel(m_face_panel, false);
  }
}

void EditScene::onClickEditReverse(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type) || !m_render_manager) return;
  m_render_manager->reverseItem(ZuRenderManager::SEL_ITEM);
  recordCanvasEdit();
}

void EditScene::onClickFaceReverse(kv::Widget* sender, kv::TouchEventType type) {
  onClickEditReverse(sender, type);
}

void EditScene::onClickEditCopy(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type) || !m_render_manager) return;
  m_render_manager->copyItem(ZuRenderManager::SEL_ITEM);
  recordCanvasEdit();
}

void EditScene::onClickEditDelete(kv::Widget* sender, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  if (m_render_manager) m_render_manager->delItem(ZuRenderManager::SEL_ITEM);
  recordCanvasEdit();
  onClickEditClose(sender, type);
}

void EditScene::onClickEditClose(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  ZuRenderManager::SEL_ITEM = -1;
  if (m_render_manager) m_render_manager->allDisableBox();
  showPanel(m_item_panel, false);
}

void EditScene::onClickFaceClose(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  ZuRenderManager::SEL_ITEM = -1;
  if (m_render_manager) m_render_manager->allDisableBox();
  showPanel(m_face_panel, false);
}

// ---------------------------------------------------------------- slider and scroll indicator

void EditScene::sliderEvent(kv::Slider* sender) {
  if (m_render_manager && sender)
    m_render_manager->setBrightness(ZuRenderManager::SEL_ITEM, sender->getPercent());
}

void EditScene::setFaceProgress(float brightness) {
  if (m_slider_brightness)
    // Rounded, so that the slider shows again the percent that set the brightness (a cut would
    // turn 0.8 - 0.5 + 0.5 into 79).
    m_slider_brightness->setPercent(static_cast<int>(std::lround((brightness + 0.5f) * 100)));
}

void EditScene::setScrollRange(int range) {
  m_scroll_range = range;
  if (m_scrollbar) m_scrollbar->setPercent(kIndicatorAtTop);
}

void EditScene::onScroll(kv::ScrollView* sender) {
  // A grid no taller than its view cannot scroll: the indicator stays at the top.
  if (!m_scrollbar || !sender || m_scroll_range == 0) return;
  float y = sender->getInnerContainerPosition().y;
  m_scrollbar->setPercent(static_cast<int>(std::fabs(y / m_scroll_range * 100)));
}

// ---------------------------------------------------------------- canvas touch switching

void EditScene::disableTouch() {
  scheduleOnce(
      [this](float) {
        if (m_render_manager) m_render_manager->setTouchEnable(false);
      },
      kTouchSwitchDelay, "disableRenderTouchImp");
}

void EditScene::enableRenderTouch() {
  scheduleOnce(
      [this](float) {
        if (m_render_manager) m_render_manager->setTouchEnable(true);
      },
      kTouchSwitchDelay, "enableRenderTouchImp");
}

void EditScene::touchEnable(float) {
  if (m_render_manager) m_render_manager->setTouchEnable(true);
}

void EditScene::resetBackkey(float) {
  m_back_pressed = false;
}

// ---------------------------------------------------------------- back key

void EditScene::onBackKey() {
  ZuHttp::getInstance()->stopHttp();

  if (m_bottom_menu != kMenuNone) {
    // The gallery, shop and save choices show nothing to close (the shop's choice is still set
    // when the user comes back from it): settling them must not swallow the press.
    const bool nothingShown =
        m_bottom_menu == kMenuGallery || m_bottom_menu == kMenuShop || m_bottom_menu == kMenuSave;
    choiceBottomMenu(kMenuNone);
    if (!nothingShown) return;
  }
  if (kv::Node* popup = getChildByTag(kPopUpTag)) {
    removeChild(popup);
    enableRenderTouch();
    return;
  }
  if (m_back_pressed) {
    saveHistory();
    HostBridge::native_order(HostCommands::finish(!OptionPopUpScene::m_is_no_floating));
    forgetWidgets();
    removeAllChildren();
    return;
  }

  kv::Settings* settings = kv::Settings::getInstance();
  if (!settings->getBoolForKey(kSettingKakaoPopup, false)) {
    addPopUp(KakaoPopUp::create().get());
    settings->setBoolForKey(kSettingKakaoPopup, true);
    settings->flush();
  }
  HostBridge::showToast(LanguageManager::getInstance()->getStringForKey("edit_cpp_text01"));
  HostBridge::native_order(HostCommands::preAppExit());
  m_back_pressed = true;
  scheduleOnce([this](float dt) { resetBackkey(dt); }, kBackKeyResetDelay, "resetBackkey");
}

// The exit sequence removes every child; nothing may point into the old tree afterwards.
void EditScene::forgetWidgets() {
  if (m_render_manager) m_render_manager->setListener(nullptr);
  m_tab_strip = nullptr;
  m_top_menu_panel = nullptr;
  m_btn_body = m_btn_deco = m_btn_gallery = m_btn_shop = m_btn_save = nullptr;
  m_top_menu_buttons.clear();
  m_editor_items.clear();
  m_content = nullptr;
  m_bottom_panel = nullptr;
  m_editor_panel = nullptr;
  m_render_manager = nullptr;
  m_face_popup = nullptr;
  m_title = nullptr;
  m_item_panel = nullptr;
  m_btn_edit_reverse = m_btn_edit_copy = m_btn_edit_del = m_btn_edit_close = nullptr;
  m_face_panel = nullptr;
  m_btn_face_close = m_btn_face_reverse = nullptr;
  m_btn_option = nullptr;
  m_btn_undo = m_btn_redo = nullptr;
  m_ui_layer = nullptr;
  m_slider_brightness = nullptr;
  m_scrollbar = nullptr;
}

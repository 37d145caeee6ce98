// The editor screen: its build steps, the bottom-menu choice, what the canvas reports, canvas
// touch switching, the back key, and the entry points that hand over to the parts.
#include "core/screens/editor/EditScene.h"

#include <algorithm>

#include <cmath>

#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/EditHelpPopUp.h"
#include "core/screens/editor/GallerySaver.h"
#include "core/screens/options/OptionPopUpScene.h"
#include "core/screens/popups/AdPopUp.h"
#include "core/screens/popups/KakaoPopUp.h"
#include "core/screens/shop/ShopListScene.h"
#include "core/state/AppLayout.h"
#include "core/state/HostCommands.h"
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

constexpr const char* kGcmDone = "done";
// Where the start face goes, in canvas units; the stock face's y moves with half of H.
constexpr kv::Vec2 kSavedFacePosition{430, 600};
constexpr float kStockFaceX = 425;
constexpr int kStockFaceY = 400;

constexpr int kMenuNone = BottomMenu::kNone;
constexpr int kMenuBody = BottomMenu::kBody;
constexpr int kMenuDeco = BottomMenu::kDeco;
constexpr int kMenuGallery = BottomMenu::kGallery;
constexpr int kMenuShop = BottomMenu::kShop;
constexpr int kMenuSave = BottomMenu::kSave;
constexpr int kMenuLast = BottomMenu::kLast;

// Settings-store keys.
constexpr const char* kSettingEditHelp = "edit_help";
constexpr const char* kSettingKakaoPopup = "kakao_popup";
constexpr const char* kSettingFloating = "floating";

constexpr auto isEnded = AppLayout::isEnded;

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
  m_instance.release();
}

void EditScene::bindButton(kv::Button* button, Handler handler) {
  AppLayout::bindTouches(button, this, handler);
}

bool EditScene::init() {
  m_instance.claim();
  followScreenTop();
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;
  m_ui_layer = AppLayout::load(this, kLayoutFile).layer;
  m_title = widget<kv::Text>("lbl_title");
  m_item_menus.build(layout());
  buildCanvas();
  m_tool_panels.build(layout(), *this);
  m_bottom_buttons.build(layout(), *this);
  bindTopBar();
  choiceBottomMenu(kMenuNone);
  fitToScreenHeight();
  placeStartItems();
  resetChoices();
  openStartPopUp();
  setUpCanvasHistory();
  m_draft_keeper.restoreAtStart();
  startHostSession();
  return true;
}

// The layouts are made for 1136 points: the whole layer follows the top of the screen.
void EditScene::followScreenTop() {
  m_height_surplus = AppLayout::heightSurplus();
  setPositionY(static_cast<float>(m_height_surplus));
}

// The canvas is a plain node of "panel_editor", outside the panel's arrangement; canvas items
// map touches to canvas units from the panel's corner.
void EditScene::buildCanvas() {
  m_editor_panel = widget<kv::Widget>("panel_editor");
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
  if (m_editor_panel) {
    kv::Vec2 origin = m_editor_panel->convertToWorldSpace(kv::Vec2(0, 0));
    ZuGlobalVal::PANEL_Y = origin.y;
    ZuGlobalVal::PANEL_X = origin.x;
    if (m_render_manager) m_render_manager->setPanelOrigin(origin);
  }
}

void EditScene::bindTopBar() {
  m_btn_option = widget<kv::Button>("btn_option");
  bindButton(m_btn_option, &EditScene::onClickOption);
}

// The bottom menu and the tool panels keep to the bottom edge whatever the screen height; the
// background, the paper and the item menu reach down to it, so no strip of the screen is left
// undrawn on tall screens. The grid takes the surplus.
void EditScene::fitToScreenHeight() {
  m_bottom_buttons.keepToBottom(layout(), m_height_surplus);
  AppLayout::reachDown(m_ui_layer->getRootWidget(), m_height_surplus);
  // On short screens the paper's lower edge is under the bottom menu already.
  AppLayout::reachDown(widget<kv::Widget>("panel_paper"), std::max(0, m_height_surplus));
  AppLayout::reachDown(widget<kv::Widget>("panel_top_menu"), m_height_surplus);
  // The part of a point that H leaves above the top bar is the top bar's too.
  const float remainder = AppLayout::heightRemainder();
  AppLayout::reachUp(m_ui_layer->getRootWidget(), remainder);
  AppLayout::reachUp(widget<kv::Widget>("panel_top_bar"), remainder);
  m_tool_panels.keepToBottom(m_height_surplus);
  m_item_menus.fitToScreen(m_height_surplus);
}

// The two default bodies and the start face.
void EditScene::placeStartItems() {
  if (!m_render_manager) return;
  m_render_manager->addDefaultBody01();
  m_render_manager->addDefaultBody02();
  placeStartFace();
}

void EditScene::resetChoices() {
  m_item_menus.resetChoices();
  m_bottom_menu = -1;
  m_back_pressed = false;
}

// First start: the help overlay; later starts: the ad banners.
void EditScene::openStartPopUp() {
  kv::Settings* settings = kv::Settings::getInstance();
  if (!settings->getBoolForKey(kSettingEditHelp, false)) {
    settings->setBoolForKey(kSettingEditHelp, true);
    settings->flush();
    addPopUp(EditHelpPopUp::create().get());
  } else if (!ZuGlobalVal::m_vt_ad.empty()) {
    addPopUp(AdPopUp::create(this).get());
  }
}

// The host learns the floating-button setting and may show its full-screen ad.
void EditScene::startHostSession() {
  OptionPopUpScene::m_is_no_floating =
      kv::Settings::getInstance()->getBoolForKey(kSettingFloating, false);
  sendFloatingState();
  HostBridge::native_order(HostCommands::fullAd());
}

void EditScene::placeStartFace() {
  std::string saved = HostBridge::getDefaultFace();
  if (saved == "no") {
    placeStockStartFace();
  } else if (!m_render_manager->addFace(saved, kSavedFacePosition)) {
    // A saved face that is gone or unreadable (or the bridge's empty fallback) must not leave
    // the canvas without a face to double-tap.
    kv::log("saved face unreadable, stock face instead: %s", saved.c_str());
    placeStockStartFace();
  }
}

void EditScene::placeStockStartFace() {
  // H / 2 truncates toward zero, as C++ integer division does.
  m_render_manager->addDefaultFace(
      kv::Vec2(kStockFaceX, static_cast<float>(kStockFaceY - m_height_surplus / 2)), "1");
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
  m_instance.claim();
  kv::Layer::onEnter();
  // Whatever happened while another screen was on top, the editor comes back with its item
  // menu either open and shown or closed.
  const bool menuOpen = m_bottom_menu == kMenuBody || m_bottom_menu == kMenuDeco;
  if (menuOpen != m_item_menus.isShown()) choiceBottomMenu(kMenuNone);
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
  return !isRunning() || getChildByTag(kPopUpTag) || m_face_chooser.getPopUp() ||
         m_bottom_menu == kMenuBody || m_bottom_menu == kMenuDeco;
}

// ---------------------------------------------------------------- bottom menu

void EditScene::showTitle(const char* key) {
  if (m_title) m_title->setString(LanguageManager::getInstance()->getStringForKey(key));
}

void EditScene::choiceBottomMenu(int type) {
  if (type == m_bottom_menu) type = kMenuNone;  // the open menu's button closes it
  if (type < kMenuNone || type > kMenuLast) {
    m_bottom_menu = type;
    return;
  }
  m_bottom_buttons.showChoice(type);
  bool menuOpen = type == kMenuBody || type == kMenuDeco;
  m_item_menus.show(menuOpen);
  const char* titleKey = "editor_title";
  switch (type) {
    case kMenuNone:
      m_item_menus.clearTabs();
      break;
    case kMenuBody:
      m_item_menus.showSubMenuBody();
      titleKey = "editor_title01";
      break;
    case kMenuDeco:
      m_item_menus.showSubMenuDeco();
      titleKey = "editor_title02";
      break;
    default:
      break;
  }
  showTitle(titleKey);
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
      m_bottom_buttons.showShopPressed(true);
      break;
    case kv::TouchEventType::Cancelled:
      m_bottom_buttons.showShopPressed(false);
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
      m_bottom_buttons.showSavePressed(true);
      break;
    case kv::TouchEventType::Cancelled:
      m_bottom_buttons.showSavePressed(false);
      break;
    case kv::TouchEventType::Ended:
      choiceBottomMenu(kMenuSave);  // hides the item menu before the capture
      saveWithoutToolPanels();
      break;
    default:
      break;
  }
}

// The tool panels lie in the band a saved picture shows: they stay out of the picture.
void EditScene::saveWithoutToolPanels() {
  m_tool_panels.hiddenDuring(
      [this] { GallerySaver::saveEditorPicture(this, m_render_manager, m_height_surplus); });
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
  m_tool_panels.showFacePanel(false);
  if (kv::RefPtr<OptionPopUpScene> options = OptionPopUpScene::create(this))
    addChild(options.get(), 0, kPopUpTag);
  // The push registration goes to the server once per run.
  if (ZuGlobalVal::GCM != kGcmDone) {
    ZuGlobalVal::GCM = kGcmDone;
    std::string pushId = HostBridge::getPushID();
    kv::log("pushid %s", pushId.c_str());
    ZuHttp::getInstance()->sendCMD900(cmd900Answer, pushId);
    m_instance.claim();
  }
}

void EditScene::chageLanguage() {
  // Choosing 0 while 0 is open still runs choice 0, which rewrites the title.
  choiceBottomMenu(kMenuNone);
}

// ---------------------------------------------------------------- tool panels

void EditScene::showEditorPopup() {
  m_tool_panels.showFor(ZuRenderManager::SEL_ITEM_ZODER == ZuRenderManager::kFaceZOrder,
                        ZuRenderManager::SEL_ITEM >= 0);
  updateBrightnessSlider();
}

// Only a face with the brightness shader shows a brightness: for any other item (a stock face)
// a drag of the slider would change nothing to see, so the slider is dimmed and out of reach.
void EditScene::updateBrightnessSlider() {
  const ZuSprite* selected =
      m_render_manager ? m_render_manager->findItem(ZuRenderManager::SEL_ITEM) : nullptr;
  m_tool_panels.enableBrightness(selected && selected->hasShader());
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
  m_tool_panels.showItemPanel(false);
}

void EditScene::onClickFaceClose(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  ZuRenderManager::SEL_ITEM = -1;
  if (m_render_manager) m_render_manager->allDisableBox();
  m_tool_panels.showFacePanel(false);
}

// ---------------------------------------------------------------- slider and scroll indicator

void EditScene::sliderEvent(kv::Slider* sender) {
  if (m_render_manager && sender)
    m_render_manager->setBrightness(ZuRenderManager::SEL_ITEM, sender->getPercent());
}

void EditScene::setFaceProgress(float brightness) {
  // Rounded, so that the slider shows again the percent that set the brightness (a cut would
  // turn 0.8 - 0.5 + 0.5 into 79).
  m_tool_panels.showBrightness(static_cast<int>(std::lround((brightness + 0.5f) * 100)));
}

// ---------------------------------------------------------------- item menus and history

std::string EditScene::packageRoot() {
  return ItemMenus::packageRoot();
}

void EditScene::showSubMenuBody() {
  m_item_menus.showSubMenuBody();
}

void EditScene::showSubMenuDeco() {
  m_item_menus.showSubMenuDeco();
}

void EditScene::selectedTopBodyMenu(int id) {
  m_item_menus.selectedTopBodyMenu(id);
}

void EditScene::selectedTopDecoMenu(int id) {
  m_item_menus.selectedTopDecoMenu(id);
}

void EditScene::addDecoIcon(const std::string& iconPath, int category, EDITOR_ITEM* item) {
  m_item_menus.addDecoIcon(iconPath, category, item);
}

bool EditScene::attachItemBodyCanvas(const std::string& path, int faceCount) {
  choiceBottomMenu(kMenuNone);
  const bool placed = m_render_manager && m_render_manager->addItemBody(path, faceCount);
  recordCanvasEdit();
  return placed;
}

bool EditScene::attachItemDecoCanvas(const std::string& path, int faceCount) {
  choiceBottomMenu(kMenuNone);
  const bool placed = m_render_manager && m_render_manager->addItemDeco(path, faceCount);
  recordCanvasEdit();
  return placed;
}

void EditScene::historyBodyMenu(int id) {
  m_item_menus.historyBodyMenu(id);
}

void EditScene::historyDecoMenu(int id) {
  m_item_menus.historyDecoMenu(id);
}

void EditScene::addHistoryBody(std::unique_ptr<HISTORY_BODY_ITEM> item) {
  m_recent_items.addBody(std::move(item));
}

void EditScene::addHistoryDeco(std::unique_ptr<HISTORY_DECO_ITEM> item) {
  m_recent_items.addDeco(std::move(item));
}

void EditScene::loadHistory() {
  m_recent_items.load();
}

void EditScene::saveHistory() {
  m_recent_items.save();
}

bool EditScene::readHistory(const std::string& text, RecentItems::Bodies& bodies,
                            RecentItems::Decos& decos) {
  return RecentItems::read(text, bodies, decos);
}

std::string EditScene::historyFilePath() {
  return RecentItems::filePath();
}

// ---------------------------------------------------------------- face chooser

void EditScene::showFacePopUp(int id, const std::string& faceNo, int) {
  m_face_chooser.show(id, faceNo);
}

void EditScene::onClickFacePopUpCancel(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) m_face_chooser.cancel();
}

void EditScene::onClickFacePopUpCamera(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) m_face_chooser.takePhoto();
}

void EditScene::onClickFacePopUpPhoto(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) m_face_chooser.pickAlbumPhoto();
}

void EditScene::onClickFacePopUpFace(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) m_face_chooser.pickStockFace();
}

void EditScene::onClickFacePopUpModify(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) m_face_chooser.editFace();
}

// Any thread: the path goes to the main thread, where the chooser gives the answer a timer of
// its own.
void EditScene::onFaceCallback(const std::string& path) {
  kv::Director::getInstance()->post([path] {
    m_face_path = path;
    if (!mImp) {
      kv::log("face answer %s: no editor", path.c_str());
      return;
    }
    mImp->m_face_chooser.answer(path);
  });
}

void EditScene::faceCallbackImp(float dt) {
  m_face_chooser.placeAnswer(dt);
  // The new face is selected, under a face panel that may still be shown for the old one.
  updateBrightnessSlider();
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
    m_draft_keeper.writeNow();
    HostBridge::native_order(HostCommands::finish(!OptionPopUpScene::m_is_no_floating));
    forgetWidgets();
    removeAllChildren();
    return;
  }

  kv::Settings* settings = kv::Settings::getInstance();
  if (!settings->getBoolForKey(kSettingKakaoPopup, false)) {
    addPopUp(KakaoPopUp::create(this).get());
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
  m_bottom_buttons.forget();
  m_tool_panels.forget();
  m_item_menus.forget();
  m_face_chooser.forget();
  m_editor_panel = nullptr;
  m_render_manager = nullptr;
  m_title = nullptr;
  m_btn_option = nullptr;
  m_btn_undo = m_btn_redo = nullptr;
  m_ui_layer = nullptr;
}

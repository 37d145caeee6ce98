#include "core/screens/shop/ShopListScene.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuImageButton.h"
#include "core/screens/shop/ShopDetailScene.h"
#include "core/screens/shop/ShopText.h"
#include "core/state/AppLayout.h"
#include "core/state/CMDParser.h"
#include "core/state/LanguageManager.h"
#include "core/store/ZuHttp.h"
#include "core/store/ZuStorage.h"
#include "engine/base/Log.h"
#include "engine/scene/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

ShopListScene* ShopListScene::mImp = nullptr;
std::string ShopListScene::m_ad_type = ShopListScene::kNoPackage;

namespace {

constexpr const char* kLayoutFile = "shop_list_1/shop_list_1.ExportJson";
constexpr int kIndicatorAtTop = 100;
constexpr int64_t kBannerTapDebounceSeconds = 1;
constexpr const char* kBannerOpenPackage = "1";

struct TabLook {
  const char* button;
  const char* category;
  const char* selected;
  const char* normal;
};
constexpr TabLook kTabs[ShopListScene::kTabCount] = {
    {"menu_single", "top", "png/menu_shop_single.png", "png/menu_shop_single_normal.png"},
    {"menu_couple", "new", "png/menu_shop_couple_push.png", "png/menu_shop_couple_normal.png"},
    {"menu_event", "event", "png/menu_shop_event_push.png", "png/menu_shop_event_normal.png"},
    {"menu_deco", "deco", "png/menu_shop_deco_push.png", "png/menu_shop_deco_normal.png"},
};
// goDetail looks in "event" first: an event package named by an ad wins over a listed copy.
constexpr int kDetailSearchOrder[ShopListScene::kTabCount] = {2, 0, 1, 3};
// Told when the package list cannot be had: the start-up's text for an unreachable server fits,
// and leaving the shop and opening it again asks anew.
constexpr const char* kListFailedKey = "intro_cpp_text01";

// A package list begins with its count, a decimal number; anything else (a web page, an error
// text, nothing at all) is not one.
bool startsWithCount(const char* answer) {
  if (!answer || !std::isdigit(static_cast<unsigned char>(*answer))) return false;
  while (std::isdigit(static_cast<unsigned char>(*answer)))
    ++answer;
  return *answer == '\0' || *answer == '|';
}

// The package row.
constexpr const char* kRowNormal = "png/btn_shop_bar_normal.png";
constexpr const char* kRowPushed = "png/btn_shop_bar_push.png";
constexpr const char* kRowDivider = "png/img_line.png";
constexpr const char* kFlagNew = "png/img_flag_new.png";
constexpr const char* kFlagRecommended = "png/img_flag_recommand.png";
constexpr const char* kFlagNewValue = "2";
constexpr const char* kFlagRecommendedValue = "3";
constexpr float kRowIconSize = 160;
constexpr kv::Vec2 kRowIconPosition{10, 2};
constexpr float kTitleFontSize = 56;
constexpr kv::Vec2 kTitlePosition{180, 100};
constexpr float kSubtitleFontSize = 38;
constexpr kv::Vec2 kSubtitlePosition{180, 72};
constexpr int kOverlayZOrder = 200;
constexpr kv::Vec2 kFlagPosition{10, 134};
constexpr float kInstalledFontSize = 48;
constexpr kv::Color3B kInstalledColor{246, 136, 88};
constexpr kv::Vec2 kInstalledPosition{510, 20};
constexpr float kRowTextMargin = 10;
constexpr kv::Color3B kRowBackground{255, 255, 255};

constexpr auto isEnded = AppLayout::isEnded;

// The installed label ends by `right`: a longer text starts further left, down to the text
// column, and is shrunk only when even that is too narrow for it.
void fitInstalledLabel(kv::Text* label, float right) {
  const float width = label->getContentSize().width * ShopText::kTextScale;
  if (kInstalledPosition.x + width <= right) return;
  const float widest = right - kTitlePosition.x;
  if (width > widest) label->setScale(ShopText::kTextScale * widest / width);
  label->setPositionX(right - std::min(width, widest));
}

}  // namespace

// ---------------------------------------------------------------- creating and building

kv::RefPtr<kv::Scene> ShopListScene::scene(const std::string& code) {
  // Replaces whatever code an earlier shop left waiting, and turns an empty code into the value
  // for no package, so app_list_init needs a single comparison.
  m_ad_type = code.empty() ? kNoPackage : code;
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  kv::RefPtr<ShopListScene> layer(new ShopListScene());
  if (layer->init()) scene->addChild(layer.get());
  return scene;
}

ShopListScene::~ShopListScene() {
  unschedule(kBannerTimerKey);
  m_instance.release();
}

// The comparison is exact: event gives 2, while an unknown category gives -1 and app_list_init
// leaves its record out.
int ShopListScene::tabForCategory(const std::string& category) {
  for (int tab = 0; tab < kTabCount; ++tab)
    if (category == kTabs[tab].category) return tab;
  return -1;
}

template <class T>
T* ShopListScene::widget(const std::string& name) {
  return kv::ScreenLayout::lookUp<T>(m_ui_layer, name, kLayoutFile);
}

bool ShopListScene::init() {
  // Nothing arrived yet; the live screen for the server's answers.
  for (auto& list : m_lists)
    list.clear();
  m_list_arrived = false;
  m_banner_index = 0;
  m_banner_current = nullptr;
  m_instance.claim();
  if (!kv::Layer::init()) return false;

  // The layout is made for 1136 points: the layer follows the top of the screen.
  const int surplus = AppLayout::heightSurplus();
  setPositionY(static_cast<float>(surplus));

  // The layout and its title; the back key leaves.
  m_ui_layer = AppLayout::load(this, kLayoutFile).layer;
  if (auto* title = widget<kv::Text>("lbl_title"))
    title->setString(LanguageManager::getInstance()->getStringForKey("shop_list_text00"));
  setKeypadEnabled(true);

  // The banner strip, the package list with its scroll indicator, and the back button.
  m_panel_banner = widget<kv::Layout>("panel_banner");
  m_sv_content = widget<kv::ScrollView>("sv_content");
  m_main_panel = widget<kv::Widget>("main_panel");
  m_btn_back = widget<kv::Button>("btn_back");
  m_scrollbar = widget<kv::Slider>("scrollbar");
  if (m_btn_back) {
    m_btn_back->setTouchEnabled(true);
    m_btn_back->addTouchEventListener(
        [this](kv::Widget* sender, kv::TouchEventType type) { onClickBack(sender, type); });
  }
  if (m_sv_content) {
    m_sv_content->addEventListener([this](kv::ScrollView* sender, kv::ScrollViewEventType type) {
      if (type == kv::ScrollViewEventType::Scrolling) onScroll(sender);
    });
  }

  // The banners come first; their answer asks for the package list.
  ZuHttp::getInstance()->sendCMD008(&ShopListScene::app_banner_init_wrap);

  // The four tabs, the first one chosen.
  using Handler = void (ShopListScene::*)(kv::Widget*, kv::TouchEventType);
  constexpr Handler kHandlers[kTabCount] = {
      &ShopListScene::onClickMenuSingle, &ShopListScene::onClickMenuCouple,
      &ShopListScene::onClickMenuEvent, &ShopListScene::onClickMenuDeco};
  for (int tab = 0; tab < kTabCount; ++tab) {
    kv::Button* button = widget<kv::Button>(kTabs[tab].button);
    m_tab_buttons[tab] = button;
    AppLayout::bindTouches(button, this, kHandlers[tab]);
  }
  chageMenu(0);

  // The list takes the screen's extra height; it grows down to the bottom edge.
  if (m_sv_content) {
    const kv::Size size = m_sv_content->getContentSize();
    m_sv_content->setContentSize(kv::Size(size.width, size.height + surplus));
    m_sv_content->setPositionY(m_sv_content->getPositionY() - surplus);
  }
  if (m_main_panel && m_main_panel != m_sv_content) {
    const kv::Size size = m_main_panel->getContentSize();
    m_main_panel->setContentSize(kv::Size(size.width, size.height + surplus));
    m_main_panel->setPositionY(m_main_panel->getPositionY() - surplus);
    if (m_sv_content) m_sv_content->setPositionY(m_sv_content->getPositionY() + surplus);
  }
  // The indicator stands along the list (its bottom end keeps its place above the list's
  // bottom), so it takes the same extra length.
  if (m_scrollbar) {
    const kv::Size size = m_scrollbar->getContentSize();
    m_scrollbar->setContentSize(kv::Size(size.width + surplus, size.height));
  }
  return true;
}

void ShopListScene::onEnter() {
  kv::Layer::onEnter();
  m_instance.claim();
}

// Covered by the detail (or left): the rows go, and the lists are read again on return.
void ShopListScene::onExit() {
  ZuHttp::getInstance()->stopHttp();
  // The rows' listeners hold records too, so both the rows and the lists have to let go before the
  // records can be released.
  clearRows();
  for (auto& list : m_lists)
    list.clear();
  m_list_arrived = false;
  // mImp is left as it is, because the detail screen covering the list calls refreshList through
  // it on its way back.
  kv::Layer::onExit();
}

// ---------------------------------------------------------------- server answers

void ShopListScene::app_banner_init_wrap(const char* answer) {
  if (mImp) mImp->app_banner_init(answer);
}

void ShopListScene::app_list_init_wrap(const char* answer) {
  if (mImp) mImp->app_list_init(answer);
}

void ShopListScene::refresh_list_callback(const char* answer) {
  if (!mImp) return;
  // app_list_init draws the first tab whatever was open before, so the tab kept in m_tab is drawn
  // again afterwards, with its button picture.
  mImp->app_list_init(answer);
  mImp->chageMenu(mImp->m_tab);
  mImp->refreshMenu(mImp->m_tab);
}

void ShopListScene::app_banner_init(const char* answer) {
  // The banners of this answer only.
  m_banners.clear();
  CMDParser parser;
  parser.init(answer);
  const int count = parser.readRecordCount(BANNER_ITEM::kFieldCount);
  for (int i = 0; i < count; ++i) {
    BANNER_ITEM banner;
    banner.read(parser);
    m_banners.push_back(std::move(banner));
  }

  // The first banner at once, then the next one every kBannerInterval.
  init_banner_01();
  schedule([this](float dt) { chageBanner(dt); }, kBannerInterval, kBannerTimerKey);

  // Then the package list, answered to the live screen.
  m_instance.claim();
  ZuHttp::getInstance()->sendCMD004(&ShopListScene::app_list_init_wrap);
}

void ShopListScene::app_list_init(const char* answer) {
  // Records a detail screen still shows stay alive through its own reference.
  for (auto& list : m_lists)
    list.clear();

  // Each package goes to the tab of its category; one of no tab is left out.
  CMDParser parser;
  parser.init(answer);
  const int count = parser.readRecordCount(STICKER_ITEM::kFieldCount);
  for (int i = 0; i < count; ++i) {
    auto record = std::make_shared<STICKER_ITEM>();
    record->read(parser);
    const int tab = tabForCategory(record->category);
    if (tab >= 0) m_lists[tab].push_back(std::move(record));
  }
  m_list_arrived = true;
  // A failed or unreadable answer must not pass for a shop with nothing in it.
  if (ZuHttp::getInstance()->isAnswerFailed() || !startsWithCount(answer)) {
    kv::log("package list not received");
    HostBridge::showToast(LanguageManager::getInstance()->getStringForKey(kListFailedKey));
  }

  refreshMenu(0);

  // A package an ad or banner asked for opens once the list is there, and only once.
  if (m_ad_type != kNoPackage) {
    const std::string code = m_ad_type;
    goDetail(code);
    m_ad_type = kNoPackage;
  }
}

// ---------------------------------------------------------------- tabs and rows

void ShopListScene::chageMenu(int tab) {
  m_tab = tab;
  if (tab < 0 || tab >= kTabCount) return;
  for (int i = 0; i < kTabCount; ++i) {
    if (!m_tab_buttons[i]) continue;
    const char* picture = i == tab ? kTabs[i].selected : kTabs[i].normal;
    m_tab_buttons[i]->loadTextures(picture, picture, picture);
  }
}

void ShopListScene::clearRows() {
  if (!m_sv_content) return;
  m_sv_content->removeAllChildren();
  m_sv_content->jumpToTop();
}

void ShopListScene::refreshMenu(int tab) {
  if (!m_sv_content) return;
  // 1.
  clearRows();
  if (tab < 0 || tab >= kTabCount) return;

  // One row per package, each told afresh whether its package is installed.
  float height = 0;
  for (const Record& record : m_lists[tab]) {
    record->installed = ZuStorage::getInstance()->isInstalled(record->archive_url);
    kv::RefPtr<kv::Widget> row = makeRow(record);
    height += row->getContentSize().height;
    m_sv_content->addChild(row.get());
  }

  // The list as high as its rows and a bottom margin, shown from the top.
  m_sv_content->setInnerContainerSize(kv::Size(kRowWidth, height + kListBottomMargin));
  // The rows were given no position of their own, so a layout pass is asked for now that the
  // container has their summed height plus the margin.
  m_sv_content->requestDoLayout();
  if (auto* panel = dynamic_cast<kv::Layout*>(m_main_panel)) panel->requestDoLayout();
  // Comes after the resizing, because m_scroll_top is read from the position this leaves and
  // serves onScroll as its full scale.
  m_sv_content->jumpToTop();

  // The indicator measures scrolling from this top position.
  m_scroll_top = static_cast<int>(m_sv_content->getInnerContainerPosition().y);
  if (m_scrollbar) m_scrollbar->setPercent(kIndicatorAtTop);
}

kv::RefPtr<kv::Widget> ShopListScene::makeRow(const Record& record) {
  kv::RefPtr<kv::Layout> row = kv::Layout::create();
  row->setContentSize(kv::Size(kRowWidth, kRowHeight));
  row->setBackGroundColor(kRowBackground);

  kv::RefPtr<kv::Button> bar = kv::Button::create(kRowNormal, kRowPushed, kRowPushed);
  bar->setAnchorPoint(kv::Vec2(0, 0));
  bar->setUserData(record.get());
  bar->setTouchEnabled(true);
  bar->addTouchEventListener(
      [this, record](kv::Widget*, kv::TouchEventType type) { onClickShopDetail(record, type); });
  row->addChild(bar.get());

  kv::RefPtr<ZuImageButton> icon = ZuImageButton::create();
  icon->loadImage("", record->icon_url, kRowIconSize, false, false, ZuImageButton::kTypeNoTouch, "",
                  "");
  icon->setPosition(kRowIconPosition);
  row->addChild(icon.get());

  row->addChild(
      ShopText::label(record->title, kTitleFontSize, ShopText::kTitleColor, kTitlePosition).get());
  row->addChild(ShopText::label(record->subtitle, kSubtitleFontSize, ShopText::kSubtitleColor,
                                kSubtitlePosition)
                    .get());

  kv::RefPtr<kv::ImageView> divider = kv::ImageView::create(kRowDivider);
  divider->setAnchorPoint(kv::Vec2(0, 0));
  divider->setPosition(kv::Vec2(0, 0));
  row->addChild(divider.get(), kOverlayZOrder);

  const char* flag = record->flag == kFlagNewValue           ? kFlagNew
                     : record->flag == kFlagRecommendedValue ? kFlagRecommended
                                                             : nullptr;
  if (flag) {
    kv::RefPtr<kv::ImageView> corner = kv::ImageView::create(flag);
    corner->setAnchorPoint(kv::Vec2(0, 0));
    corner->setPosition(kFlagPosition);
    row->addChild(corner.get(), kOverlayZOrder);
  }

  if (record->installed) {
    kv::RefPtr<kv::Text> installed =
        ShopText::label(LanguageManager::getInstance()->getStringForKey(ShopText::kInstalledKey),
                        kInstalledFontSize, kInstalledColor, kInstalledPosition);
    fitInstalledLabel(installed.get(), rowTextRight());
    row->addChild(installed.get());
  }
  return row;
}

// Where a row's texts must end: the row's right margin, or short of the scroll indicator that
// stands over the rows' right end.
float ShopListScene::rowTextRight() const {
  float right = kRowWidth - kRowTextMargin;
  if (m_scrollbar && m_sv_content && m_scrollbar->getParent()) {
    const kv::Rect box = m_scrollbar->getBoundingBox();
    const kv::Vec2 world = m_scrollbar->getParent()->convertToWorldSpace(kv::Vec2(box.minX(), 0));
    right = std::min(right, m_sv_content->convertToNodeSpace(world).x - kRowTextMargin);
  }
  return right;
}

void ShopListScene::onClickMenuSingle(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  chageMenu(0);
  refreshMenu(0);
}

void ShopListScene::onClickMenuCouple(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  chageMenu(1);
  refreshMenu(1);
}

void ShopListScene::onClickMenuEvent(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  chageMenu(2);
  refreshMenu(2);
}

void ShopListScene::onClickMenuDeco(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type)) return;
  chageMenu(3);
  refreshMenu(3);
}

void ShopListScene::onScroll(kv::ScrollView* sender) {
  if (!m_scrollbar || !sender) return;
  // A list no taller than the view cannot scroll: the indicator stays at the top.
  if (m_scroll_top == 0) {
    m_scrollbar->setPercent(kIndicatorAtTop);
    return;
  }
  // If the top position is -400, then -400 gives 100, -100 gives 25 and 0, the bottom, gives 0.
  // The absolute value keeps the result from going negative when the list is pulled past its end.
  // The zero test above also guards this division.
  const float y = sender->getInnerContainerPosition().y;
  m_scrollbar->setPercent(
      static_cast<int>(std::fabs(y / static_cast<float>(m_scroll_top) * kIndicatorAtTop)));
}

// ---------------------------------------------------------------- banners

void ShopListScene::chageBanner(float) {
  init_banner_01();
}

void ShopListScene::init_banner_01() {
  // 1.
  if (m_banners.empty() || !m_panel_banner) return;

  // The next banner, round the list.
  ++m_banner_index;
  // Wraps after the last banner: with three, index 2 is followed by 0. A single banner is followed
  // by a fresh copy of itself, which slides in the same way.
  if (m_banner_index >= static_cast<int>(m_banners.size())) m_banner_index = 0;
  const BANNER_ITEM& item = m_banners[m_banner_index];

  // Its picture button; a tap acts by the banner's action.
  kv::RefPtr<ZuImageButton> banner = ZuImageButton::create();
  banner->loadImage("", item.image_url, kBannerWidth, false, false, ZuImageButton::kTypeShopBanner,
                    item.link, "");
  banner->setBannerAction(item.action);
  // The banner's own callbacks get a bare pointer: a counted one would make the banner hold itself
  // and never go.
  ZuImageButton* raw = banner.get();
  banner->addTouchEventListener(
      [this, raw, action = item.action](kv::Widget* sender, kv::TouchEventType type) {
        onBannerTap(raw, action, sender, type);
      });

  // The first banner shows in place; a later one comes in from the right.
  ZuImageButton* previous = m_banner_current;
  banner->setPosition(kv::Vec2(previous ? kBannerWidth : 0, 0));
  m_panel_banner->addChild(banner.get());

  // 5.
  banner->runAction(
      kv::Sequence::create({kv::MoveTo::create(kBannerSlide, kv::Vec2(0, 0)),
                            kv::CallFunc::create([this, raw] { banner_ani01_end(raw); })})
          .get());

  // The banner that slid out is never shown again: it leaves the strip at the end.
  if (previous) {
    // The old banner moves by the same width in the same time as the new one, so the two travel
    // edge to edge. Actions still on it are dropped first so that this move alone steers it.
    previous->stopAllActions();
    previous->runAction(
        kv::Sequence::create({kv::MoveTo::create(kBannerSlide, kv::Vec2(-kBannerWidth, 0)),
                              kv::CallFunc::create([previous] { previous->removeFromParent(); })})
            .get());
  }
}

void ShopListScene::banner_ani01_end(ZuImageButton* banner) {
  m_banner_current = banner;
}

// Banners that open a package come here; web banners are the button's own business.
void ShopListScene::onBannerTap(ZuImageButton* banner, const std::string& action,
                                kv::Widget* sender, kv::TouchEventType type) {
  if (!banner) return;
  if (action != kBannerOpenPackage) {
    banner->onClickMe(sender, type);
    return;
  }
  if (!isEnded(type)) return;
  const int64_t now = kv::Director::getInstance()->clock().wallSeconds();
  // The clock is compared in whole seconds: after a tap at 100, one at 101 is dropped and one at
  // 102 counts. This keeps a double tap from pushing two detail screens.
  if (now - m_last_banner_tap <= kBannerTapDebounceSeconds) return;
  m_last_banner_tap = now;
  goDetail(banner->getLink());
}

// ---------------------------------------------------------------- opening a package

void ShopListScene::onClickShopDetail(const Record& record, kv::TouchEventType type) {
  if (!isEnded(type) || !record) return;
  ZuHttp::getInstance()->stopHttp();
  kv::Director::getInstance()->pushScene(ShopDetailScene::scene(record).get());
}

void ShopListScene::goDetail(const std::string& code) {
  // Before the list has arrived the code waits, like one handed to scene(), and the list
  // request it waits for goes on.
  if (!m_list_arrived) {
    kv::log("shop list: package %s opens when the list arrives", code.c_str());
    // A second code arriving before the list replaces the first; app_list_init opens the one left
    // here.
    m_ad_type = code;
    return;
  }
  ZuHttp::getInstance()->stopHttp();
  // The first match ends the search, so a code present in two tabs opens the record of the tab
  // named earlier in kDetailSearchOrder. A code found nowhere is only logged and the list stays on
  // screen.
  for (int tab : kDetailSearchOrder) {
    for (const Record& record : m_lists[tab]) {
      if (record->code != code) continue;
      // Only the rows of the shown tab have looked at their markers.
      record->installed = ZuStorage::getInstance()->isInstalled(record->archive_url);
      kv::Director::getInstance()->pushScene(ShopDetailScene::scene(record).get());
      return;
    }
  }
  kv::log("shop list: package %s is not in the list", code.c_str());
}

void ShopListScene::refreshList() {
  m_instance.claim();
  ZuHttp::getInstance()->sendCMD004(&ShopListScene::refresh_list_callback);
}

// ---------------------------------------------------------------- leaving

void ShopListScene::onClickBack(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) leave();
}

void ShopListScene::onBackKey() {
  leave();
}

void ShopListScene::leave() {
  if (m_left || (m_btn_back && !m_btn_back->isEnabled())) return;
  m_left = true;
  if (m_btn_back) {
    m_btn_back->setEnabled(false);
    m_btn_back->setTouchEnabled(false);
  }
  m_instance.release();
  ZuHttp::getInstance()->stopHttp();
  kv::Director::getInstance()->popScene();
}

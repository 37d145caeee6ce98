/*
 * Fills the editor's sticker panel, a strip of tabs and a four-column grid, from the package
 * folders on disk. Opening the body or decoration menu clears the old tabs, reads the folders into
 * EDITOR_ITEM records and builds one tab per record. A tapped tab goes through tapTab to a method
 * that refills the grid from its record, or from the recent items for a history tab. A tapped
 * sticker goes to placeSticker, which hands it to the owner. Tabs only point at their records, so
 * m_editor_items must hold these for as long as the tabs are in use.
 */
#include "core/screens/editor/ItemMenus.h"

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "core/canvas/ZuImageButton.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/BottomMenu.h"
#include "core/screens/editor/HistoryItem.h"
#include "core/screens/editor/RecentItems.h"
#include "core/screens/shop/ShopListScene.h"
#include "core/state/AppLayout.h"
#include "core/state/StringUtil.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuUtil.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"

namespace {

constexpr const char* kPackageRoot = "kelvoria/.package";
constexpr kv::Size kTabSize{90, 71};
// The x is half of the 90-wide tab, which centres the button across it.
constexpr kv::Vec2 kTabButtonPosition{45, 32};
constexpr float kTabIconSize = 90;
constexpr float kSmallTabScale = 0.7f;  // history and "+" tabs
constexpr kv::Color3B kTabColor{224, 219, 220};
constexpr kv::Color3B kHistoryTabColor{224, 219, 120};
// Even the newest package gets no lower than -INT_MAX, one above this value, so no package can tie
// with the history tab.
constexpr int kHistoryTabZOrder = INT_MIN;  // always first
// Above the 0 given to decoration tabs and to packages whose icon time cannot be read.
constexpr int kShopTabZOrder = 1000000;     // always last
constexpr const char* kPlusNormal = "png/up_plus.png";
constexpr const char* kPlusPressed = "png/up_plus_down.png";

constexpr kv::Size kGridRowSize{680, 170};
constexpr size_t kGridColumns = 4;
constexpr float kGridIconSize = 150;
constexpr float kGridWidth = 640;
// Room between the stickers of a row, so four of them fill the grid's width evenly.
constexpr float kGridGap = 6;

// The order matters: it sets the order in which the tabs are made, and records[i] in
// showSubMenuDeco belongs to entry i. A remembered decoration tab is an index into that same
// order.
constexpr int kDecoCategories[] = {3, 5, 6, 7};

// The scroll indicator: shorter than the grid by this much, this thick, this far from the left.
constexpr float kScrollbarShortening = 50;
constexpr float kScrollbarThickness = 8;
constexpr float kScrollbarMarginLeft = 637;
constexpr float kScrollbarMarginTopBase = 88;
// onScroll computes the same 100 when the grid stands at its top, so the indicator does not jump
// when scrolling begins.
constexpr int kIndicatorAtTop = 100;

// The default body packages come with their tabs only; their stickers are downloaded.
struct DefaultPackage {
  // Author and package folder below packageRoot(), without a leading slash because
  // defaultPackageAt adds one.
  const char* folder;
  // Handed to the shop scene, which opens at this package when its tab is chosen before the
  // download.
  const char* archive;
};
constexpr DefaultPackage kDefaultPackages[] = {
    {"pranz/churining", "20130129_pranz_churining.zip"},
    {"tovel/sexygirl0", "20130129_tovel_sexygirl0.zip"},
};

// A body sticker's icon names, in the order they are tested, with the faces each stands for.
struct StickerIcon {
  const char* suffix;
  int faces;
};
// The first name found decides, so a sticker folder holding both "/icon" and "/icon_3" counts as
// one face and shows "/icon".
constexpr StickerIcon kStickerIcons[] = {
    {"/icon", 1}, {"/icon_2", 2}, {"/icon_1", 1}, {"/icon_3", 3}, {"/icon_4", 4},
};

// The default package whose folder is `folder`, or null.
const DefaultPackage* defaultPackageAt(const std::string& folder) {
  // The full path is compared, so `folder` must be written as packageRoot() plus "/" plus the
  // entry, with no trailing slash.
  for (const DefaultPackage& package : kDefaultPackages)
    if (folder == ItemMenus::packageRoot() + "/" + package.folder) return &package;
  return nullptr;
}

// A default package counts only once its first sticker folder has been downloaded.
bool isDownloaded(const DefaultPackage& package) {
  return ZuUtil::isExistFile(ItemMenus::packageRoot() + "/" + package.folder + "/00");
}

// Newest package leftmost: the tab's z-order is minus its icon's modification time.
int tabZOrderFor(const std::string& iconPath) {
  struct stat info {};
  // An icon that cannot be read gives 0, which places the tab after the dated packages and still
  // before the shop tab.
  if (::stat(iconPath.c_str(), &info) != 0) return 0;
  const int64_t seconds = static_cast<int64_t>(info.st_mtime);
  // An icon changed at second 1700000000 gets -1700000000, and one changed a minute later gets
  // -1700000060 and so stands further left. The cap at INT_MAX keeps the negated value inside an
  // int and above the history tab's INT_MIN.
  return static_cast<int>(-std::min<int64_t>(seconds, INT_MAX));
}

// The category (3, 5, 6, 7) of a decoration file named "icon_..._C", or 0.
int decoCategoryOf(const std::string& file) {
  int parts = 0;
  std::unique_ptr<std::string[]> path = StringUtil::strSplit(file, "/", &parts);
  if (parts == 0) return 0;
  int fields = 0;
  std::unique_ptr<std::string[]> name = StringUtil::strSplit(path[parts - 1], "_", &fields);
  // Only the first and last fields count: "icon_12_5" gives 5, while "icon" alone has a single
  // field and gives 0.
  if (fields < 2 || name[0] != "icon") return 0;
  // The last field must equal the number exactly, so "icon_12_4" gives 0, and so does
  // "icon_12_5.png", whose last field is "5.png".
  for (int category : kDecoCategories)
    if (name[fields - 1] == std::to_string(category)) return category;
  return 0;
}

// Adds the decoration stickers of one folder to the record of their category.
void gatherDecoStickers(const std::string& folder, EDITOR_ITEM* records[4]) {
  std::vector<std::string> files;
  ZuUtil::searchSubFile(files, folder);
  for (const std::string& file : files) {
    const int category = decoCategoryOf(file);
    for (size_t i = 0; i < std::size(kDecoCategories); ++i) {
      // A file with category 0 matches no entry and is left out of every record. `records` must
      // run parallel to kDecoCategories.
      if (kDecoCategories[i] != category) continue;
      // A decoration is a single file that serves as its own icon, so both lists get the same path
      // and stay equally long.
      records[i]->m_item_paths.push_back(file);
      records[i]->m_icon_paths.push_back(file);
    }
  }
}

// What the history keeps of a sticker button: the icon it showed and what it placed.
template <class Record>
std::unique_ptr<Record> historyRecord(const ZuImageButton& button) {
  // Works for bodies and decorations because both structs use the same field names. m_spare_text
  // is left empty.
  auto record = std::make_unique<Record>();
  record->icon_path = button.getImagePath();
  record->folder_path = button.getSelectedItem();
  record->face_count = button.getFaceCount();
  return record;
}

}  // namespace

std::string ItemMenus::packageRoot() {
  // No separator is put between the two parts, so LOCAl_PATH has to end with one.
  return ZuGlobalVal::LOCAl_PATH + kPackageRoot;
}

// ---------------------------------------------------------------- the panel

void ItemMenus::build(const EditorLayout& layout) {
  // A layout may lack any of these widgets; the pointer is then null, and the methods that use it
  // test for that first.
  m_layout = layout;
  m_content = m_layout.widget<kv::ScrollView>("sv_content");
  m_tab_strip = m_layout.widget<kv::ScrollView>("sv_sub_menu");
  m_top_menu_panel = m_layout.widget<kv::Widget>("panel_top_menu");
  m_scrollbar = m_layout.widget<kv::Slider>("scrollbar");
  if (m_content) {
    // The listener captures this object, so it must outlive the scroll view or at least its
    // scrolling events.
    m_content->addEventListener([this](kv::ScrollView* sender, kv::ScrollViewEventType type) {
      if (type == kv::ScrollViewEventType::Scrolling) onScroll(sender);
    });
  }
  m_top_menu_buttons.clear();
}

void ItemMenus::fitToScreen(int heightSurplus) {
  if (m_content) {
    kv::Size s = m_content->getContentSize();
    // The surplus is added to the present height, so this may run only once for each built layout;
    // a second call would make the grid taller again.
    m_content->setContentSize(kv::Size(s.width, s.height + heightSurplus));
    m_content->jumpToTop();
  }
  if (m_scrollbar && m_content) {
    // Read after the grid has grown, so that the indicator follows the new height.
    float gridHeight = m_content->getContentSize().height;
    // The indicator's length goes into its width: a grid 500 high gives a slider of 450 by 8.
    m_scrollbar->setContentSize(kv::Size(gridHeight - kScrollbarShortening, kScrollbarThickness));
    if (auto* holder = m_layout.widget<kv::Widget>("panel_scrollbar")) {
      kv::LinearLayoutParameter parameter;
      // Starts from the holder's existing layout parameter so that its other settings, such as
      // gravity, survive the new margin.
      if (const kv::LinearLayoutParameter* old = holder->getLayoutParameter()) parameter = *old;
      // The top margin moves up by half the grid's height: for a grid 500 high it is 88 - 250 =
      // -162.
      parameter.margin = {kScrollbarMarginLeft, kScrollbarMarginTopBase - 0.5f * gridHeight, 0, 0};
      holder->setLayoutParameter(parameter);
    }
  }
}

void ItemMenus::show(bool open) {
  if (!m_top_menu_panel) return;
  // Enabled and visible change together, so a hidden panel is also a disabled one.
  m_top_menu_panel->setEnabled(open);
  m_top_menu_panel->setVisible(open);
}

bool ItemMenus::isShown() const {
  return m_top_menu_panel && m_top_menu_panel->isVisible();
}

void ItemMenus::resetChoices() {
  // The next decoration menu then opens at its first tab, since showSubMenuDeco takes a negative
  // index as no choice.
  m_body_tab_index = -1;
  m_body_tab_key.clear();
  m_deco_tab_index = -1;
}

void ItemMenus::forget() {
  // Drops the pointers without touching the widgets. The null checks elsewhere then turn later
  // calls into no-ops, and the remembered tab choices are kept for the next build.
  m_tab_strip = nullptr;
  m_top_menu_panel = nullptr;
  m_top_menu_buttons.clear();
  m_editor_items.clear();
  m_content = nullptr;
  m_scrollbar = nullptr;
}

void ItemMenus::setScrollRange(int range) {
  // `range` is the inner container's y while the grid stands at its top; onScroll measures against
  // it.
  m_scroll_range = range;
  if (m_scrollbar) m_scrollbar->setPercent(kIndicatorAtTop);
}

void ItemMenus::onScroll(kv::ScrollView* sender) {
  // A grid no taller than its view cannot scroll: the indicator stays at the top.
  if (!m_scrollbar || !sender || m_scroll_range == 0) return;
  float y = sender->getInnerContainerPosition().y;
  // With a range of -340, y = -340 gives 100, y = -170 gives 50 and y = 0 gives 0. y is a float,
  // so the division keeps its fraction until the final cast, and fabs removes any sign left over.
  m_scrollbar->setPercent(static_cast<int>(std::fabs(y / m_scroll_range * 100)));
}

// ---------------------------------------------------------------- tabs

void ItemMenus::clearTabs() {
  // The tabs go before the records they point to, and the button list is emptied too so that it
  // names no removed tab. The grid is left alone; choosing a tab clears it.
  if (m_tab_strip) m_tab_strip->removeAllChildren();
  m_author_folders.clear();
  m_package_folders.clear();
  m_top_menu_buttons.clear();
  m_editor_items.clear();
}

// The new tab keeps `item` as a plain pointer, so the caller must store the record in
// m_editor_items until clearTabs. Returns null, with nothing built, when the layout has no tab
// strip.
ZuImageButton* ItemMenus::addImageTab(int imageType, const std::string& iconPath, EDITOR_ITEM* item,
                                      int zOrder, const std::string& name) {
  if (!m_tab_strip) return nullptr;
  kv::RefPtr<kv::Layout> panel = kv::Layout::create();
  panel->setContentSize(kTabSize);
  panel->setBackGroundColor(kTabColor);
  kv::RefPtr<ZuImageButton> button = ZuImageButton::create();
  button->loadImageLocal("", iconPath, kTabIconSize, false, true, imageType, "png", true);
  button->setPosition(kTabButtonPosition);
  button->setBGTop(panel.get());
  button->setEditorItem(item);
  // The button gets the address of the member list itself, so that list must stay in place while
  // tabs exist.
  button->setTopMenuVector(&m_top_menu_buttons);
  // The tab's kind is fixed here, while its id is read at the tap, so tapTab can pick the method
  // and markSelectedTab can find the tab.
  button->setTapAction([this, imageType](ZuImageButton& tab) { tapTab(imageType, tab.getID()); });
  button->setName(name);
  panel->addChild(button.get());
  m_tab_strip->addChild(panel.get(), zOrder);
  // The list follows the order of creation, not the order on screen, which comes from the z-order.
  // Remembered indexes refer to this list.
  m_top_menu_buttons.push_back(button.get());
  return button.get();
}

void ItemMenus::addHistoryTab(int imageType) {
  if (!m_tab_strip) return;
  kv::RefPtr<kv::Layout> panel = kv::Layout::create();
  panel->setContentSize(kTabSize);
  panel->setBackGroundColor(kHistoryTabColor);
  kv::RefPtr<ZuImageButton> button = ZuImageButton::create();
  button->loadHistoryIcon();
  button->setPosition(kTabButtonPosition);
  button->setScale(kSmallTabScale);
  // No record is set on this tab; tabKey and canOpenWithoutShop recognise the history tab by that.
  button->setImageType(imageType);
  button->setBGTop(panel.get());
  button->setTopMenuVector(&m_top_menu_buttons);
  button->setTapAction([this, imageType](ZuImageButton& tab) { tapTab(imageType, tab.getID()); });
  button->setName("tab_history");
  panel->addChild(button.get());
  m_tab_strip->addChild(panel.get(), kHistoryTabZOrder);
  m_top_menu_buttons.push_back(button.get());
}

void ItemMenus::addShopTab() {
  if (!m_tab_strip) return;
  kv::RefPtr<kv::Layout> panel = kv::Layout::create();
  panel->setContentSize(kTabSize);
  panel->setBackGroundColor(kTabColor);
  kv::RefPtr<kv::Button> plus = kv::Button::create(kPlusNormal, kPlusPressed, kPlusPressed);
  plus->setAnchorPoint(kv::Vec2(0, 0));
  plus->setScale(kSmallTabScale);
  // Anchored at its corner, so placed to sit in the middle of its panel.
  const kv::Size own = plus->getContentSize();
  // The content size is unscaled, so the scale is applied here: a picture 100 wide shows 70 wide
  // and starts at (90 - 70) / 2 = 10.
  plus->setPosition((kTabSize.width - own.width * kSmallTabScale) / 2,
                    (kTabSize.height - own.height * kSmallTabScale) / 2);
  plus->setName("tab_shop");
  // The plus is an ordinary button that reports to the owner. It never enters m_top_menu_buttons,
  // so it is neither marked as selected nor remembered.
  AppLayout::bindTouches(plus.get(), &m_owner, &Owner::onClickGoShop);
  panel->addChild(plus.get());
  m_tab_strip->addChild(panel.get(), kShopTabZOrder);
}

void ItemMenus::finishTabStrip() {
  if (!m_tab_strip) return;
  float width = 0, height = 0;
  for (const kv::RefPtr<kv::Node>& child : m_tab_strip->getChildren()) {
    // The history and shop panels count as well: two packages make four panels, so the strip's
    // inner size is 360 by 71.
    width += child->getContentSize().width;
    height = child->getContentSize().height;
  }
  m_tab_strip->setInnerContainerSize(kv::Size(width, height));
  m_tab_strip->requestDoLayout();
  // Comes after the new size and the layout request, so the strip starts at the history tab.
  m_tab_strip->jumpToLeft();
}

void ItemMenus::tapTab(int imageType, int id) {
  switch (imageType) {
    case ZuImageButton::kTypeBodyTab:
      selectedTopBodyMenu(id);
      break;
    case ZuImageButton::kTypeDecoTab:
      selectedTopDecoMenu(id);
      break;
    case ZuImageButton::kTypeBodyHistoryTab:
      historyBodyMenu(id);
      break;
    case ZuImageButton::kTypeDecoHistoryTab:
      historyDecoMenu(id);
      break;
    default:
      break;
  }
}

// Recolours the whole strip in one pass, so the earlier choice loses its mark. `index` is written
// only on a match; callers therefore test the returned tab and not the index.
ZuImageButton* ItemMenus::markSelectedTab(int id, int& index) {
  ZuImageButton* matched = nullptr;
  for (size_t i = 0; i < m_top_menu_buttons.size(); ++i) {
    ZuImageButton* tab = m_top_menu_buttons[i];
    if (tab->getID() == id) {
      tab->chageColorPressedForTopMenu();
      index = static_cast<int>(i);
      matched = tab;
    } else {
      tab->chageColorNormalForTopMenu();
    }
  }
  return matched;
}

// ---------------------------------------------------------------- body menu

void ItemMenus::showSubMenuBody() {
  clearTabs();
  const std::string root = packageRoot();
  // Packages lie two levels down, as author/package. The package list collects the folders of one
  // author after another, and its order becomes the order of the tab list.
  ZuUtil::searchSubFolder(m_author_folders, root);
  for (const std::string& author : m_author_folders)
    ZuUtil::searchSubFolder(m_package_folders, author);

  for (const std::string& package : m_package_folders) {
    const std::string icon = package + "/icon";
    if (!ZuUtil::isExistFile(icon)) continue;  // not a body package
    auto item = std::make_unique<EDITOR_ITEM>();
    item->m_icon_path = icon;
    item->m_folder_path = package;
    std::vector<std::string> stickers;
    ZuUtil::searchSubFolder(stickers, package);
    for (const std::string& sticker : stickers) {
      for (const StickerIcon& candidate : kStickerIcons) {
        if (!ZuUtil::isExistFile(sticker + candidate.suffix)) continue;
        // The three lists grow together, so entry i describes one sticker in each of them. A
        // folder with none of the known icons adds nothing and gets no button.
        item->m_item_paths.push_back(sticker);
        item->m_icon_paths.push_back(sticker + candidate.suffix);
        item->m_face_counts.push_back(candidate.faces);
        break;
      }
    }
    // The name uses the last path part only: a package folder ending in "tovel/sexygirl0" gives
    // "tab_sexygirl0".
    addImageTab(ZuImageButton::kTypeBodyTab, icon, item.get(), tabZOrderFor(icon),
                "tab_" + package.substr(package.rfind('/') + 1));
    // Moving the unique_ptr does not move the record, so the pointer given to the tab just above
    // stays valid.
    m_editor_items.push_back(std::move(item));
  }
  addHistoryTab(ZuImageButton::kTypeBodyHistoryTab);
  addShopTab();
  finishTabStrip();

  // The last chosen tab again, found by its package: an install or removal reorders the listing,
  // so its index may now name another tab. When it is gone (or can no longer show stickers), the
  // first package that can. Opening a menu never opens the shop.
  ZuImageButton* remembered = nullptr;
  for (ZuImageButton* tab : m_top_menu_buttons)
    if (tabKey(tab) == m_body_tab_key && canOpenWithoutShop(tab)) remembered = tab;
  // If the history tab was the last choice, no package is put in its place.
  if (!remembered && m_body_tab_key != kHistoryTabKey) {
    for (ZuImageButton* tab : m_top_menu_buttons) {
      // The history tab has no record and is passed over here. The search follows the folder
      // listing, so its result need not be the leftmost tab.
      if (!tab->getEditorItem() || !canOpenWithoutShop(tab)) continue;
      remembered = tab;
      break;
    }
  }
  if (remembered) selectedTopBodyMenu(remembered->getID());
}

// What a tab is remembered by: its package folder, or the history tab's mark.
std::string ItemMenus::tabKey(const ZuImageButton* tab) {
  const EDITOR_ITEM* item = tab ? tab->getEditorItem() : nullptr;
  return item ? item->m_folder_path : kHistoryTabKey;
}

// A default package that is not downloaded would open the shop when chosen.
bool ItemMenus::canOpenWithoutShop(const ZuImageButton* tab) {
  const EDITOR_ITEM* item = tab ? tab->getEditorItem() : nullptr;
  // The history tab has no record and never leads to the shop.
  if (!item) return true;
  const DefaultPackage* preset = defaultPackageAt(item->m_folder_path);
  return !preset || isDownloaded(*preset);
}

void ItemMenus::selectedTopBodyMenu(int id) {
  int index = -1;
  ZuImageButton* tab = markSelectedTab(id, index);
  if (tab) {
    m_body_tab_index = index;
    m_body_tab_key = tabKey(tab);
  }
  if (!tab || !tab->getEditorItem() || !m_content) return;
  const EDITOR_ITEM* item = tab->getEditorItem();
  // Runs before the download check, so the stickers of the earlier tab are gone in either case.
  m_content->removeAllChildren();

  if (const DefaultPackage* preset = defaultPackageAt(item->m_folder_path);
      preset && !isDownloaded(*preset)) {
    // Not downloaded yet: the shop opens at that package instead.
    m_body_tab_index = -1;
    // Forgets this tab, so that the next body menu does not look for a package that could not be
    // shown.
    m_body_tab_key.clear();
    const std::string archive = preset->archive;
    // `tab` and `item` point into what this call frees, so nothing after it may read them; the
    // archive name was copied beforehand.
    m_owner.choiceBottomMenu(BottomMenu::kNone);  // frees the tabs and their records
    kv::Director::getInstance()->pushScene(ShopListScene::scene(archive));
    return;
  }

  kv::RefPtr<kv::Layout> row;
  for (size_t i = 0; i < item->m_item_paths.size(); ++i)
    addGridButton(static_cast<int>(i), item->m_icon_paths[i], item->m_item_paths[i],
                  ZuImageButton::kTypeBodyItem, &item->m_face_counts[i], row);
  finishGrid(item->m_item_paths.size());
  // Must follow finishGrid, which sizes the grid and jumps to its top: the y read here is the
  // range for this grid.
  setScrollRange(static_cast<int>(m_content->getInnerContainerPosition().y));
}

// ---------------------------------------------------------------- decoration menu

void ItemMenus::showSubMenuDeco() {
  clearTabs();
  const std::string root = packageRoot();
  // The tabs are made first, with empty records, and the stickers are gathered into the same
  // records afterwards. This works because a grid is filled only when its tab is chosen, at the
  // end of this method.
  EDITOR_ITEM* records[std::size(kDecoCategories)] = {};
  for (size_t i = 0; i < std::size(kDecoCategories); ++i) {
    auto item = std::make_unique<EDITOR_ITEM>();
    item->m_category = std::to_string(kDecoCategories[i]);
    records[i] = item.get();
    m_editor_items.push_back(std::move(item));
    addDecoIcon(root + "/admin/decomenu/" + std::to_string(kDecoCategories[i]), kDecoCategories[i],
                records[i]);
  }
  addHistoryTab(ZuImageButton::kTypeDecoHistoryTab);
  addShopTab();
  finishTabStrip();

  // The most recently listed author and package first; the built-in set after all of them.
  std::vector<std::string> authors;
  ZuUtil::searchSubFolder(authors, root);
  for (auto author = authors.rbegin(); author != authors.rend(); ++author) {
    std::vector<std::string> packages;
    ZuUtil::searchSubFolder(packages, *author);
    for (auto package = packages.rbegin(); package != packages.rend(); ++package)
      gatherDecoStickers(*package + "/deco", records);
  }
  gatherDecoStickers(root + "/tessun/_deco/deco", records);

  // Without a tab strip in the layout there are no tabs to choose from.
  if (m_top_menu_buttons.empty()) return;
  // An index is enough here, unlike in the body menu, because these tabs are made in a fixed
  // order: 0 to 3 are the categories and 4 is the history. Index 2, for example, is category 6.
  const bool remembered =
      m_deco_tab_index >= 0 && m_deco_tab_index < static_cast<int>(m_top_menu_buttons.size());
  selectedTopDecoMenu(m_top_menu_buttons[remembered ? m_deco_tab_index : 0]->getID());
}

void ItemMenus::addDecoIcon(const std::string& iconPath, int, EDITOR_ITEM* item) {
  // The shared z-order 0 puts the category tabs between the history tab and the shop tab.
  addImageTab(ZuImageButton::kTypeDecoTab, iconPath, item, 0,
              "tab_" + (item ? item->m_category : std::string("deco")));
}

void ItemMenus::selectedTopDecoMenu(int id) {
  int index = -1;
  ZuImageButton* tab = markSelectedTab(id, index);
  if (tab) m_deco_tab_index = index;
  if (!tab || !tab->getEditorItem() || !m_content) return;
  const EDITOR_ITEM* item = tab->getEditorItem();
  m_content->removeAllChildren();
  kv::RefPtr<kv::Layout> row;
  for (size_t i = 0; i < item->m_item_paths.size(); ++i)
    addGridButton(static_cast<int>(i), item->m_icon_paths[i], item->m_item_paths[i],
                  ZuImageButton::kTypeDecoItem, nullptr, row);
  finishGrid(item->m_item_paths.size());
  setScrollRange(static_cast<int>(m_content->getInnerContainerPosition().y));
}

// ---------------------------------------------------------------- the grid

void ItemMenus::addGridButton(int index, const std::string& iconPath, const std::string& itemPath,
                              int imageType, const int* faceCount, kv::RefPtr<kv::Layout>& row) {
  // Callers must count up from 0 without gaps and pass the same `row` each time: index 0 creates
  // the first row, 4 the second, and 5 is the second sticker of that row. m_content must not be
  // null.
  const bool firstInRow = index % kGridColumns == 0;
  if (firstInRow) {
    row = kv::Layout::create();
    row->setContentSize(kGridRowSize);
    row->setLayoutType(kv::LayoutType::Horizontal);
  }
  kv::RefPtr<ZuImageButton> button = ZuImageButton::create();
  button->loadImageLocal("", iconPath, kGridIconSize, false, true, imageType, "png", true);
  button->setSelectedItem(itemPath);
  button->setTapAction([this](ZuImageButton& sticker) { placeSticker(sticker); });
  // Null for decorations, which leaves the button's own face count as it is. The pointer is read
  // only during this call.
  if (faceCount) button->setFaceCount(*faceCount);
  button->setName("item_" + std::to_string(index));
  kv::LinearLayoutParameter place;
  place.margin.left = kGridGap;
  place.gravity = kv::LinearGravity::CenterVertical;
  button->setLayoutParameter(place);
  row->addChild(button.get());
  // The row joins the grid with its first sticker; the following three are added to a row already
  // in place.
  if (firstInRow) m_content->addChild(row.get());
}

void ItemMenus::finishGrid(size_t count) {
  // Rounds up to whole rows: 9 stickers give (9 + 3) / 4 = 3 rows and a height of 510, and none
  // give 0 rows.
  const size_t rows = (count + kGridColumns - 1) / kGridColumns;
  m_content->setInnerContainerSize(kv::Size(kGridWidth, rows * kGridRowSize.height));
  m_content->requestDoLayout();
  m_content->jumpToTop();
}

// ---------------------------------------------------------------- the history tabs

void ItemMenus::historyBodyMenu(int id) {
  int index = -1;
  if (ZuImageButton* tab = markSelectedTab(id, index)) {
    m_body_tab_index = index;
    m_body_tab_key = tabKey(tab);
  }
  if (!m_content) return;
  m_content->removeAllChildren();
  kv::RefPtr<kv::Layout> row;
  const RecentItems::Bodies& history = m_recent.bodies();
  for (size_t i = 0; i < history.size(); ++i) {
    // The button is filled from this entry alone; the package folders are not read again.
    const HISTORY_BODY_ITEM& item = *history[i];
    addGridButton(static_cast<int>(i), item.icon_path, item.folder_path,
                  ZuImageButton::kTypeBodyItem, &item.face_count, row);
  }
  finishGrid(history.size());
}

void ItemMenus::historyDecoMenu(int id) {
  int index = -1;
  // The history tab's index is remembered like that of a category tab.
  if (markSelectedTab(id, index)) m_deco_tab_index = index;
  if (!m_content) return;
  m_content->removeAllChildren();
  kv::RefPtr<kv::Layout> row;
  const RecentItems::Decos& history = m_recent.decos();
  for (size_t i = 0; i < history.size(); ++i) {
    const HISTORY_DECO_ITEM& item = *history[i];
    addGridButton(static_cast<int>(i), item.icon_path, item.folder_path,
                  ZuImageButton::kTypeDecoItem, nullptr, row);
  }
  finishGrid(history.size());
}

// ---------------------------------------------------------------- placing a sticker

// The editor closes the menu and places the sticker; one that placed nothing is not remembered.
void ItemMenus::placeSticker(const ZuImageButton& button) {
  const std::string path = button.getSelectedItem();
  const int faces = button.getFaceCount();
  if (button.getImageType() == ZuImageButton::kTypeBodyItem) {
    // Stickers from the history grid pass through here too, so placing one hands it to the owner's
    // history again.
    if (m_owner.attachItemBodyCanvas(path, faces))
      m_owner.addHistoryBody(historyRecord<HISTORY_BODY_ITEM>(button));
  } else if (m_owner.attachItemDecoCanvas(path, faces)) {
    m_owner.addHistoryDeco(historyRecord<HISTORY_DECO_ITEM>(button));
  }
}

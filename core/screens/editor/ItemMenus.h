// ItemMenus: the editor's body and decoration menus in "panel_top_menu": the tab strip
// "sv_sub_menu", built from the installed package tree each time a menu opens, and the sticker
// grid "sv_content" of the chosen tab with its scroll indicator. The history tabs show the
// recent items in the same grid. A sticker tap hands the sticker to the owner (the editor), which
// closes the menu and places it, and records it in the history when something was placed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/canvas/EditorItem.h"
#include "core/screens/editor/EditorLayout.h"
#include "core/screens/editor/HistoryItem.h"
#include "engine/base/Ref.h"
#include "engine/ui/Widget.h"

namespace kv {
class Layout;
class ScrollView;
class Slider;
}  // namespace kv

class RecentItems;
class ZuImageButton;

class ItemMenus {
 public:
  // What the menus need of the editor: the shop button's touches, closing the menu, placing a
  // sticker and remembering it.
  class Owner {
   public:
    virtual void onClickGoShop(kv::Widget* sender, kv::TouchEventType type) = 0;
    // A bottom-menu choice (BottomMenu::Choice); kNone closes the open menu.
    virtual void choiceBottomMenu(int type) = 0;
    // Close the menu and place the sticker; false when nothing of it could be placed.
    virtual bool attachItemBodyCanvas(const std::string& path, int faceCount) = 0;
    virtual bool attachItemDecoCanvas(const std::string& path, int faceCount) = 0;
    virtual void addHistoryBody(std::unique_ptr<HISTORY_BODY_ITEM> item) = 0;
    virtual void addHistoryDeco(std::unique_ptr<HISTORY_DECO_ITEM> item) = 0;

   protected:
    ~Owner() = default;
  };

  // The history tabs show `recent`; both outlive the menus' widgets.
  ItemMenus(Owner& owner, const RecentItems& recent) : m_owner(owner), m_recent(recent) {}

  // The root of the installed package tree, without a trailing "/".
  static std::string packageRoot();

  // Looks the panel, the strip, the grid and the indicator up in `layout`; the grid's scrolling
  // moves the indicator.
  void build(const EditorLayout& layout);
  // The grid keeps its top under the tab strip and its bottom over the bottom menu; the
  // indicator stands upright along the grid's right edge.
  void fitToScreen(int heightSurplus);
  void show(bool open);
  bool isShown() const;
  // No tab chosen yet, in either menu.
  void resetChoices();

  void clearTabs();
  void showSubMenuBody();
  void showSubMenuDeco();
  void selectedTopBodyMenu(int id);
  void selectedTopDecoMenu(int id);
  void historyBodyMenu(int id);
  void historyDecoMenu(int id);
  // A decoration category tab; the category number is not used.
  void addDecoIcon(const std::string& iconPath, int category, EDITOR_ITEM* item);

  void setScrollRange(int range);
  int getScrollRange() const { return m_scroll_range; }
  void onScroll(kv::ScrollView* sender);

  const std::vector<ZuImageButton*>& getTopMenuButtons() const { return m_top_menu_buttons; }
  int getBodyTabIndex() const { return m_body_tab_index; }
  int getDecoTabIndex() const { return m_deco_tab_index; }
  // The widgets are gone (the exit sequence removed them).
  void forget();

 private:
  // A package or category tab; `name` lets scripts find it.
  ZuImageButton* addImageTab(int imageType, const std::string& iconPath, EDITOR_ITEM* item,
                             int zOrder, const std::string& name);
  void addHistoryTab(int imageType);
  void addShopTab();
  void finishTabStrip();
  // Colours the tab `id` pressed and the others normal; its index goes to `index`.
  ZuImageButton* markSelectedTab(int id, int& index);
  // What a tap on a tab of `imageType` does.
  void tapTab(int imageType, int id);
  // A sticker of the grid tapped: placed by the editor, then remembered.
  void placeSticker(const ZuImageButton& button);
  // The body tab is remembered by its package folder (the history tab by kHistoryTabKey).
  static constexpr const char* kHistoryTabKey = "history";
  static std::string tabKey(const ZuImageButton* tab);
  static bool canOpenWithoutShop(const ZuImageButton* tab);
  void addGridButton(int index, const std::string& iconPath, const std::string& itemPath,
                     int imageType, const int* faceCount, kv::RefPtr<kv::Layout>& row);
  void finishGrid(size_t count);

  Owner& m_owner;
  const RecentItems& m_recent;
  EditorLayout m_layout;
  kv::Widget* m_top_menu_panel = nullptr;
  kv::ScrollView* m_tab_strip = nullptr;
  kv::ScrollView* m_content = nullptr;
  kv::Slider* m_scrollbar = nullptr;
  int m_scroll_range = 0;
  std::vector<std::string> m_author_folders;
  std::vector<std::string> m_package_folders;
  std::vector<ZuImageButton*> m_top_menu_buttons;
  // The records of the tabs now in the strip; they live as long as their tab buttons.
  std::vector<std::unique_ptr<EDITOR_ITEM>> m_editor_items;
  int m_body_tab_index = -1;
  std::string m_body_tab_key;  // the package of the last chosen body tab; "" for none
  int m_deco_tab_index = -1;
};

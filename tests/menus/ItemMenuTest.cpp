// The body and decoration menus through real touches: tabs from the package tree (authors,
// packages, sticker icons and their face counts), tab order on screen, the initial tab, the
// default packages that still need a download, and placing a sticker on the canvas.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/screens/shop/ShopListScene.h"
#include "engine/ui/Slider.h"
#include "menus/MenusTestSupport.h"

namespace kvtest {
namespace {

class ItemMenuTest : public MenusTest {
 protected:
  // The body packages of the tree in listing order (authors, then their packages).
  std::vector<std::string> bodyPackagesInListingOrder() {
    std::vector<std::string> out;
    for (const std::string& author : listing(packageRoot(), true)) {
      const std::string name = fs::path(author).filename().string();
      if (name.find("admin") != std::string::npos || name.find("_deco") != std::string::npos)
        continue;
      for (const std::string& package : listing(author, true))
        if (fs::exists(package + "/icon")) out.push_back(package);
    }
    return out;
  }
};

TEST_F(ItemMenuTest, BodyTabsFollowThePackageTreeInListingOrder) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_body\n");
  const std::vector<std::string> packages = bodyPackagesInListingOrder();
  ASSERT_GE(packages.size(), 6u);
  const std::vector<ZuImageButton*>& tabs = EditSceneProbe(editor).getTopMenuButtons();
  ASSERT_EQ(tabs.size(), packages.size() + 1);  // and the history tab, last in the list
  for (size_t i = 0; i < packages.size(); ++i) {
    SCOPED_TRACE(packages[i]);
    const EDITOR_ITEM* item = tabs[i]->getEditorItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_folder_path, packages[i]);
    EXPECT_EQ(item->m_icon_path, packages[i] + "/icon");
    EXPECT_EQ(tabs[i]->getImageType(), ZuImageButton::kTypeBodyTab);
    EXPECT_EQ(item->m_item_paths.size(), item->m_icon_paths.size());
    EXPECT_EQ(item->m_item_paths.size(), item->m_face_counts.size());
    // Every sticker folder with an icon, in listing order, and nothing else.
    std::vector<std::string> expected;
    for (const std::string& sticker : listing(packages[i], true))
      for (const char* icon : {"icon", "icon_2", "icon_1", "icon_3", "icon_4"})
        if (fs::exists(sticker + "/" + icon)) {
          expected.push_back(sticker);
          break;
        }
    EXPECT_EQ(item->m_item_paths, expected);
  }
  EXPECT_EQ(tabs.back()->getImageType(), ZuImageButton::kTypeBodyHistoryTab);
  EXPECT_EQ(tabs.back()->getEditorItem(), nullptr);
  // On screen: the history tab first, "+" last, a tab 90 points wide each.
  const std::vector<std::string> names = tabNamesOnScreen();
  EXPECT_EQ(names.front(), "tab_history");
  EXPECT_EQ(names.back(), "tab_shop");
  EXPECT_EQ(strip()->getInnerContainerSize().width, 90.0f * (packages.size() + 2));
  EXPECT_EQ(strip()->getInnerContainerSize().height, 71.0f);
  EXPECT_EQ(editor->getBottomMenu(), 1);
  EXPECT_FALSE(canvas()->isTouchEnable());
}

TEST_F(ItemMenuTest, StickerIconsDecideTheFaceCount) {
  START_EDITOR();
  struct Sticker {
    const char* folder;
    std::vector<const char*> icons;
    int faces;  // 0: not a sticker
    const char* shownIcon;
  };
  const std::vector<Sticker> stickers = {
      {"a", {"icon", "icon_2"}, 1, "icon"},
      {"b", {"icon_1", "icon_2"}, 2, "icon_2"},  // icon_2 is tested before icon_1
      {"c", {"icon_3"}, 3, "icon_3"},
      {"d", {"icon_4"}, 4, "icon_4"},
      {"e", {"icon_1"}, 1, "icon_1"},
      {"f", {"icon_5", "0_1_1"}, 0, ""},  // no icon of the five
  };
  for (const Sticker& s : stickers) {
    fs::create_directories(packageRoot() / "zed/faces" / s.folder);
    for (const char* icon : s.icons)
      picture(fs::path("zed/faces") / s.folder / icon);
  }
  picture("zed/faces/icon", 128, 100);
  picture("zed/noicon/00/icon");              // a package without "icon": no tab
  picture("myadmin2/pk/icon", 128, 100);      // authors holding "admin" are not listed
  picture("zed/summer_deco/icon", 128, 100);  // nor packages holding "_deco"
  picture("Admin/pk/icon", 128, 100);         // the test is case-sensitive

  run("tap btn_body\n");
  std::vector<std::string> folders;
  for (ZuImageButton* t : EditSceneProbe(editor).getTopMenuButtons())
    if (t->getEditorItem()) folders.push_back(t->getEditorItem()->m_folder_path);
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{(packageRoot() / "Admin/pk").string(),
                                               (packageRoot() / "zed/faces").string()}));

  const EDITOR_ITEM* item = record("tab_faces");
  ASSERT_NE(item, nullptr);
  for (const Sticker& s : stickers) {
    SCOPED_TRACE(s.folder);
    const std::string folder = (packageRoot() / "zed/faces" / s.folder).string();
    auto at = std::find(item->m_item_paths.begin(), item->m_item_paths.end(), folder);
    if (s.faces == 0) {
      EXPECT_EQ(at, item->m_item_paths.end());
      continue;
    }
    ASSERT_NE(at, item->m_item_paths.end());
    const size_t i = static_cast<size_t>(at - item->m_item_paths.begin());
    EXPECT_EQ(item->m_face_counts[i], s.faces);
    EXPECT_EQ(item->m_icon_paths[i], folder + "/" + s.shownIcon);
  }
}

TEST_F(ItemMenuTest, TabsOnScreenAreNewestPackageFirst) {
  START_EDITOR();
  const auto now = fs::file_time_type::clock::now();
  const std::vector<std::pair<std::string, int>> ages = {{"old", 300}, {"new", 10}, {"mid", 100}};
  for (const auto& [name, age] : ages) {
    picture("zed/" + name + "/00/icon");
    picture("zed/" + name + "/icon", 128, 100);
    fs::last_write_time(packageRoot() / "zed" / name / "icon", now - std::chrono::seconds(age));
  }
  run("tap btn_body\n");
  EXPECT_EQ(tabNamesOnScreen(),
            (std::vector<std::string>{"tab_history", "tab_new", "tab_mid", "tab_old", "tab_shop"}));
  // The menu opens on the first package in listing order, wherever it sits on screen.
  const std::string first = fs::path(bodyPackagesInListingOrder().front()).filename().string();
  EXPECT_EQ(EditSceneProbe(editor).getBodyTabIndex(), 0);
  EXPECT_EQ(gridItems(), std::vector<std::string>{(packageRoot() / "zed" / first / "00").string()});
  EXPECT_EQ(tab("tab_" + first)->getBGTop()->getBackGroundColor(), (kv::Color3B{255, 255, 255}));
}

TEST_F(ItemMenuTest, WithoutPackagesOnlyHistoryAndShopTabs) {
  START_EDITOR();
  run("tap btn_body\n");
  EXPECT_EQ(tabNamesOnScreen(), (std::vector<std::string>{"tab_history", "tab_shop"}));
  EXPECT_EQ(EditSceneProbe(editor).getBodyTabIndex(), -1);
  EXPECT_TRUE(gridButtons().empty());
  tapTab("tab_shop");
  EXPECT_EQ(editor->getBottomMenu(), 4);
  EXPECT_FALSE(shown("panel_top_menu"));
  // The "+" tab opens the shop list over the editor.
  run("wait 0.1\n");
  EXPECT_NE(ShopListScene::mImp, nullptr);
  EXPECT_EQ(kv::Director::getInstance()->getSceneCount(), 2u);
}

TEST_F(ItemMenuTest, DefaultPackagesWithoutStickersAreSkippedAndOpenTheShop) {
  START_EDITOR();
  installDefaultPackage();
  ASSERT_FALSE(fs::exists(packageRoot() / "pranz/churining/00"));
  run("tap btn_body\n");
  const int chosen = EditSceneProbe(editor).getBodyTabIndex();
  ASSERT_GE(chosen, 0);
  const std::string folder =
      EditSceneProbe(editor).getTopMenuButtons()[chosen]->getEditorItem()->m_folder_path;
  EXPECT_NE(folder, (packageRoot() / "pranz/churining").string());
  EXPECT_NE(folder, (packageRoot() / "tovel/sexygirl0").string());
  ASSERT_NE(tab("tab_churining"), nullptr);

  tapTab("tab_churining");
  EXPECT_EQ(ShopListScene::m_ad_type, "20130129_pranz_churining.zip");
  EXPECT_EQ(editor->getBottomMenu(), 0);
  EXPECT_EQ(EditSceneProbe(editor).getBodyTabIndex(), -1);
  EXPECT_TRUE(EditSceneProbe(editor).getTopMenuButtons().empty());
  // The shop list opens over the editor to offer that package; back to the editor after it.
  run("wait 0.1\n");
  ASSERT_NE(ShopListScene::mImp, nullptr);
  kv::Director::getInstance()->popScene();
  run("wait 0.2\n");
  EXPECT_TRUE(canvas()->isTouchEnable());

  // Once downloaded it is an ordinary package.
  picture("pranz/churining/00/icon_2");
  run("tap btn_body\nwait 0.2\n");
  tapTab("tab_churining");
  EXPECT_EQ(gridItems(), std::vector<std::string>{(packageRoot() / "pranz/churining/00").string()});
  EXPECT_EQ(editor->getBottomMenu(), 1);
}

TEST_F(ItemMenuTest, ChosenTabIsRememberedAcrossOpenings) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_body\n");
  tapTab("tab_animal");
  const int animal = EditSceneProbe(editor).getBodyTabIndex();
  ASSERT_EQ(record("tab_animal")->m_folder_path, (packageRoot() / "tovel/animal").string());
  run("back\ntap btn_body\n");
  EXPECT_EQ(EditSceneProbe(editor).getBodyTabIndex(), animal);
  EXPECT_EQ(gridItems(), record("tab_animal")->m_item_paths);
  // Four to a row, 170 points a row; the indicator at the top.
  const size_t n = record("tab_animal")->m_item_paths.size();
  EXPECT_EQ(grid()->getChildrenCount(), (n + 3) / 4);
  EXPECT_EQ(EditSceneProbe(editor).getScrollRange(),
            static_cast<int>(grid()->getInnerContainerPosition().y));
}

TEST_F(ItemMenuTest, BodyStickerTapPlacesTheBodyWithItsFaces) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_body\n");
  tapTab("tab_animal");
  run("wait 0.2\n");
  const EDITOR_ITEM* item = record("tab_animal");
  ASSERT_NE(item, nullptr);
  const auto two = std::find(item->m_face_counts.begin(), item->m_face_counts.end(), 2);
  ASSERT_NE(two, item->m_face_counts.end());
  const size_t index = static_cast<size_t>(two - item->m_face_counts.begin());
  const std::string folder = item->m_item_paths[index];
  const std::string icon = item->m_icon_paths[index];

  run("tap item_" + std::to_string(index) + "\n");
  EXPECT_EQ(editor->getBottomMenu(), 0);
  EXPECT_FALSE(shown("panel_top_menu"));
  EXPECT_TRUE(canvas()->isTouchEnable());
  EXPECT_EQ(faces().size(), 2u);
  EXPECT_EQ(canvas()->getFaceCount(), 2);
  ASSERT_EQ(EditSceneProbe(editor).getHistoryBody().size(), 1u);
  EXPECT_EQ(EditSceneProbe(editor).getHistoryBody().front()->folder_path, folder);
  EXPECT_EQ(EditSceneProbe(editor).getHistoryBody().front()->icon_path, icon);
  EXPECT_EQ(EditSceneProbe(editor).getHistoryBody().front()->face_count, 2);
}

TEST_F(ItemMenuTest, DecorationTabsGatherEveryPackageNewestListedFirst) {
  START_EDITOR();
  picture("admin/decomenu/3", 128, 100);
  // Two authors with a package each, and the built-in set.
  for (const char* author : {"ann", "bob"}) {
    const fs::path deco = fs::path(author) / "pk/deco";
    picture(deco / "icon_hat_3");
    picture(deco / "icon_7");               // two parts: category 7
    picture(deco / "icon");                 // no category
    picture(deco / "icon_x_4");             // 4 is no category
    picture(deco / "hat_3_10_10", 40, 40);  // a part, not a sticker
  }
  picture("tessun/_deco/deco/icon_star_3");
  run("tap btn_deco\n");
  EXPECT_EQ(tabNamesOnScreen(), (std::vector<std::string>{"tab_history", "tab_3", "tab_5", "tab_6",
                                                          "tab_7", "tab_shop"}));
  std::vector<std::string> authors;
  for (const std::string& a : listing(packageRoot(), true)) {
    const std::string name = fs::path(a).filename().string();
    if (name == "ann" || name == "bob") authors.push_back(a);
  }
  ASSERT_EQ(authors.size(), 2u);
  const std::vector<std::string> hats = {
      authors[1] + "/pk/deco/icon_hat_3", authors[0] + "/pk/deco/icon_hat_3",
      (packageRoot() / "tessun/_deco/deco/icon_star_3").string()};
  EXPECT_EQ(record("tab_3")->m_item_paths, hats);
  EXPECT_EQ(record("tab_3")->m_icon_paths, hats);
  EXPECT_EQ(
      record("tab_7")->m_item_paths,
      (std::vector<std::string>{authors[1] + "/pk/deco/icon_7", authors[0] + "/pk/deco/icon_7"}));
  EXPECT_TRUE(record("tab_5")->m_item_paths.empty());
  EXPECT_TRUE(record("tab_6")->m_item_paths.empty());
  // Category 3 is shown first.
  EXPECT_EQ(EditSceneProbe(editor).getDecoTabIndex(), 0);
  EXPECT_EQ(gridItems(), hats);
}

TEST_F(ItemMenuTest, DecorationTapAddsTheStickerAndRemembersIt) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_deco\ntap tab_6\nwait 0.2\n");
  const EDITOR_ITEM* item = record("tab_6");
  ASSERT_NE(item, nullptr);
  // A still sticker (animated ones have tests of their own).
  size_t index = 0;
  while (index < item->m_item_paths.size() && isGif(item->m_item_paths[index]))
    ++index;
  ASSERT_LT(index, item->m_item_paths.size());
  const std::string sticker = item->m_item_paths[index];
  const size_t before = canvas()->getItems().size();
  run("tap item_" + std::to_string(index) + "\n");
  EXPECT_EQ(editor->getBottomMenu(), 0);
  EXPECT_GT(canvas()->getItems().size(), before);
  EXPECT_EQ(decoHistory(), std::vector<std::string>{sticker});
  EXPECT_EQ(EditSceneProbe(editor).getHistoryDeco().front()->face_count, 0);
  // The menu opens again on the category chosen last.
  run("wait 1.1\ntap btn_deco\n");
  EXPECT_EQ(gridItems(), record("tab_6")->m_item_paths);
}

// Animated tiles are laid out and touched at the size they are shown at, like the still ones,
// and a picture that shows logs no failure.
TEST_F(ItemMenuTest, AnimatedTilesTakeTheSizeTheyAreShownAt) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_deco\n");
  kv::LogCapture log;
  run("tap tab_6\nwait 0.2\n");
  const std::vector<ZuImageButton*> tiles = gridButtons();
  ASSERT_GE(tiles.size(), 2u);
  ASSERT_TRUE(isGif(tiles[0]->getSelectedItem()));
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(line.find("cannot"), std::string::npos) << line;
    EXPECT_EQ(line.find("fail"), std::string::npos) << line;
  }
  std::vector<kv::Rect> boxes;
  for (ZuImageButton* tile : tiles) {
    SCOPED_TRACE(tile->getSelectedItem());
    ASSERT_TRUE(tile->isInView());
    const kv::Rect box = worldBox(tile->getName());
    EXPECT_NEAR(std::max(box.size.width, box.size.height), 150, 0.5);
    if (isGif(tile->getSelectedItem())) {
      ASSERT_NE(tile->getGifSprite(), nullptr);
    }
    boxes.push_back(box);
  }
  // Neighbours in a row do not overlap.
  for (size_t i = 1; i < boxes.size(); ++i)
    if (i % 4 != 0) {
      EXPECT_LE(boxes[i - 1].maxX(), boxes[i].minX() + 0.5f) << i;
    }
  // A touch near the corner of an animated tile reaches it.
  const kv::Rect first = boxes[0];
  tapWorld({first.minX() + 8, first.maxY() - 8});
  EXPECT_EQ(editor->getBottomMenu(), 0);
}

// An install reorders the package listing; the menu reopens on the package chosen before,
// never on whatever now stands at its old index, and opening a menu never opens the shop.
TEST_F(ItemMenuTest, ChosenTabIsRememberedByItsPackageAcrossAnInstall) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_body\n");
  tapTab("tab_animal");
  const std::string animal = record("tab_animal")->m_folder_path;
  const int before = EditSceneProbe(editor).getBodyTabIndex();
  run("back\n");
  // New packages until the listing puts the chosen one at another index (the file system
  // decides the listing order; this happens with the first or second install as a rule).
  int installed = 0;
  auto indexOf = [&](const std::vector<std::string>& list) {
    return static_cast<int>(std::find(list.begin(), list.end(), animal) - list.begin());
  };
  const int listedBefore = indexOf(bodyPackagesInListingOrder());
  while (indexOf(bodyPackagesInListingOrder()) == listedBefore && installed < 16) {
    const std::string author = "new" + std::to_string(installed++);
    picture(fs::path(author) / "pk/icon");
    picture(fs::path(author) / "pk/00/icon");
  }
  ASSERT_NE(indexOf(bodyPackagesInListingOrder()), listedBefore);
  run("wait 1.1\ntap btn_body\n");
  EXPECT_EQ(editor->getBottomMenu(), 1);
  ASSERT_GE(EditSceneProbe(editor).getBodyTabIndex(), 0);
  EXPECT_NE(EditSceneProbe(editor).getBodyTabIndex(), before);
  EXPECT_EQ(EditSceneProbe(editor)
                .getTopMenuButtons()[EditSceneProbe(editor).getBodyTabIndex()]
                ->getEditorItem()
                ->m_folder_path,
            animal);
  EXPECT_EQ(gridItems(), record("tab_animal")->m_item_paths);
  EXPECT_EQ(director->getSceneCount(), 1u);
}

TEST_F(ItemMenuTest, AChosenDefaultPackageThatLostItsStickersDoesNotOpenTheShop) {
  START_EDITOR();
  installDefaultPackage();
  picture("pranz/churining/00/icon");
  run("tap btn_body\n");
  tapTab("tab_churining");
  ASSERT_EQ(gridItems().size(), 1u);
  run("back\n");
  fs::remove_all(packageRoot() / "pranz/churining/00");
  run("wait 1.1\ntap btn_body\nwait 0.2\n");
  EXPECT_EQ(director->getSceneCount(), 1u);
  EXPECT_EQ(ShopListScene::mImp, nullptr);
  EXPECT_EQ(editor->getBottomMenu(), 1);
  EXPECT_TRUE(shown("sv_content"));
  ASSERT_GE(EditSceneProbe(editor).getBodyTabIndex(), 0);
  const std::string folder = EditSceneProbe(editor)
                                 .getTopMenuButtons()[EditSceneProbe(editor).getBodyTabIndex()]
                                 ->getEditorItem()
                                 ->m_folder_path;
  EXPECT_NE(folder, (packageRoot() / "pranz/churining").string());
  EXPECT_FALSE(canvas()->isTouchEnable());
}

// Whatever screen the editor pushed, coming back leaves the item menu closed (or open and
// shown) with the canvas taking touches exactly when nothing covers it.
TEST_F(ItemMenuTest, ComingBackFromAPushedScreenLeavesTheEditorConsistent) {
  struct Case {
    std::string name, script;
    bool menuOpen;
  };
  const std::vector<Case> cases = {
      {"shop button", "tap btn_shop\n", false},
      {"+ tab", "tap btn_body\n@tab_shop", false},
      {"default package tab", "tap btn_body\n@tab_churining", false},
      {"ad banner with the menu open", "tap btn_deco\n@ad", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    START_EDITOR();
    installDefaultPackage();
    std::string script = c.script;
    const size_t at = script.find('@');
    run(script.substr(0, at));
    if (at != std::string::npos) {
      const std::string step = script.substr(at + 1);
      if (step == "ad")
        editor->adPopUpGoSticker("2024_pranz_wedding.zip");  // what a banner tap asks for
      else
        tapTab(step);
    }
    run("wait 0.2\n");
    ASSERT_EQ(director->getSceneCount(), 2u);
    director->popScene();
    run("wait 0.3\n");
    EXPECT_EQ(editor->getBottomMenu() == 1 || editor->getBottomMenu() == 2, c.menuOpen);
    EXPECT_EQ(shown("panel_top_menu"), c.menuOpen);
    EXPECT_EQ(canvas()->isTouchEnable(), !c.menuOpen);
    // The bottom menu works again at once.
    run("wait 1.1\ntap btn_body\n");
    EXPECT_EQ(shown("panel_top_menu"), !(c.menuOpen && editor->getBottomMenu() == 0));
  }
}

// A package or category tab sets the indicator's range from the grid it filled: dragging a
// tall grid moves the indicator in proportion, and the next tab puts it back at the top.
TEST_F(ItemMenuTest, PackageAndCategoryTabsSetTheScrollRange) {
  struct Case {
    std::string menu, tab, other;
    std::string sticker;  // the icon of sticker %d, relative to the package root
  };
  const std::vector<Case> cases = {
      {"btn_body", "tab_tall", "tab_short", "ann/tall/%02d/icon"},
      {"btn_deco", "tab_5", "tab_3", "ann/tall/deco/icon_s%02d_5"},
  };
  constexpr int kStickers = 24;  // six rows of 170 points: taller than the grid's view
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu);
    START_EDITOR();
    picture("ann/tall/icon");
    picture("bob/short/icon");
    picture("bob/short/00/icon");
    picture("admin/decomenu/3");
    picture("admin/decomenu/5");
    for (int i = 0; i < kStickers; ++i) {
      char name[64];
      std::snprintf(name, sizeof name, c.sticker.c_str(), i);
      picture(name);
    }
    run("tap " + c.menu + "\n");
    tapTab(c.other);
    tapTab(c.tab);
    ASSERT_EQ(gridButtons().size(), static_cast<size_t>(kStickers));
    const float view = grid()->getContentSize().height;
    const int range = static_cast<int>(view - 6 * 170);
    ASSERT_LT(range, 0);
    EXPECT_EQ(EditSceneProbe(editor).getScrollRange(), range);
    auto* indicator = static_cast<kv::Slider*>(find("scrollbar"));
    EXPECT_EQ(indicator->getPercent(), 100);

    // A finger drags the grid up by about half its range.
    const kv::Rect box = worldBox("sv_content");
    const kv::Vec2 from(box.midX(), box.midY() - 100);
    down(from);
    for (int i = 1; i <= 10; ++i) {
      const kv::Vec2 step = frame({from.x, from.y + (-range / 2.0f + 10) * i / 10});
      director->handleTouchesMove({0}, {step});
      director->mainLoop();
    }
    up({from.x, from.y - range / 2.0f + 10});
    const float y = grid()->getInnerContainerPosition().y;
    EXPECT_EQ(indicator->getPercent(), static_cast<int>(std::fabs(y / range * 100)));
    EXPECT_GT(indicator->getPercent(), 20);
    EXPECT_LT(indicator->getPercent(), 80);

    // Another tab fills the grid again from its top (a tab takes one tap per whole second of
    // the clock, so the wait passes two second marks).
    run("wait 3\n");
    tapTab(c.other);
    EXPECT_EQ(indicator->getPercent(), 100);
    run("wait 0.5\n");
    EXPECT_EQ(indicator->getPercent(), 100);
  }
}

}  // namespace
}  // namespace kvtest

// The shop list against a real content server: rows per tab from the catalogue, the banner
// strip's rotation, opening a package by row and by code, the installed label, and leaving.
#include "shop/ShopTestSupport.h"

#include "core/canvas/ZuImageButton.h"

namespace shoptest {
namespace {

std::vector<std::string> codes(const std::vector<ShopListScene::Record>& list) {
  std::vector<std::string> out;
  for (const auto& record : list)
    out.push_back(record->code);
  return out;
}

TEST_F(ShopTest, ListFillsFromTheCataloguePerTab) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  openShop();
  if (HasFatalFailure()) return;
  ShopListScene* shop = ShopListScene::mImp;
  using V = std::vector<std::string>;
  EXPECT_EQ(codes(shop->getList(0)), (V{"pk_top1.zip", "pk_top2.zip", "pk_dup.zip"}));
  EXPECT_EQ(codes(shop->getList(1)), (V{"pk_new.zip"}));
  EXPECT_EQ(codes(shop->getList(2)), (V{"pk_dup.zip"}));
  EXPECT_EQ(shop->getList(3).size(), 5u);  // the record of category "other" is in no tab
  const STICKER_ITEM& first = *shop->getList(0)[0];
  EXPECT_EQ(first.title, "Title pk_top1.zip");
  EXPECT_EQ(first.subtitle, "Sub pk_top1.zip");
  EXPECT_EQ(first.type, "body");
  EXPECT_EQ(first.flag, "2");
  EXPECT_EQ(first.downloads, 3);
  EXPECT_EQ(first.archive_url, server->baseUrl() + "/sticker309/files/a/pk_top1.zip");

  // Tab 0 shows three rows with title and second line; they fit the view, so the inner
  // container is as high as the view.
  ASSERT_EQ(rows()->getChildrenCount(), 3u);
  EXPECT_EQ(rowTexts(0), (V{"Title pk_top1.zip", "Sub pk_top1.zip"}));
  EXPECT_EQ(rows()->getInnerContainerSize().height, rows()->getContentSize().height);
  EXPECT_EQ(rows()->getInnerContainerSize().width, 640);
  EXPECT_EQ(ShopListScene::mImp->getScrollTop(), 0);
  EXPECT_EQ(static_cast<void*>(rowBar(0)->getUserData()), shop->getList(0)[0].get());

  // The event tab through a real tap on its button; its picture switches to the selected one.
  tapWidget(find("menu_event"));
  EXPECT_EQ(shop->getTab(), 2);
  ASSERT_EQ(rows()->getChildrenCount(), 1u);
  EXPECT_EQ(rowTexts(0), (V{"Title pk_dup.zip", "Sub pk_dup.zip"}));
  auto* eventTab = dynamic_cast<kv::Button*>(find("menu_event"));
  auto* topTab = dynamic_cast<kv::Button*>(find("menu_single"));
  ASSERT_TRUE(eventTab && topTab);
  EXPECT_NE(eventTab->getTextureNormal()->getPath().find("menu_shop_event_push.png"),
            std::string::npos);
  EXPECT_NE(topTab->getTextureNormal()->getPath().find("menu_shop_single_normal.png"),
            std::string::npos);
  // Five rows are taller than the view: 5 x 165 + 32, starting at the top.
  tapWidget(find("menu_deco"));
  ASSERT_EQ(rows()->getChildrenCount(), 5u);
  EXPECT_EQ(rows()->getInnerContainerSize().height, 5 * 165 + 32);
  EXPECT_EQ(ShopListScene::mImp->getScrollTop(),
            static_cast<int>(rows()->getContentSize().height) - (5 * 165 + 32));
  tapWidget(find("menu_single"));
  EXPECT_EQ(rows()->getChildrenCount(), 3u);
}

TEST_F(ShopTest, BannersSlideInOneAfterAnotherEveryThreeSeconds) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  openShop();
  if (HasFatalFailure()) return;
  ShopListScene* shop = ShopListScene::mImp;
  ASSERT_EQ(shop->getBanners().size(), 3u);
  EXPECT_EQ(shop->getBanners()[2].action, "2");
  // The first one shown is the second of the list.
  EXPECT_EQ(shop->getBannerIndex(), 1);
  frames(1.1);
  ZuImageButton* first = shop->getCurrentBanner();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getLink(), "pk_new.zip");
  EXPECT_EQ(first->getPosition(), kv::Vec2(0, 0));

  // After 3 s the next slides in from the right while the shown one slides out to the left.
  const int expected[] = {2, 0, 1};
  for (int index : expected) {
    ZuImageButton* shown = shop->getCurrentBanner();
    const size_t before = shop->getBannerPanel()->getChildrenCount();
    frames(3.0 - 1.1 + 0.05);
    EXPECT_EQ(shop->getBannerIndex(), index);
    EXPECT_EQ(shop->getBannerPanel()->getChildrenCount(), before + 1);
    frames(0.5);
    EXPECT_LT(shown->getPositionX(), 0);
    frames(0.6);
    EXPECT_NE(shop->getCurrentBanner(), shown);
    EXPECT_EQ(shop->getCurrentBanner()->getPosition(), kv::Vec2(0, 0));
    EXPECT_EQ(shop->getCurrentBanner()->getLink(), shop->getBanners()[index].link);
  }
}

TEST_F(ShopTest, BannerOfAPackageOpensItsDetail) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  openShop();
  if (HasFatalFailure()) return;
  frames(1.1);
  ASSERT_EQ(ShopListScene::mImp->getCurrentBanner()->getLink(), "pk_new.zip");
  tapWidget(ShopListScene::mImp->getCurrentBanner());
  ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp != nullptr; }));
  EXPECT_EQ(ShopDetailScene::mImp->getItem()->code, "pk_new.zip");
}

// A banner tapped before the package list has arrived: the code waits and opens once the list is
// there, and the list request goes on. The server holds the list answer until the tap is done,
// so the list cannot have arrived yet, however fast or slow the machine is. Both banner kinds: the
// strip's own (its tap handled by the list) and a shop banner button left to its own tap handling.
TEST_F(ShopTest, ABannerTappedWhileTheListLoadsOpensItsPackageWhenTheListArrives) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  struct Case {
    const char* what;
    std::function<ZuImageButton*(ShopListScene*)> banner;
  };
  kv::RefPtr<ZuImageButton> ownButton;
  const Case cases[] = {
      {"the strip's banner",
       [](ShopListScene* shop) {
         return dynamic_cast<ZuImageButton*>(shop->getBannerPanel()->getChildren().back().get());
       }},
      {"a shop banner button",
       [&ownButton](ShopListScene* shop) {
         ownButton = ZuImageButton::create();
         ownButton->loadImage("", "", 640, false, false, ZuImageButton::kTypeShopBanner,
                              "pk_new.zip", "");
         ownButton->setBannerAction("1");
         // What its creator gives a banner that opens a package.
         ownButton->setTapAction([shop](ZuImageButton& b) { shop->goDetail(b.getLink()); });
         ownButton->setPosition(kv::Vec2(0, 0));
         shop->getBannerPanel()->addChild(ownButton.get(), 10);
         return ownButton.get();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int listRequests = commandCount("CMD004");
    server->hold("CMD004");
    tapWidget(find("btn_shop"));
    ASSERT_TRUE(runUntil([] {
      return ShopListScene::mImp && ShopListScene::mImp->getBannerPanel() &&
             ShopListScene::mImp->getBannerPanel()->getChildrenCount() > 0;
    }));
    ShopListScene* shop = ShopListScene::mImp;
    ASSERT_FALSE(shop->hasListArrived());
    const std::string listTag = ZuHttp::getInstance()->getCurrentTag();
    ZuImageButton* banner = c.banner(shop);
    ASSERT_NE(banner, nullptr);
    ASSERT_EQ(banner->getLink(), "pk_new.zip");
    const kv::Size size = banner->getContentSize();
    const kv::Vec2 f =
        frame(banner->convertToWorldSpace(kv::Vec2(size.width / 2, size.height / 2)));
    director->handleTouchDown(0, f.x, f.y);
    director->handleTouchUp(0, f.x, f.y);
    EXPECT_EQ(ShopListScene::m_ad_type, "pk_new.zip");
    EXPECT_EQ(ZuHttp::getInstance()->getCurrentTag(), listTag) << "the list request goes on";
    server->release();

    ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp != nullptr; }));
    EXPECT_EQ(ShopDetailScene::mImp->getItem()->code, "pk_new.zip");
    EXPECT_EQ(ShopListScene::m_ad_type, "-1");
    EXPECT_EQ(commandCount("CMD004"), listRequests + 1);

    // Back on the list, it fills again; back once more returns to the editor.
    director->handleBackKey();
    ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp == nullptr; }));
    ASSERT_TRUE(runUntil([this] { return rows()->getChildrenCount() == 3u; }));
    EXPECT_EQ(director->getSceneCount(), 2u);
    director->handleBackKey();
    ASSERT_TRUE(runUntil([this] { return director->getSceneCount() == 1u; }));
    ownButton = nullptr;
    frames(1.1);  // past the buttons' tap debounce
  }
}

TEST_F(ShopTest, RowOpensTheDetailAndBackReturnsToTheList) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  openShop();
  if (HasFatalFailure()) return;
  openRow(1);
  if (HasFatalFailure()) return;
  EXPECT_EQ(ShopDetailScene::m_item->code, "pk_top2.zip");
  EXPECT_EQ(director->getSceneCount(), 3u);
  // The covered list let go of its rows.
  EXPECT_EQ(ShopListScene::mImp->getContent()->getChildrenCount(), 0u);
  const int listRequests = commandCount("CMD004");

  director->handleBackKey();
  ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp == nullptr; }));
  ASSERT_TRUE(runUntil([this] { return rows()->getChildrenCount() == 3u; }));
  EXPECT_EQ(commandCount("CMD004"), listRequests + 1);
  EXPECT_EQ(director->getSceneCount(), 2u);
}

TEST_F(ShopTest, BackPopsToTheEditorWhichReEnters) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  openShop();
  if (HasFatalFailure()) return;
  EditScene::mImp = nullptr;
  tapWidget(find("btn_back"));
  // A second back while leaving is ignored: only the shop goes.
  director->handleBackKey();
  frames(0.1);
  EXPECT_EQ(ShopListScene::mImp, nullptr);
  EXPECT_EQ(director->getSceneCount(), 1u);
  EXPECT_EQ(EditScene::mImp, editor);
  EXPECT_TRUE(shown("btn_shop"));
}

TEST_F(ShopTest, InstalledPackagesShowTheInstalledLabel) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  nettest::writeFile(marker("pk_top2.zip"), "0");
  openShop();
  if (HasFatalFailure()) return;
  using V = std::vector<std::string>;
  EXPECT_EQ(rowTexts(0).size(), 2u);
  EXPECT_EQ(rowTexts(1),
            (V{"Title pk_top2.zip", "Sub pk_top2.zip", text("shop_detail_cpp_text06")}));
  EXPECT_TRUE(ShopListScene::mImp->getList(0)[1]->installed);
  EXPECT_FALSE(ShopListScene::mImp->getList(0)[0]->installed);

  // Its detail offers to download it again, on the installed picture, still touchable.
  openRow(1);
  if (HasFatalFailure()) return;
  auto* caption = dynamic_cast<kv::Text*>(find("lbl_download"));
  auto* button = dynamic_cast<kv::Button*>(find("btn_download"));
  ASSERT_TRUE(caption && button);
  EXPECT_EQ(caption->getString(),
            text("shop_detail_cpp_text06") + "(" + text("shop_detail_cpp_text07") + ")");
  EXPECT_EQ(caption->getColor(), (kv::Color3B{255, 255, 255}));
  EXPECT_NE(button->getTextureNormal()->getPath().find("btn_buy_full.png"), std::string::npos);
  EXPECT_TRUE(button->isTouchEnabled());
}

TEST_F(ShopTest, APackageCodeOpensItsDetailOnceTheListArrives) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  editor->adPopUpGoSticker("pk_dup.zip");
  ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp != nullptr; }));
  // The same code is listed in "top" and "event": the event one wins.
  STICKER_ITEM* item = ShopDetailScene::mImp->getItem();
  EXPECT_EQ(item->type, "ostle");
  auto* caption = dynamic_cast<kv::Text*>(find("lbl_download"));
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->getString(), text("shop_detail_cpp_text05"));
  EXPECT_EQ(caption->getFontSize(), 40);

  // An event package has no archive to fetch: the button offers the other app's install popup;
  // the back key closes the popup, a second one returns to the list for good.
  tapWidget(find("btn_download"));
  EXPECT_FALSE(ShopDetailScene::mImp->isDownloading());
  ASSERT_NE(ShopDetailScene::mImp->getChildByTag(1000), nullptr);
  director->handleBackKey();
  EXPECT_EQ(ShopDetailScene::mImp->getChildByTag(1000), nullptr);
  director->handleBackKey();
  ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp == nullptr; }));
  ASSERT_TRUE(runUntil([this] { return rows()->getChildrenCount() == 3u; }));
  frames(0.5);
  EXPECT_EQ(ShopDetailScene::mImp, nullptr);
  EXPECT_EQ(ShopListScene::m_ad_type, "-1");
}

TEST_F(ShopTest, AnUnknownPackageCodeOpensNothing) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  editor->adPopUpGoSticker("nowhere.zip");
  ASSERT_TRUE(
      runUntil([] { return ShopListScene::mImp && !ShopListScene::mImp->getList(0).empty(); }));
  frames(0.2);
  EXPECT_EQ(ShopDetailScene::mImp, nullptr);
  EXPECT_EQ(director->getSceneCount(), 2u);
}

// An answer whose final "||" (the last record's two unused fields) was cut on the way still
// shows its last package: the missing fields read as empty.
TEST_F(ShopTest, AListWhoseLastRecordLostItsTrailingFieldsShowsEveryPackage) {
  const int port = server->port();
  const std::string base = server->baseUrl();
  server->stop();
  kvserver::Catalogue catalogue;
  std::string error;
  ASSERT_TRUE(catalogue.load(serverDir.path.string(), error)) << error;
  const std::string whole = catalogue.answer("CMD004", "EN", base).value_or("");
  ASSERT_EQ(whole.substr(whole.size() - 2), "||");
  kvserver::ContentServer::Options options;
  options.root = serverDir.path.string();
  options.port = port;  // the address the app was given
  options.faults.add(
      kvserver::FaultRule{kvserver::FaultRule::Kind::Cut, "CMD004", long(whole.size() - 2)});
  server = std::make_unique<kvserver::ContentServer>(options);
  ASSERT_TRUE(server->start(error)) << error;

  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  openShop();
  if (HasFatalFailure()) return;
  const auto& deco = ShopListScene::mImp->getList(3);
  ASSERT_EQ(deco.size(), 5u);
  EXPECT_EQ(deco.back()->code, kMissingArchive);
  EXPECT_EQ(deco.back()->downloads, 3);
}

// A package list that fails or is no list is told in the user's language, not shown as an empty
// shop; leaving the shop and opening it again asks anew.
TEST_F(ShopTest, AFailedListIsToldAndOpeningAgainAsksAnew) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  ZuHttp::getInstance()->setDeadlines(std::chrono::milliseconds(1500), ZuHttp::kPictureDeadline);
  struct Restore {
    ~Restore() {
      ZuHttp::getInstance()->setDeadlines(ZuHttp::kCommandDeadline, ZuHttp::kPictureDeadline);
    }
  } restore;
  struct Case {
    const char* name;
    kvserver::FaultRule fault;
  };
  using Kind = kvserver::FaultRule::Kind;
  const std::vector<Case> cases = {
      {"status 500", {Kind::Status, "CMD004", 500}},
      {"a text that is no list, with status 200", {Kind::Status, "CMD004", 200}},
      {"connection dropped", {Kind::Drop, "CMD004"}},
      {"answer dripping one byte a second", {Kind::Rate, "CMD004", 1}},
  };
  size_t toasts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvserver::ContentServer::Options options;
    options.root = serverDir.path.string();
    options.faults.add(c.fault);
    kvserver::ContentServer faulty(options);
    std::string error;
    ASSERT_TRUE(faulty.start(error)) << error;
    ZuGlobalVal::HTTP_URL = faulty.actionUrl();
    tapWidget(find("btn_shop"));
    ASSERT_TRUE(runUntil([&] { return toastTexts().size() > toasts; }));
    ++toasts;
    EXPECT_EQ(toastTexts().back(), text("intro_cpp_text01"));
    EXPECT_FALSE(text("intro_cpp_text01").empty());
    ASSERT_NE(ShopListScene::mImp, nullptr);
    EXPECT_TRUE(ShopListScene::mImp->getList(0).empty());
    tapWidget(find("btn_back"));
    frames(0.1);
    ASSERT_EQ(ShopListScene::mImp, nullptr);
    faulty.stop();

    ZuGlobalVal::HTTP_URL = server->actionUrl();
    openShop();
    if (HasFatalFailure()) return;
    EXPECT_EQ(toastTexts().size(), toasts);  // the good list is not told as a failure
    tapWidget(find("btn_back"));
    frames(0.1);
  }
}

}  // namespace
}  // namespace shoptest

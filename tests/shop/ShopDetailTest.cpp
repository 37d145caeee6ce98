// The shop detail's download against a real content server: progress, unpacking into the
// package tree, the installed marker and the report (sent also when the screen is left at once);
// transfers the server breaks leave no marker (or the earlier one) and tell the user; hostile
// archive names are refused before any transfer; back is refused while a download runs.
#include "shop/ShopTestSupport.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace shoptest {
namespace {

// Opens the shop on the deco tab, where the badly served packages are listed.
class ShopDownloadTest : public ShopTest {
 protected:
  // Returns with a recorded fatal failure when the shop did not open or the code is not listed, so
  // callers check HasFatalFailure() before they touch ShopDetailScene::mImp.
  void openDecoRow(const std::string& code) {
    openShop();
    // A failed ASSERT inside openShop() leaves only openShop(), so without this check the next
    // line would work on a shop that may not exist.
    if (HasFatalFailure()) return;
    tapWidget(find("menu_deco"));
    const auto& list = ShopListScene::mImp->getList(3);
    // The index in the deco tab's list is also the index of the row on screen, so the position
    // found by code can be scrolled to and tapped.
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i]->code == code) {
        scrollIntoView(i);
        openRow(i);
        return;
      }
    }
    FAIL() << code << " not listed";
  }
  // Drags the list up by finger until the row's middle lies inside the view.
  void scrollIntoView(size_t index) {
    kv::Widget* target = row(index);
    ASSERT_NE(target, nullptr);
    // World y grows upwards, so a row below the view has a low y. The point (320, 82) is about the
    // middle of a row, as rows are 165 apart. Five drags are the limit, so a list that does not
    // move cannot hang the test.
    for (int attempt = 0; attempt < 5 && target->convertToWorldSpace(kv::Vec2(320, 82)).y < 60;
         ++attempt) {
      down(kv::Vec2(320, 200));
      // The finger climbs from 200 to 500 in 15 moves of 20, each followed by a frame, so the list
      // sees a drag and not one jump.
      for (float y = 220; y <= 500; y += 20) {
        const kv::Vec2 f = frame(kv::Vec2(320, y));
        director->handleTouchesMove({0}, {f});
        director->mainLoop();
      }
      up(kv::Vec2(320, 500));
      // Frames run after the finger lifts so that the list is at rest when the loop measures the
      // row again.
      frames(1.5);
    }
  }
  kv::LoadingBar* bar() const { return dynamic_cast<kv::LoadingBar*>(find("pb_download")); }
};

TEST_F(ShopTest, DownloadShowsProgressInstallsAndWritesTheMarker) {
  if (!openDetailOfRow(0)) return;
  ShopDetailScene* detail = ShopDetailScene::mImp;
  EXPECT_FALSE(shown("pb_empty"));
  ASSERT_NE(find("pb_download"), nullptr);

  tapWidget(find("btn_download"));
  EXPECT_TRUE(detail->isDownloading());
  EXPECT_TRUE(shown("pb_empty"));
  EXPECT_FALSE(shown("btn_download"));
  // Percentages seen frame by frame only ever rise, and the last block reaches 100.
  auto* bar = dynamic_cast<kv::LoadingBar*>(find("pb_download"));
  // Holds each change of the bar once. A fall such as 40 to 30 would stay in the vector as a pair
  // out of order, which is_sorted then finds.
  std::vector<int> seen;
  ASSERT_TRUE(runUntil([&] {
    // The sample is taken before the download state is tested, so the value shown when the
    // download ends is recorded too.
    if (seen.empty() || seen.back() != bar->getPercent()) seen.push_back(bar->getPercent());
    return !detail->isDownloading();
  }));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(detail->getPercent(), 100);
  EXPECT_EQ(bar->getPercent(), 100);
  EXPECT_EQ(detail->getReceived(),
            static_cast<int>(fs::file_size(serverDir.path / "files/a/pk_top1.zip")));

  // Unpacked into the package tree; the archive gave way to the marker.
  EXPECT_EQ(fs::file_size(package("auth/pk_top1/icon")), kBigEntrySize);
  EXPECT_TRUE(fs::exists(package("auth/pk_top1/00/icon_1")));
  // The marker has the archive's own file name, so its existence alone would not tell it from a
  // leftover archive; the content "0" does.
  EXPECT_EQ(nettest::readFile(marker("pk_top1.zip")), "0");
  EXPECT_TRUE(detail->getItem()->installed);
  EXPECT_TRUE(shown("btn_download"));
  EXPECT_FALSE(shown("pb_empty"));

  // Half a second later the report goes out; its "1" marks the button installed for good.
  const int reports = commandCount("CMD006");
  // 0.4 s stays short of the half-second timer, so the count must not have moved yet.
  frames(0.4);
  EXPECT_EQ(commandCount("CMD006"), reports);
  ASSERT_TRUE(runUntil([&] { return commandCount("CMD006") == reports + 1; }));
  auto* caption = dynamic_cast<kv::Text*>(find("lbl_download"));
  // Straight after the install the caption is the installed text with an addition in brackets. The
  // bare text appears once the report is answered, which is why this waits for it.
  ASSERT_TRUE(runUntil([&] { return caption->getString() == text("shop_detail_cpp_text06"); }));
  auto* button = dynamic_cast<kv::Button*>(find("btn_download"));
  EXPECT_FALSE(button->isTouchEnabled());
  EXPECT_NE(button->getTextureNormal()->getPath().find("btn_buy_full.png"), std::string::npos);

  // Back on the list, the row reads installed.
  director->handleBackKey();
  // The list drops its rows while it is covered, so three rows mean that it has been filled again.
  ASSERT_TRUE(runUntil([this] { return rows()->getChildrenCount() == 3u; }));
  EXPECT_EQ(rowTexts(0).back(), text("shop_detail_cpp_text06"));
}

TEST_F(ShopTest, DownloadingAgainReplacesTheMarkerAndOverwritesTheFiles) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  // Written before the shop opens, so that the record already counts as installed when the detail
  // shows it.
  nettest::writeFile(marker("pk_top1.zip"), "0");
  // Three bytes stand in for the earlier picture, so the size check after the download tells
  // whether the file was overwritten.
  nettest::writeFile(package("auth/pk_top1/icon"), "old");
  openShop();
  if (HasFatalFailure()) return;
  openRow(0);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(ShopDetailScene::mImp->getItem()->installed);
  tapWidget(find("btn_download"));
  ASSERT_TRUE(runUntil([] { return !ShopDetailScene::mImp->isDownloading(); }));
  EXPECT_EQ(fs::file_size(package("auth/pk_top1/icon")), kBigEntrySize);
  EXPECT_EQ(nettest::readFile(marker("pk_top1.zip")), "0");
}

// The archive name serves as package code, marker name and, without ".zip", package folder. The
// other text only labels a failed check.
struct BrokenCase {
  const char* archive;
  const char* what;
};

class BrokenDownloadTest : public ShopDownloadTest,
                           public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenDownloadTest, LeavesNoMarkerAndTellsTheUser) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string archive = GetParam().archive;
  openDecoRow(archive);
  if (HasFatalFailure()) return;
  ShopDetailScene* detail = ShopDetailScene::mImp;
  const int reports = commandCount("CMD006");
  tapWidget(find("btn_download"));
  ASSERT_TRUE(runUntil([&] { return !detail->isDownloading(); })) << GetParam().what;
  // Runs past the half-second report timer, so a report wrongly scheduled after the failure would
  // be counted below.
  frames(0.7);
  EXPECT_FALSE(fs::exists(marker(archive))) << GetParam().what;
  // Dropping the last four characters turns "pk_cut.zip" into "auth/pk_cut", the folder a good
  // archive would have filled.
  EXPECT_FALSE(fs::exists(package("auth/" + archive.substr(0, archive.size() - 4))));
  EXPECT_FALSE(detail->getItem()->installed);
  EXPECT_EQ(commandCount("CMD006"), reports) << "a failed download is not reported";
  const auto toasts = toastTexts();
  ASSERT_FALSE(toasts.empty());
  EXPECT_EQ(toasts.back(), text("shop_detail_download_failed"));
  // Without this, a missing text could match an empty toast and the comparison above would prove
  // nothing.
  EXPECT_FALSE(text("shop_detail_download_failed").empty());
  // The button is back for another try.
  EXPECT_TRUE(shown("btn_download"));
  EXPECT_FALSE(shown("pb_empty"));
}

// Three of the archives have a fault rule in the server's options. The missing one has none: it is
// listed in the catalogue but its file is never written.
INSTANTIATE_TEST_SUITE_P(ServerFaults, BrokenDownloadTest,
                         ::testing::Values(BrokenCase{kCutArchive, "body cut after 1000 bytes"},
                                           BrokenCase{kDropArchive, "connection dropped"},
                                           BrokenCase{kErrorArchive, "status 500"},
                                           BrokenCase{kMissingArchive, "status 404"}),
                         [](const auto& info) {
                           // Cuts "pk_" and ".zip" off, since a test name may not contain a dot:
                           // "pk_cut.zip" has 10 characters, so substr(3, 3) gives "cut".
                           std::string name = info.param.archive;
                           return name.substr(3, name.size() - 7);
                         });

TEST_F(ShopDownloadTest, BackWhileDownloadingIsRefusedWithAToast) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  // The server delays this archive by 800 ms, which keeps the download running while both ways
  // back are tried.
  openDecoRow(kSlowArchive);
  if (HasFatalFailure()) return;
  ShopDetailScene* detail = ShopDetailScene::mImp;
  tapWidget(find("btn_download"));
  ASSERT_TRUE(detail->isDownloading());
  director->handleBackKey();
  tapWidget(find("btn_back"));
  frames(0.1);
  EXPECT_EQ(ShopDetailScene::mImp, detail);
  // The three scenes are the editor, the list and the detail.
  EXPECT_EQ(director->getSceneCount(), 3u);
  const auto toasts = toastTexts();
  // One toast for the back key and one for the button on the screen. The whole host log is
  // counted, so no toast may come before them.
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[0], text("shop_detail_cpp_text09"));

  ASSERT_TRUE(runUntil([&] { return !detail->isDownloading(); }));
  EXPECT_EQ(nettest::readFile(marker(kSlowArchive)), "0");
  director->handleBackKey();
  ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp == nullptr; }));
  EXPECT_EQ(director->getSceneCount(), 2u);
}

TEST_F(ShopDownloadTest, AFailedDownloadAgainLeavesThePackageInstalled) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  // The marker stands for an earlier good install; the server answers this archive with status
  // 500, so the new attempt cannot replace it.
  nettest::writeFile(marker(kErrorArchive), "0");
  openDecoRow(kErrorArchive);
  if (HasFatalFailure()) return;
  ShopDetailScene* detail = ShopDetailScene::mImp;
  ASSERT_TRUE(detail->getItem()->installed);
  const int reports = commandCount("CMD006");
  tapWidget(find("btn_download"));
  ASSERT_TRUE(runUntil([&] { return !detail->isDownloading(); }));
  frames(0.7);
  EXPECT_EQ(nettest::readFile(marker(kErrorArchive)), "0");
  EXPECT_TRUE(detail->getItem()->installed);
  EXPECT_EQ(commandCount("CMD006"), reports);
  ASSERT_FALSE(toastTexts().empty());
  EXPECT_EQ(toastTexts().back(), text("shop_detail_download_failed"));
  auto* caption = dynamic_cast<kv::Text*>(find("lbl_download"));
  EXPECT_EQ(caption->getString(),
            text("shop_detail_cpp_text06") + "(" + text("shop_detail_cpp_text07") + ")");
}

// Leaving the screen before the report's timer: the report still goes out, and the list the user
// returns to is refreshed (the report does not supersede its request).
TEST_F(ShopTest, TheReportIsSentWhenTheScreenIsLeftAtOnce) {
  if (!openDetailOfRow(0)) return;
  ShopDetailScene* detail = ShopDetailScene::mImp;
  // Both counts are taken before the download, since the list has already been requested once when
  // the shop opened.
  const int reports = commandCount("CMD006");
  const int lists = commandCount("CMD004");
  tapWidget(find("btn_download"));
  ASSERT_TRUE(runUntil([&] { return !detail->isDownloading(); }));
  // Back is pressed as soon as the download ends, before the half-second timer can fire.
  director->handleBackKey();
  ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp == nullptr; }));
  // The waits compare for equality, so a second report or list request that slips in first makes
  // them time out instead of passing.
  ASSERT_TRUE(runUntil([&] { return commandCount("CMD006") == reports + 1; }));
  ASSERT_TRUE(runUntil([&] { return commandCount("CMD004") == lists + 1; }));
  ASSERT_TRUE(runUntil([this] { return rows()->getChildrenCount() == 3u; }));
  EXPECT_EQ(rowTexts(0).back(), text("shop_detail_cpp_text06"));
  frames(1);
  EXPECT_EQ(commandCount("CMD006"), reports + 1) << "sent once";
}

// A good install shows the installed caption at once; a report that gets no answer keeps it.
TEST_F(ShopTest, AnUnansweredReportStillShowsTheInstalledCaption) {
  if (!openDetailOfRow(0)) return;
  ShopDetailScene* detail = ShopDetailScene::mImp;
  tapWidget(find("btn_download"));
  ASSERT_TRUE(runUntil([&] { return !detail->isDownloading(); }));
  const std::string installedAgain =
      text("shop_detail_cpp_text06") + "(" + text("shop_detail_cpp_text07") + ")";
  auto* caption = dynamic_cast<kv::Text*>(find("lbl_download"));
  EXPECT_EQ(caption->getString(), installedAgain);
  // Must happen within the half second before the report goes out, so nothing above may run extra
  // frames after the download ends.
  server->stop();  // the report finds no server
  kv::LogCapture log;
  ASSERT_TRUE(runUntil([&] { return log.contains("cmd0006 : "); }));
  frames(0.2);
  EXPECT_EQ(caption->getString(), installedAgain);
  EXPECT_TRUE(detail->getItem()->installed);
}

// Archive names that could replace another file are refused before anything is fetched.
TEST_F(ShopTest, HostileArchiveNamesAreRefusedBeforeTheTransfer) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  // The last URL ends in an ordinary archive name below 30 nested folders, so here it is the long
  // path, not the name, that has to be refused.
  std::string deep = server->baseUrl();
  for (int i = 0; i < 30; ++i)
    deep += "/d";
  const std::vector<std::string> urls = {
      server->baseUrl() + "/sticker309/files/a/history_body.txt",
      server->baseUrl() + "/sticker309/files/a/default_en.zip",
      server->baseUrl() + "/sticker309/files/a/.pk.zip.part",
      server->baseUrl() + "/sticker309/files/a/..",
      deep + "/pk_top1.zip",
  };
  for (const auto& url : urls) {
    SCOPED_TRACE(url);
    auto record = std::make_shared<STICKER_ITEM>();
    // The record is built by hand and its detail pushed straight over the editor, so these URLs
    // need no place in the catalogue.
    record->code = "hostile";
    record->type = "body";
    record->archive_url = url;
    // The host log keeps the toasts of earlier rounds, so each round counts from its own start.
    const size_t toasts = toastTexts().size();
    kv::RefPtr<kv::Scene> scene = ShopDetailScene::scene(record);
    director->pushScene(scene.get());
    ASSERT_TRUE(runUntil([&] { return director->getRunningScene() == scene.get(); }));
    frames(0.1);
    tapWidget(find("btn_download"));
    EXPECT_FALSE(ShopDetailScene::mImp->isDownloading());
    ASSERT_EQ(toastTexts().size(), toasts + 1);
    EXPECT_EQ(toastTexts().back(), text("shop_detail_download_failed"));
    director->handleBackKey();
    ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp == nullptr; }));
  }
  // Gives a request that was started after all time to reach the server's log before it is read.
  frames(0.2);
  std::ifstream in(serverDir.path / "requests.log");
  for (std::string line; std::getline(in, line);)
    EXPECT_EQ(line.find("/sticker309/files/a/"), std::string::npos) << line;
}

TEST_F(ShopTest, PercentFollowsTheBlocksAndIgnoresAMissingLength) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  // A 1,000,000-byte archive in blocks of 16,384: 1, 3, 4, ... and 100 with the last block.
  auto scene = ShopDetailScene::scene(std::make_shared<STICKER_ITEM>());
  // Creating the scene is enough to set mImp; it is never pushed, so only the direct calls below
  // move the percentage.
  ShopDetailScene* detail = ShopDetailScene::mImp;
  ASSERT_NE(detail, nullptr);
  std::vector<int> seen;
  int left = 1000000;
  while (left > 0) {
    const int block = std::min(left, 16384);
    // The first argument is the size of one block, not a running total, and the fraction is cut
    // off: 16,384 gives 1.6 and shows 1, 32,768 gives 3.2 and shows 3, 49,152 gives 4.9 and shows
    // 4. The 62nd and last block has 576 bytes.
    detail->setProgressbar(block, 1000000);
    seen.push_back(detail->getPercent());
    left -= block;
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], 1);
  EXPECT_EQ(seen[1], 3);
  EXPECT_EQ(seen[2], 4);
  EXPECT_EQ(seen.back(), 100);
  // No length (-1) or a zero length leaves the bar where it was.
  detail->setProgressbar(100, -1);
  detail->setProgressbar(100, 0);
  EXPECT_EQ(detail->getPercent(), 100);
}

// Packages whose type is none the app knows, listed on the "new" tab after "pk_new.zip".
class ShopUnknownTypeTest : public ShopTest {
 protected:
  // An unknown word, an empty type, and one that merely begins with the known type "ostle", which
  // a comparison by prefix would let through.
  static constexpr const char* kOddTypes[] = {"mystery", "", "ostle;x"};
  // SetUp() writes the catalogue through this virtual method, so the extra packages are on the
  // server before it starts.
  std::vector<std::string> packages() const override {
    std::vector<std::string> out = ShopTest::packages();
    for (size_t i = 0; i < std::size(kOddTypes); ++i) {
      const std::string code = "pk_odd" + std::to_string(i) + ".zip";
      out.push_back(packageJson(code, kOddTypes[i], "new", "", code));
    }
    return out;
  }
};

TEST_F(ShopUnknownTypeTest, AnUnknownTypeShowsTheFailedDownloadToastAndLogsTheType) {
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  openShop();
  if (HasFatalFailure()) return;
  for (size_t i = 0; i < std::size(kOddTypes); ++i) {
    const std::string type = kOddTypes[i];
    SCOPED_TRACE("type \"" + type + "\"");
    // The tab is chosen in each round, because the list is loaded again after every return from a
    // detail.
    tapWidget(find("menu_couple"));
    // Row 0 is "pk_new.zip", so odd package i is found at i + 1.
    ASSERT_EQ(ShopListScene::mImp->getList(1).at(i + 1)->type, type);
    openRow(i + 1);
    if (HasFatalFailure()) return;
    ShopDetailScene* detail = ShopDetailScene::mImp;
    const size_t toastsBefore = toastTexts().size();
    // A new capture in each round keeps the log lines of earlier types from satisfying the check.
    kv::LogCapture log;
    tapWidget(find("btn_download"));
    frames(0.1);
    EXPECT_FALSE(detail->isDownloading());
    // Tag 1000 is the popup that a package of type "ostle" opens, so "ostle;x" must not bring it
    // up.
    EXPECT_EQ(detail->getChildByTag(1000), nullptr) << "no install popup";
    const auto toasts = toastTexts();
    ASSERT_EQ(toasts.size(), toastsBefore + 1);
    EXPECT_EQ(toasts.back(), text("shop_detail_download_failed"));
    EXPECT_TRUE(log.contains("unknown type \"" + type + "\""));
    EXPECT_FALSE(fs::exists(marker("pk_odd" + std::to_string(i) + ".zip")));

    director->handleBackKey();
    ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp == nullptr; }));
    // The next round taps a tab and reads the list, so the refreshed list must have arrived first.
    ASSERT_TRUE(runUntil([] { return ShopListScene::mImp->hasListArrived(); }));
    director->mainLoop();
  }
}

}  // namespace
}  // namespace shoptest

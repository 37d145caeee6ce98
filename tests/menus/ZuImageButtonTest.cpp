// The picture button on its own: the registry, fitting a PNG by its larger side, lazy loading in
// a scroll view as it enters and leaves the loading band, remote pictures through the cache from
// a real server on loopback (hostile ones refused with a log line, read once), the tab colours, and
// what a tap does by image type.
#include <chrono>
#include <set>

#include "core/canvas/GIFSprite.h"
#include "core/store/ZuStorage.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/UILayer.h"
#include "menus/MenusTestSupport.h"
#include "support/HostilePictures.h"
#include "support/RunUntil.h"
#include "tools/content-server/ContentServer.h"

namespace kvtest {
namespace {

class ZuImageButtonTest : public MenusTest {
 protected:
  void TearDown() override {
    kv::HttpClient::destroyInstance();
    MenusTest::TearDown();
  }
  // A button on top of the editor's widgets, where taps reach it.
  kv::RefPtr<ZuImageButton> addButton(kv::Vec2 at) {
    kv::RefPtr<ZuImageButton> button = ZuImageButton::create();
    button->setPosition(at);
    EditSceneProbe(editor).getUILayer()->addChild(button.get(), 100);
    return button;
  }
  // Takes the answers until every picture request has been answered, then one frame (bounded,
  // so that a hang fails the test instead of blocking it).
  bool waitForPictures() {
    const bool answered = kvtest::runUntil(
        [] { return !kv::HttpClient::getInstance()->hasPendingWork(); }, std::chrono::seconds(15));
    director->mainLoop();
    return answered;
  }
  std::string shownPath(ZuImageButton* b) {
    return b->getTexture() ? b->getTexture()->getPath() : "";
  }
  bool showsPlaceholder(ZuImageButton* b) {
    const std::string path = shownPath(b);
    const std::string tail = ZuImageButton::kPlaceholderPicture;
    return path.size() >= tail.size() &&
           path.compare(path.size() - tail.size(), tail.size(), tail) == 0;
  }
  void tapButton(ZuImageButton* b) {
    const kv::Size s = b->getContentSize();
    tapWorld(b->convertToWorldSpace(kv::Vec2(s.width / 2, s.height / 2)));
  }
};

TEST_F(ZuImageButtonTest, RegistersUnderItsIdUntilDestroyed) {
  START_EDITOR();
  int id = 0;
  {
    kv::RefPtr<ZuImageButton> a = ZuImageButton::create();
    kv::RefPtr<ZuImageButton> b = ZuImageButton::create();
    id = a->getID();
    EXPECT_EQ(b->getID(), id + 1);
    EXPECT_EQ(ZuImageButton::hs_http_png.at(id), a.get());
  }
  EXPECT_EQ(ZuImageButton::hs_http_png.count(id), 0u);
  ZuImageButton::deliverImage(id, "/nowhere.png");  // a late picture finds no button
}

// Buttons and canvas items draw from one counter, each taking its value before the increment: a
// button made right before or after an item never shares its id.
TEST_F(ZuImageButtonTest, ButtonsAndCanvasItemsNeverShareAnId) {
  START_EDITOR();
  const int next = ZuGlobalVal::http_count;
  kv::RefPtr<ZuImageButton> first = ZuImageButton::create();
  std::set<int> ids;
  for (const auto& item : canvas()->getItems())
    ids.insert(item->getID());
  canvas()->addDefaultFace({400, 400}, "1");
  kv::RefPtr<ZuImageButton> last = ZuImageButton::create();
  std::vector<int> added;
  for (const auto& item : canvas()->getItems())
    if (!ids.count(item->getID())) added.push_back(item->getID());
  EXPECT_EQ(first->getID(), next);
  EXPECT_EQ(added, std::vector<int>{next + 1});
  EXPECT_EQ(last->getID(), next + 2);
  EXPECT_EQ(ZuGlobalVal::http_count, next + 3);
}

TEST_F(ZuImageButtonTest, PngIsFittedByItsLargerSide) {
  START_EDITOR();
  struct Case {
    int w, h;
    float size, scale;
  };
  for (const Case& c : {Case{300, 150, 150, 0.5f}, Case{100, 200, 150, 0.75f}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const fs::path file = root / ("pic_" + std::to_string(c.w));
    writeSolidPng(file, c.w, c.h, kRed);
    kv::RefPtr<ZuImageButton> b = addButton({300, 600});
    b->loadImageLocal("", file.string(), c.size, false, true, ZuImageButton::kTypeNoTouch, "png",
                      true);
    EXPECT_TRUE(showsPlaceholder(b.get()));
    EXPECT_EQ(b->getAnchorPoint(), kv::Vec2(0.5f, 0.5f));
    frames(0.15);
    EXPECT_TRUE(b->isInView());
    EXPECT_EQ(shownPath(b.get()), file.string());
    EXPECT_FLOAT_EQ(b->getScale(), c.scale);
    // The picture on screen, not only in the fields.
    EXPECT_RGB_NEAR(pixelAt(screen(), 300, 600), kRed, 2);
    b->removeFromParent();
  }
}

TEST_F(ZuImageButtonTest, GifPicturesPlayInAChildDecodedOnceWhileTheButtonLives) {
  START_EDITOR();
  installDefaultPackage();
  const std::string gif = (packageRoot() / "tessun/_deco/deco/icon_stars_6").string();
  ASSERT_TRUE(isGif(gif));
  struct Case {
    const char* extension;  // "gif" asks for a GIF; "png" with GIF content falls back to one
    bool centred;
  };
  for (const Case& c : {Case{"gif", true}, Case{"png", true}, Case{"gif", false}}) {
    SCOPED_TRACE(std::string(c.extension) + (c.centred ? " centred" : ""));
    kv::RefPtr<ZuImageButton> b = addButton({320, 600});
    b->loadImageLocal("", gif, 150, false, true, ZuImageButton::kTypeNoTouch, c.extension,
                      c.centred);
    EXPECT_EQ(b->isGif(), std::string(c.extension) != "png");
    EXPECT_EQ(b->getGifSprite(), nullptr);
    frames(0.15);
    GIFSprite* player = b->getGifSprite();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getParent(), b.get());
    EXPECT_EQ(player->getPath(), gif);
    EXPECT_FLOAT_EQ(player->getScale() * player->getGifHeight(), 150.0f);
    EXPECT_EQ(player->getAnchorPoint(), c.centred ? kv::Vec2(0.5f, 0.5f) : kv::Vec2(0, 0));
    // The widget itself keeps the placeholder under the player.
    EXPECT_TRUE(showsPlaceholder(b.get()));
    // Out of the band the player is hidden and stands still (nobody draws its frames), but
    // keeps its decoded file.
    b->showLoadImage();
    EXPECT_TRUE(showsPlaceholder(b.get()));
    EXPECT_EQ(b->getGifSprite(), player);
    EXPECT_FALSE(player->isVisible());
    const int next = player->getFrameIndex();
    frames(0.9);
    EXPECT_EQ(player->getFrameIndex(), next);
    // Back in the band it is the same player: the file is not decoded again, and it plays on.
    b->showTexture(gif, 150);
    EXPECT_EQ(b->getGifSprite(), player);
    EXPECT_TRUE(player->isVisible());
    ASSERT_GT(player->getFrameCount(), 1);
    frames(0.35);  // one step
    EXPECT_NE(player->getFrameIndex(), next);
    EXPECT_FLOAT_EQ(b->getContentSize().height, 150.0f);  // the size it is shown at, again
    kv::RefPtr<GIFSprite> held(player);
    b->removeFromParent();
    b.reset();
    EXPECT_EQ(held->getParent(), nullptr);  // the button takes its player along
  }
}

TEST_F(ZuImageButtonTest, LoadsOnlyInsideTheBandAndLetsGoOutsideIt) {
  START_EDITOR();
  const fs::path file = root / "thumb";
  writeSolidPng(file, 300, 300, kBlue);
  kv::RefPtr<kv::ScrollView> list = kv::ScrollView::create();
  list->setDirection(kv::ScrollDirection::Vertical);
  list->setContentSize(kv::Size(640, 800));
  list->setAnchorPoint(kv::Vec2(0, 0));
  list->setPosition(kv::Vec2(0, 100));
  constexpr int kCount = 50;
  constexpr float kStep = 100;
  list->setInnerContainerSize(kv::Size(640, kCount * kStep));
  std::vector<kv::RefPtr<ZuImageButton>> buttons;
  for (int i = 0; i < kCount; ++i) {
    kv::RefPtr<ZuImageButton> b = ZuImageButton::create();
    b->loadImageLocal("", file.string(), 90, false, true, ZuImageButton::kTypeNoTouch, "png",
                      false);
    b->setPosition(kv::Vec2(10, (kCount - 1 - i) * kStep));  // the first one at the top
    list->addChild(b.get());
    buttons.push_back(b);
  }
  EditSceneProbe(editor).getUILayer()->addChild(list.get(), 100);
  list->jumpToTop();

  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    int inBand = 0;
    for (const auto& b : buttons) {
      const float y = b->getParent()->convertToWorldSpace(b->getPosition()).y;
      const bool expected = y > ZuImageButton::kViewBottom && y < ZuImageButton::kViewTop;
      EXPECT_EQ(b->isInView(), expected) << "y " << y;
      EXPECT_EQ(showsPlaceholder(b.get()), !expected) << "y " << y;
      EXPECT_FLOAT_EQ(b->getScale(), expected ? 0.3f : 1.0f) << "y " << y;
      inBand += expected;
    }
    EXPECT_GT(inBand, 0);
    EXPECT_LT(inBand, kCount);
  };
  frames(0.15);
  check("at the top");
  list->jumpToBottom();
  frames(0.15);
  check("at the bottom");
  list->jumpToTop();
  frames(0.15);
  check("back at the top");
}

TEST_F(ZuImageButtonTest, RemotePicturesComeThroughTheCache) {
  START_EDITOR();
  TempDir serverRoot;
  writeSolidPng(serverRoot.path / "files/shop/thumb_a.png", 200, 100, kGreen);
  std::ofstream(serverRoot.path / "catalogue.json") << "{}";
  kvserver::ContentServer::Options options;
  options.root = serverRoot.path.string();
  kvserver::ContentServer server(options);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  const std::string url = server.baseUrl() + "/files/shop/thumb_a.png";
  const std::string cached = ZuGlobalVal::LOCAl_PATH + "kelvoria/.cache/thumb_a.png";
  EXPECT_EQ(ZuStorage::getInstance()->getCachePath(url), cached);

  kv::LogCapture log;
  // The first button downloads; one closed before its picture arrives only leaves the file.
  kv::RefPtr<ZuImageButton> early = addButton({100, 600});
  early->loadImage("", url, 100, false, false, ZuImageButton::kTypeNoTouch, "", "");
  EXPECT_EQ(early->getAnchorPoint(), kv::Vec2(0, 0));
  kv::RefPtr<ZuImageButton> gone = addButton({400, 600});
  gone->loadImage("", url, 100, false, false, ZuImageButton::kTypeNoTouch, "", "");
  frames(0.15);  // both ask for the picture
  gone->removeFromParent();
  gone.reset();
  ASSERT_TRUE(waitForPictures());
  EXPECT_TRUE(fs::exists(cached)) << ::testing::PrintToString(log.lines());
  // Whole, and under its own name only.
  auto* files = kv::FileUtils::getInstance();
  EXPECT_EQ(files->getDataFromFile(cached),
            files->getDataFromFile((serverRoot.path / "files/shop/thumb_a.png").string()));
  EXPECT_FALSE(fs::exists(cached + ".tmp"));
  EXPECT_EQ(shownPath(early.get()), cached);
  EXPECT_FLOAT_EQ(early->getScale(), 0.5f);

  // Once cached, a new button shows it at its first check, without asking the server.
  server.stop();
  kv::RefPtr<ZuImageButton> later = addButton({400, 600});
  later->loadImage("", url, 50, false, false, ZuImageButton::kTypeNoTouch, "", "");
  frames(0.15);
  EXPECT_EQ(shownPath(later.get()), cached);
  EXPECT_FLOAT_EQ(later->getScale(), 0.25f);
}

TEST_F(ZuImageButtonTest, HostileServerPicturesKeepThePlaceholderAndAreReadOnce) {
  START_EDITOR();
  TempDir serverRoot;
  std::ofstream(serverRoot.path / "catalogue.json") << "{}";
  writeSolidPng(serverRoot.path / "banner.png", 64, 32, kGreen);
  const std::vector<uint8_t> png =
      kv::FileUtils::getInstance()->getDataFromFile((serverRoot.path / "banner.png").string());
  const std::vector<uint8_t> jpeg = makeJpeg(64, 64, true);
  const std::vector<uint8_t> gif = solidFramesGif(16, 2);
  // Ten bytes short: inside the last data block of each.
  auto cut = [](const std::vector<uint8_t>& v) {
    return std::vector<uint8_t>(v.begin(), v.end() - 10);
  };
  std::vector<uint8_t> wideGif = gif;
  wideGif[6] = 0x00, wideGif[7] = 0x10, wideGif[8] = 0x01, wideGif[9] = 0x04;  // 4096 x 1025
  enum class Shown { Placeholder, Picture, Player };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    Shown shown;
    const char* logged;  // "" when nothing is refused
  };
  const std::vector<Case> cases = {
      {"PNG banner", png, Shown::Picture, ""},
      {"GIF preview", gif, Shown::Player, ""},
      {"PNG over the budget", pngHeaderOnly(4096, 1025), Shown::Placeholder,
       "refused: 4096x1025 is over 4194304 pixels"},
      {"PNG header at the budget, no data", pngHeaderOnly(2048, 2048), Shown::Placeholder,
       "corrupt PNG"},
      {"JPEG over the budget", withJpegSize(jpeg, 3000, 3000), Shown::Placeholder,
       "refused: 3000x3000 is over"},
      {"GIF screen over the budget", wideGif, Shown::Placeholder, "refused: 4096x1025 is over"},
      {"GIF frames over the decoding budget", solidFramesGif(1024, 33), Shown::Placeholder,
       "frames over"},
      {"JPEG repeating its first scan", withFirstScanRepeated(jpeg, 1000), Shown::Placeholder,
       "more than 64 scans"},
      {"PNG cut short", cut(png), Shown::Placeholder, "corrupt PNG"},
      {"JPEG cut short", cut(jpeg), Shown::Placeholder, "corrupt JPEG"},
      {"GIF cut short", cut(gif), Shown::Placeholder, "cannot DGifSlurp"},
  };
  std::vector<std::string> names;
  fs::create_directories(serverRoot.path / "files");
  for (size_t i = 0; i < cases.size(); ++i) {
    names.push_back("hostile_" + std::to_string(i));
    std::ofstream(serverRoot.path / "files" / names.back(), std::ios::binary)
        .write(reinterpret_cast<const char*>(cases[i].bytes.data()),
               std::streamsize(cases[i].bytes.size()));
  }
  kvserver::ContentServer::Options options;
  options.root = serverRoot.path.string();
  kvserver::ContentServer server(options);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;
  kv::setLogToStderr(false);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    kv::LogCapture log;
    kv::RefPtr<ZuImageButton> b = addButton({100, 600});
    b->loadImage("", server.baseUrl() + "/files/" + names[i], 100, false, false,
                 ZuImageButton::kTypeNoTouch, "", "");
    frames(0.15);
    ASSERT_TRUE(waitForPictures());
    EXPECT_TRUE(fs::exists(ZuStorage::getInstance()->getCachePath(b->getImagePath())));
    EXPECT_EQ(showsPlaceholder(b.get()), c.shown != Shown::Picture);
    EXPECT_EQ(b->getGifSprite() != nullptr, c.shown == Shown::Player);
    if (*c.logged) {
      EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.lines());
    }
    // Out of the band and back: a refused picture is not read again.
    const size_t lines = log.lines().size();
    b->setPosition({100, 5000});
    frames(0.15);
    b->setPosition({100, 600});
    frames(0.15);
    EXPECT_TRUE(b->isInView());
    EXPECT_EQ(showsPlaceholder(b.get()), c.shown != Shown::Picture);
    if (c.shown == Shown::Placeholder) {
      EXPECT_EQ(log.lines().size(), lines) << ::testing::PrintToString(log.lines());
    }
    b->removeFromParent();
  }
  kv::setLogToStderr(true);
}

TEST_F(ZuImageButtonTest, AFailedDownloadKeepsThePlaceholder) {
  START_EDITOR();
  kv::RefPtr<ZuImageButton> b = addButton({100, 600});
  kv::LogCapture log;
  b->loadImage("", "http://127.0.0.1:9/files/none.png", 100, false, false,
               ZuImageButton::kTypeNoTouch, "", "");
  frames(0.15);
  ASSERT_TRUE(waitForPictures());
  EXPECT_TRUE(showsPlaceholder(b.get()));
  EXPECT_TRUE(log.contains("response failed"));
  EXPECT_FALSE(fs::exists(ZuGlobalVal::LOCAl_PATH + "kelvoria/.cache/none.png"));
  // Names that are no file are not asked for.
  EXPECT_EQ(ZuStorage::getInstance()->getCachePath("http://host/a/.."), "");
  EXPECT_EQ(ZuStorage::getInstance()->getCachePath("http://host/a/b/"),
            ZuGlobalVal::LOCAl_PATH + "kelvoria/.cache/b");
}

TEST_F(ZuImageButtonTest, TabColours) {
  START_EDITOR();
  kv::RefPtr<kv::Layout> panel = kv::Layout::create();
  kv::RefPtr<ZuImageButton> b = ZuImageButton::create();
  b->setBGTop(panel.get());
  b->setColor({10, 20, 30});
  b->chageColorPressedForTopMenu();
  EXPECT_EQ(panel->getBackGroundColor(), (kv::Color3B{255, 255, 255}));
  b->chageColorNormalForTopMenu();
  EXPECT_EQ(panel->getBackGroundColor(), (kv::Color3B{224, 219, 220}));
  EXPECT_EQ(b->getColor(), (kv::Color3B{255, 255, 255}));
}

TEST_F(ZuImageButtonTest, TapsActByImageTypeOncePerSecondAtMost) {
  START_EDITOR();
  const std::string link = "https://example.invalid/page";
  const std::string openUrl = "open_url;" + link + ";aaa";

  kv::RefPtr<ZuImageButton> web = addButton({320, 600});
  web->loadImage("", "", 100, false, false, ZuImageButton::kTypeShopBanner, link, "");
  web->setBannerAction("2");
  frames(0.15);
  tapButton(web.get());
  EXPECT_EQ(count(commands(), openUrl), 1);
  run("wait 1\n");
  tapButton(web.get());  // one second later: dropped
  EXPECT_EQ(count(commands(), openUrl), 1);
  run("wait 1\n");
  tapButton(web.get());  // two seconds after the first
  EXPECT_EQ(count(commands(), openUrl), 2);
  web->removeFromParent();

  {
    // A shop banner for a package acts only while a shop list is shown: nothing goes out here.
    kv::RefPtr<ZuImageButton> b = addButton({320, 600});
    b->loadImage("", "", 100, false, false, ZuImageButton::kTypeShopBanner, link, "");
    b->setBannerAction("1");
    tapButton(b.get());
    EXPECT_EQ(count(commands(), openUrl), 2);
    b->removeFromParent();
  }
  {
    // An ad image reports itself, then opens its web page.
    kv::RefPtr<ZuImageButton> b = addButton({320, 600});
    b->loadImage("", "", 100, false, false, ZuImageButton::kTypeAdImage, link, "");
    b->setBannerAction("2");
    kv::LogCapture log;
    tapButton(b.get());
    EXPECT_TRUE(log.contains("acton 2"));
    EXPECT_TRUE(log.contains("ad_id"));
    EXPECT_EQ(count(commands(), openUrl), 3);
    b->removeFromParent();
  }

  // A banner with any other action does nothing; a button of type -1 takes no touch at all.
  for (int type : {ZuImageButton::kTypeShopBanner, ZuImageButton::kTypeNoTouch}) {
    kv::RefPtr<ZuImageButton> b = addButton({320, 600});
    b->loadImage("", "", 100, false, false, type, link, "");
    b->setBannerAction("3");
    EXPECT_EQ(b->isTouchEnabled(), type >= 0);
    tapButton(b.get());
    EXPECT_EQ(count(commands(), openUrl), 3);
    b->removeFromParent();
  }
}

// The button does what needs no screen (a web page, the ad report) itself; everything else a
// tap does is the action its creator gave it, run once per accepted tap.
TEST_F(ZuImageButtonTest, TheCreatorsTapActionDoesWhatTheButtonCannot) {
  START_EDITOR();
  const std::string link = "https://example.invalid/page";
  const std::string openUrl = "open_url;" + link + ";aaa";
  struct Case {
    int type;
    const char* bannerAction;
    bool runsAction;
    bool opensPage;
    bool reportsAd;
  };
  const Case cases[] = {
      {ZuImageButton::kTypeShopBanner, "1", true, false, false},
      {ZuImageButton::kTypeShopBanner, "2", false, true, false},
      {ZuImageButton::kTypeAdImage, "1", true, false, true},
      {ZuImageButton::kTypeAdImage, "3", false, false, true},
      {ZuImageButton::kTypeBodyTab, "", true, false, false},
      {ZuImageButton::kTypeDecoItem, "", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " action " + c.bannerAction);
    kv::RefPtr<ZuImageButton> b = addButton({320, 600});
    b->loadImage("", "", 100, false, false, c.type, link, "");
    b->setBannerAction(c.bannerAction);
    std::vector<ZuImageButton*> tapped;
    b->setTapAction([&tapped](ZuImageButton& button) { tapped.push_back(&button); });
    const int pagesBefore = count(commands(), openUrl);
    kv::LogCapture log;
    tapButton(b.get());
    EXPECT_EQ(tapped,
              c.runsAction ? std::vector<ZuImageButton*>{b.get()} : std::vector<ZuImageButton*>{});
    EXPECT_EQ(count(commands(), openUrl) - pagesBefore, c.opensPage ? 1 : 0);
    EXPECT_EQ(log.contains("ad_id"), c.reportsAd);
    b->removeFromParent();
  }
}

TEST_F(ZuImageButtonTest, MenuTabsReachTheEditor) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_body\n");
  ZuImageButton* school = tab("tab_school");
  ASSERT_NE(school, nullptr);
  // Packages extracted in the same instant may list in either order, so the tab may sit past
  // the strip's right edge: tapTab scrolls it into view first.
  tapTab("tab_school");
  EXPECT_EQ(EditSceneProbe(editor).getTopMenuButtons()[EditSceneProbe(editor).getBodyTabIndex()],
            school);
  EXPECT_EQ(gridItems(), school->getEditorItem()->m_item_paths);
  EXPECT_EQ(school->getBGTop()->getBackGroundColor(), (kv::Color3B{255, 255, 255}));
  for (ZuImageButton* other : EditSceneProbe(editor).getTopMenuButtons())
    if (other != school) {
      EXPECT_EQ(other->getBGTop()->getBackGroundColor(), (kv::Color3B{224, 219, 220}));
    }
}

}  // namespace
}  // namespace kvtest

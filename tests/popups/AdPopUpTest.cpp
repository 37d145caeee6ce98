// The ad popup in the running app: shown at start only with ads and only once the help overlay
// has been seen, banners rotating every 3 s through the list, a banner tap reported to the server
// before its action, and closing by the close button and by the editor's back key.
#include <string>
#include <vector>

#include "core/canvas/ZuImageButton.h"
#include "core/screens/editor/EditHelpPopUp.h"
#include "popups/PopUpTestSupport.h"

namespace popuptest {
namespace {

const kv::Color3B kRed{230, 40, 40};
const kv::Color3B kGreen{40, 200, 60};
const kv::Color3B kBlue{40, 60, 230};
constexpr int kTouchSwitchFrames = 10;  // the editor gives the canvas its touch back after 0.1 s
constexpr int kColourTolerance = 3;

bool near(kv::Color3B a, kv::Color3B b) {
  return std::abs(a.r - b.r) <= kColourTolerance && std::abs(a.g - b.g) <= kColourTolerance &&
         std::abs(a.b - b.b) <= kColourTolerance;
}

std::string describe(kv::Color3B c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

using AdPopUpTest = PopUpTest;

TEST_F(AdPopUpTest, ShownAtStartOnlyWithAdsAndAfterTheHelpOverlay) {
  struct Case {
    const char* name;
    int ads;
    bool helpSeen;
    bool adPopUp;
    bool help;
  };
  const Case cases[] = {
      {"ads, help seen before", 2, true, true, false},
      {"one ad, help seen before", 1, true, true, false},
      {"no ads", 0, true, false, false},
      {"ads on the very first start", 2, false, false, true},
  };
  const std::vector<Ad> all = {{"ad1", "1", "pk1.zip", kRed}, {"ad2", "2", "http://x/", kGreen}};
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storage = temp.path / ("storage" + std::to_string(++runs));
    fs::create_directories(storage);
    serve(std::vector<Ad>(all.begin(), all.begin() + c.ads));
    launch(c.helpSeen);
    if (HasFatalFailure()) return;
    EXPECT_EQ(ZuGlobalVal::m_vt_ad.size(), static_cast<size_t>(c.ads));
    kv::Node* popup = editor->getChildByTag(EditScene::kPopUpTag);
    EXPECT_EQ(adPopUp() != nullptr, c.adPopUp);
    EXPECT_EQ(AdPopUp::mImp != nullptr, c.adPopUp);
    EXPECT_EQ(dynamic_cast<EditHelpPopUp*>(popup) != nullptr, c.help);
    // A popup keeps the canvas still; without one the canvas takes touches.
    EXPECT_EQ(canvasTakesTouches(), popup == nullptr);
    if (c.adPopUp) {
      ASSERT_NE(adPopUp()->getBanner(), nullptr);
      EXPECT_EQ(adPopUp()->getAdIndex(), 0u);
      EXPECT_EQ(adPopUp()->getBanner()->getParent(), adPopUp()->getAdPanel());
      EXPECT_EQ(adPopUp()->getBanner()->getImageType(), ZuImageButton::kTypeAdImage);
      EXPECT_EQ(adPopUp()->getBanner()->getLink(), all[0].target);
    }
  }
}

TEST_F(AdPopUpTest, ThreeAdsRotateInOrderEveryThreeSecondsShowingTheirPictures) {
  const std::vector<Ad> ads = {{"red", "1", "pk_red.zip", kRed},
                               {"green", "1", "pk_green.zip", kGreen},
                               {"blue", "2", "http://blue.example/", kBlue}};
  serve(ads);
  launch();
  if (HasFatalFailure()) return;
  ASSERT_NE(adPopUp(), nullptr);
  // Each banner downloads its picture the first time it shows; then the cache serves them.
  ASSERT_TRUE(picturesCached(ads));

  // Wait for a change, then time the following ones.
  AdPopUp* popup = adPopUp();
  auto waitForChange = [&](int& framesTaken) {
    const size_t before = popup->getAdIndex();
    framesTaken = 0;
    while (popup->getAdIndex() == before && framesTaken < 2 * kRotationFrames) {
      frames(1);
      ++framesTaken;
    }
  };
  int taken = 0;
  waitForChange(taken);
  for (int step = 0; step < 4; ++step) {
    const size_t from = popup->getAdIndex();
    waitForChange(taken);
    SCOPED_TRACE("change " + std::to_string(step) + " from ad " + std::to_string(from));
    EXPECT_NEAR(taken, kRotationFrames, 1);
    const size_t shown = popup->getAdIndex();
    EXPECT_EQ(shown, (from + 1) % ads.size());
    ASSERT_NE(popup->getBanner(), nullptr);
    EXPECT_EQ(popup->getBanner()->getLink(), ads[shown].target);
    // The cached picture replaces the previous banner in the same frame: no placeholder.
    EXPECT_EQ(popup->getAdPanel()->getChildren().size(), 1u);
    const kv::Color3B colour = bannerColour();
    EXPECT_TRUE(near(colour, ads[shown].colour))
        << describe(colour) << " instead of " << describe(ads[shown].colour);
  }
}

TEST_F(AdPopUpTest, OneAdKeepsItsBannerWithoutRotating) {
  serve({{"only", "1", "pk.zip", kBlue}});
  launch();
  if (HasFatalFailure()) return;
  ASSERT_NE(adPopUp(), nullptr);
  ZuImageButton* banner = adPopUp()->getBanner();
  ASSERT_TRUE(picturesCached({{"only", "1", "pk.zip", kBlue}}));
  frames(3 * kRotationFrames);
  EXPECT_EQ(adPopUp()->getBanner(), banner);
  EXPECT_EQ(adPopUp()->getAdIndex(), 0u);
  EXPECT_TRUE(near(bannerColour(), kBlue)) << describe(bannerColour());
}

TEST_F(AdPopUpTest, CloseButtonAndBackKeyRemoveItAndGiveTheCanvasItsTouchBack) {
  struct Case {
    const char* name;
    const char* script;
  };
  // Right after the start the editor's first back press only resets its bottom menu; the
  // second one removes the popup.
  const Case cases[] = {{"close button", "tap btn_close\n"}, {"back key", "back\nback\n"}};
  const std::vector<Ad> ads = {{"a", "1", "pk_a.zip", kRed}, {"b", "2", "http://b/", kGreen}};
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storage = temp.path / ("storage" + std::to_string(++runs));
    fs::create_directories(storage);
    serve(ads);
    launch();
    if (HasFatalFailure()) return;
    ASSERT_NE(adPopUp(), nullptr);
    EXPECT_FALSE(canvasTakesTouches());
    const size_t requestsBefore = commandRequests().size();

    run(c.script);
    EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
    EXPECT_EQ(AdPopUp::mImp, nullptr);
    frames(kTouchSwitchFrames);
    EXPECT_TRUE(canvasTakesTouches());
    // No rotation timer outlives the popup, and closing reports nothing.
    frames(2 * kRotationFrames);
    EXPECT_EQ(commandRequests().size(), requestsBefore);
    EXPECT_EQ(commandsStartingWith("open_url;"), 0);
    EXPECT_EQ(director->getSceneCount(), 2u);
  }
}

// The card's pink top band carries the title on the left and a dot in the middle: both sit on
// the band's middle line, the title's letters (descenders too) clear of the band's edges, in
// every language. Read from the screen at 640 x 1136 (one pixel a point), rows from the top.
TEST_F(AdPopUpTest, TitleAndDotSitInTheMiddleOfTheTopBand) {
  const kv::Color3B bandColour{0xFF, 0xD3, 0xDE};
  constexpr int kMinClearance = 6;
  for (const char* language : {"KO", "EN", "ZH", "JA"}) {
    SCOPED_TRACE(language);
    lang = language;
    storage = temp.path / (std::string("storage_") + language);
    fs::create_directories(storage);
    serve({{"a", "1", "pk_a.zip", kRed}});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_NE(adPopUp(), nullptr);
    director->drawScene();
    const kv::Image shot = director->getRenderer()->readPixels();
    auto at = [&](int x, int y) {
      const uint8_t* p = shot.getData() + (static_cast<size_t>(y) * shot.getWidth() + x) * 4;
      return kv::Color3B{p[0], p[1], p[2]};
    };
    // The band: the rows of its colour in a column right of the title, left of the close button.
    const int clearColumn = 450;
    int top = -1, bottom = -1;
    for (int y = 100; y < 300; ++y) {
      if (!near(at(clearColumn, y), bandColour)) continue;
      if (top < 0) top = y;
      bottom = y;
    }
    ASSERT_GT(top, 0);
    ASSERT_GT(bottom - top, 30) << "band " << top << ".." << bottom;
    const float middle = (top + bottom) / 2.0f;
    // The dot: the rows of the middle column that are not band colour, within the band.
    int dotTop = -1, dotBottom = -1;
    for (int y = top; y <= bottom; ++y) {
      if (near(at(320, y), bandColour)) continue;
      if (dotTop < 0) dotTop = y;
      dotBottom = y;
    }
    ASSERT_GT(dotTop, 0);
    EXPECT_NEAR((dotTop + dotBottom) / 2.0f, middle, 1.0f) << "dot " << dotTop << ".." << dotBottom;
    // The title's ink: rows with a pixel of its deep pink left of the dot (the dimmed screen
    // outside the card's round corner is grey).
    int inkTop = -1, inkBottom = -1;
    for (int y = top; y <= bottom; ++y) {
      for (int x = 30; x < 300; ++x) {
        const kv::Color3B c = at(x, y);
        if (c.r < 200 || c.g > 180) continue;
        if (inkTop < 0) inkTop = y;
        inkBottom = y;
        break;
      }
    }
    ASSERT_GT(inkTop, 0) << "no title in the band";
    EXPECT_GE(inkTop - top, kMinClearance) << "ink " << inkTop << ".." << inkBottom;
    EXPECT_GE(bottom - inkBottom, kMinClearance) << "ink " << inkTop << ".." << inkBottom;
    EXPECT_NEAR((inkTop + inkBottom) / 2.0f, middle, 2.5f)
        << "ink " << inkTop << ".." << inkBottom << ", band " << top << ".." << bottom;
  }
}

TEST_F(AdPopUpTest, BannerTapReportsTheAdThenActsByItsAction) {
  struct Case {
    const char* name;
    Ad ad;
    std::string openUrl;  // the host command expected, "" for none
    bool shop;            // the editor is asked to open the shop at the target
  };
  const Case cases[] = {
      {"web page",
       {"ad_web", "2", "https://example.com/sale?x=1", kGreen},
       "open_url;https://example.com/sale?x=1;aaa",
       false},
      {"shop package", {"ad_shop", "1", "2024_pranz_wedding.zip", kRed}, "", true},
      {"unknown action", {"ad_none", "7", "whatever", kBlue}, "", false},
      // A server address must not add fields to the host command.
      {"address with a separator",
       {"ad_semi", "2", "http://x/a;b", kGreen},
       "open_url;http://x/a%3Bb;aaa",
       false},
  };
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storage = temp.path / ("storage" + std::to_string(++runs));
    fs::create_directories(storage);
    serve({c.ad});
    launch();
    if (HasFatalFailure()) return;
    ASSERT_NE(adPopUp(), nullptr);
    ASSERT_TRUE(picturesCached({c.ad}));
    frames(2);
    const size_t scenesBefore = director->getSceneCount();

    kv::LogCapture log;
    run("tap panel_ad\n");
    EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
    EXPECT_EQ(AdPopUp::mImp, nullptr);
    EXPECT_TRUE(log.contains("acton " + c.ad.action));
    EXPECT_TRUE(serverGot("CMD202 param=" + c.ad.id)) << "no ad report for " << c.ad.id;

    EXPECT_EQ(commandsStartingWith("open_url;"), c.openUrl.empty() ? 0 : 1);
    if (!c.openUrl.empty()) {
      const std::vector<std::string> sent = commands();
      EXPECT_EQ(sent.back(), c.openUrl);
    }
    // The shop list opens at the package (until it exists the editor logs the request).
    const bool shopAsked =
        director->getSceneCount() > scenesBefore || log.contains("shop for package " + c.ad.target);
    EXPECT_EQ(shopAsked, c.shop);
    if (!c.shop) {
      frames(kTouchSwitchFrames);
      EXPECT_TRUE(canvasTakesTouches());
    }
  }
}

}  // namespace
}  // namespace popuptest

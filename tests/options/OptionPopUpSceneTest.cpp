// The options panel over the editor: opening and closing (button, swipe, back key) with the
// canvas touch switching, every entry's host command, the floating switch and its setting,
// the labels per language, the privacy link, and the gesture split of its scroll and page view.
#include "tests/options/OptionsTestSupport.h"

namespace kvtest {
namespace {

using OptionPopUpSceneTest = OptionsTest;

TEST_F(OptionPopUpSceneTest, OptionButtonOpensThePanelAndTheCanvasGoesStill) {
  START_EDITOR();
  ASSERT_TRUE(canvas()->isTouchEnable());
  openOptions();
  EXPECT_EQ(OptionPopUpScene::mImp, options());
  EXPECT_EQ(options()->getParent(), editor);
  EXPECT_TRUE(shown("btn_notice"));
  frames(0.1);
  EXPECT_FALSE(canvas()->isTouchEnable());
  // A tap where the face stands reaches the panel, not the canvas.
  tapWorld(onScreen({425, 330}));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
}

TEST_F(OptionPopUpSceneTest, EveryEntrySendsItsCommand) {
  START_EDITOR();
  setUserValues();
  openOptions();
  struct Entry {
    const char* widget;
    std::string command;
  };
  const Entry entries[] = {
      {"btn_notice", "notice;" + userAndNick()},
      {"btn_contact_us", "contact_us;" + macAndUser()},
      {"btn_review", "review;" + macAndUser()},
      {"btn_default_face", "default;" + macAndUser()},
      {"btn_fanpage", "fanpage;" + userAndNick()},
      {"btn_favorite", "recomm;" + userAndNick()},
      {"icon_ferrow", "app_ferrow;" + userAndNick()},
      {"icon_pirelo", "app_pirelo;" + userAndNick()},
      {"icon_brevik", "app_brevik;" + userAndNick()},
      {"panel_privacy_touch",
       std::string("open_url;") + OptionPopUpScene::kPrivacyPolicyUrl + ";aaa"},
  };
  for (const Entry& entry : entries) {
    SCOPED_TRACE(entry.widget);
    // Bring the entry into the view first: the list is clipped.
    kv::Rect view = worldBox("scrollview");
    if (!view.containsPoint(centre(entry.widget))) scrollView()->jumpToBottom();
    ASSERT_TRUE(view.containsPoint(centre(entry.widget)));
    size_t before = commands().size();
    tapWorld(centre(entry.widget));
    std::vector<std::string> sent = commands();
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back(), entry.command);
    EXPECT_NE(options(), nullptr);  // entries leave the panel open
  }
}

TEST_F(OptionPopUpSceneTest, EntriesActOnTouchEndOnly) {
  START_EDITOR();
  openOptions();
  size_t before = commands().size();
  down(centre("btn_notice"));
  EXPECT_EQ(commands().size(), before);
  up(centre("btn_notice"));
  EXPECT_EQ(commands().size(), before + 1);
}

TEST_F(OptionPopUpSceneTest, FloatingSwitchBothWaysIsStoredAndSurvivesARestart) {
  START_EDITOR();
  setUserValues();
  openOptions();
  auto* button = static_cast<kv::Button*>(find("btn_floating_on_off"));
  EXPECT_EQ(picture(button->getTextureNormal()), OptionPopUpScene::kSwitchOn);
  EXPECT_EQ(picture(button->getTexturePressed()), OptionPopUpScene::kSwitchOff);
  EXPECT_EQ(picture(button->getTextureDisabled()), OptionPopUpScene::kSwitchOff);

  run("tap btn_floating_on_off\n");
  EXPECT_TRUE(OptionPopUpScene::m_is_no_floating);
  EXPECT_EQ(commands().back(), "floating_off;" + userAndNick());
  EXPECT_EQ(picture(button->getTextureNormal()), OptionPopUpScene::kSwitchOff);
  EXPECT_EQ(picture(button->getTexturePressed()), OptionPopUpScene::kSwitchOn);
  EXPECT_EQ(picture(button->getTextureDisabled()), OptionPopUpScene::kSwitchOn);
  // Flushed at once: a fresh reading of the file sees it.
  kv::Settings::destroyInstance();
  kv::Settings::getInstance()->setFilePath((data() / "settings.kv").string());
  EXPECT_TRUE(kv::Settings::getInstance()->getBoolForKey("floating", false));

  START_EDITOR();  // the app again, same storage
  EXPECT_TRUE(OptionPopUpScene::m_is_no_floating);
  // The host log starts afresh with the app; the editor's start told the host.
  EXPECT_EQ(count(commands(), "floating_off;" + userAndNick()), 1);
  openOptions();
  button = static_cast<kv::Button*>(find("btn_floating_on_off"));
  EXPECT_EQ(picture(button->getTextureNormal()), OptionPopUpScene::kSwitchOff);

  run("tap btn_floating_on_off\n");
  EXPECT_FALSE(OptionPopUpScene::m_is_no_floating);
  EXPECT_EQ(commands().back(), "floating_on;" + userAndNick());
  EXPECT_EQ(picture(button->getTextureNormal()), OptionPopUpScene::kSwitchOn);
  EXPECT_FALSE(kv::Settings::getInstance()->getBoolForKey("floating", true));
}

TEST_F(OptionPopUpSceneTest, VersionAndSerialNumber) {
  START_EDITOR();
  ZuGlobalVal::APP_VERSION = "4.2.1";
  ZuGlobalVal::MAC_ADDRESS = "02:00:00:aa:bb:cc";
  openOptions();
  EXPECT_EQ(text("lbl_version"), "Ver.4.2.1");
  EXPECT_EQ(text("lbl_sn"), "SN:02:00:00:aa:bb:cc");
}

struct LanguageCase {
  const char* lang;
  const char* policy;
  bool subTexts;
};

class OptionLabelsByLanguage : public OptionsTest,
                               public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(OptionLabelsByLanguage, LabelsComeFromTheTable) {
  const LanguageCase& c = GetParam();
  START_EDITOR(EditorStart{640, 1136, c.lang, "", true});
  openOptions();
  for (int i = 0; i <= 9; ++i) {
    std::string key = "option_text0" + std::to_string(i);
    EXPECT_EQ(text("lbl_" + key), table(key)) << key;
    EXPECT_FALSE(table(key).empty()) << key;
  }
  EXPECT_EQ(text("lbl_option_ferrow"), table("option_text13"));
  EXPECT_EQ(text("lbl_option_pirelo"), table("option_text15"));
  EXPECT_EQ(text("lbl_option_brevik"), table("option_text16"));
  EXPECT_EQ(text("lbl_option_text11"), table("option_text10"));
  EXPECT_EQ(text("lbl_option_language"), table("option_language"));
  EXPECT_EQ(find("lbl_option_sub_text01")->isVisible(), c.subTexts);
  EXPECT_EQ(find("lbl_option_sub_text02")->isVisible(), c.subTexts);

  kv::Text* link = options()->getPolicyLink();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->getString(), c.policy);
  EXPECT_EQ(link->getParent(), find("lbl_version"));
  EXPECT_FLOAT_EQ(link->getScaleX(), 0.5f);
  EXPECT_EQ(link->getColor(), kv::Color3B(102, 102, 102));
  // The link stands 140 points above the version label's centre, its touch area around it.
  EXPECT_NEAR(centre("lbl_privacy_policy").y - centre("lbl_version").y, 140, 0.5);
  EXPECT_NEAR(centre("lbl_privacy_policy").x, centre("lbl_version").x, 0.5);
  kv::Rect area = worldBox("panel_privacy_touch");
  kv::Rect text = worldBox("lbl_privacy_policy");
  EXPECT_LE(area.minX(), text.minX());
  EXPECT_GE(area.maxX(), text.maxX());
  EXPECT_LE(area.minY(), text.minY());
  EXPECT_GE(area.maxY(), text.maxY());
  kv::Rect line = worldBox("panel_privacy_underline");
  EXPECT_NEAR(line.size.width, text.size.width, 0.5);
  EXPECT_LE(line.maxY(), text.midY());
}

INSTANTIATE_TEST_SUITE_P(Languages, OptionLabelsByLanguage,
                         ::testing::Values(LanguageCase{"EN", "View Privacy Policy", false},
                                           LanguageCase{"KO", "개인정보처리방침 보기", true},
                                           LanguageCase{"JA", "View Privacy Policy", false},
                                           LanguageCase{"ZH", "View Privacy Policy", false}),
                         [](const auto& info) { return std::string(info.param.lang); });

TEST_F(OptionPopUpSceneTest, CloseButtonGivesTheCanvasBackAfterATenthOfASecond) {
  START_EDITOR();
  openOptions();
  frames(0.2);
  ASSERT_FALSE(canvas()->isTouchEnable());
  run("tap btn_close\n");
  EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  EXPECT_EQ(OptionPopUpScene::mImp, nullptr);
  EXPECT_FALSE(canvas()->isTouchEnable());
  frames(0.1);
  EXPECT_TRUE(canvas()->isTouchEnable());
}

TEST_F(OptionPopUpSceneTest, SwipingToTheSecondPageCloses) {
  START_EDITOR();
  openOptions();
  frames(0.2);
  size_t before = commands().size();
  kv::Vec2 start = centre("btn_notice");
  drag(start, start + kv::Vec2(-420, -20));
  frames(0.1);
  EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr) << "the page turn ends";
  frames(1);
  EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  EXPECT_TRUE(canvas()->isTouchEnable());
  EXPECT_EQ(commands().size(), before);  // the row under the finger did not fire
}

TEST_F(OptionPopUpSceneTest, ShortSwipeSnapsBackAndStaysOpen) {
  START_EDITOR();
  openOptions();
  kv::Vec2 start = centre("btn_help");
  drag(start, start + kv::Vec2(-150, 0));
  frames(1);
  ASSERT_NE(options(), nullptr);
  EXPECT_EQ(pageView()->getCurPageIndex(), 0);
  EXPECT_FLOAT_EQ(pageView()->getPagesOffset(), 0);
}

TEST_F(OptionPopUpSceneTest, BackKeyClosesThePanel) {
  START_EDITOR();
  run("back\n");  // the editor's first press only resets its menu
  openOptions();
  frames(0.2);
  run("back\n");
  EXPECT_EQ(options(), nullptr);
  EXPECT_FALSE(EditSceneProbe(editor).isBackPressed());
  frames(0.1);
  EXPECT_TRUE(canvas()->isTouchEnable());
}

// The first move decides: |dx| + 10 > |dy| is sideways (the pages follow), otherwise the list
// scrolls. The list starts at its bottom so that a downward move can scroll it.
struct SplitCase {
  float dx, dy;  // the first move: sideways to the left, down
  bool horizontal;
};

class GestureSplit : public OptionsTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(GestureSplit, FirstMoveDecidesForTheWholeTouch) {
  const SplitCase& c = GetParam();
  START_EDITOR();
  openOptions();
  scrollView()->jumpToBottom();
  const float listAtBottom = scrollView()->getInnerContainerPosition().y;
  kv::Vec2 start = centre("btn_floating_on_off");
  size_t before = commands().size();
  down(start);
  moveTo(start + kv::Vec2(-c.dx, -c.dy));
  // Further moves along the same line, much longer.
  moveTo(start + kv::Vec2(-c.dx, -c.dy) * 8);
  const float pages = pageView()->getPagesOffset();
  const float list = scrollView()->getInnerContainerPosition().y;
  if (c.horizontal) {
    EXPECT_LT(pages, 0);
    EXPECT_FLOAT_EQ(list, listAtBottom);
  } else {
    EXPECT_FLOAT_EQ(pages, 0);
    EXPECT_LT(list, listAtBottom);
  }
  // Moving straight down now does not change the decision.
  moveTo(start + kv::Vec2(-c.dx * 8, -200));
  if (c.horizontal)
    EXPECT_FLOAT_EQ(scrollView()->getInnerContainerPosition().y, listAtBottom);
  else
    EXPECT_FLOAT_EQ(pageView()->getPagesOffset(), 0);
  up(start + kv::Vec2(-c.dx * 8, -200));
  frames(1);
  EXPECT_NE(options(), nullptr);         // not far enough to turn the page
  EXPECT_EQ(commands().size(), before);  // the switch under the finger stayed as it was
}

INSTANTIATE_TEST_SUITE_P(Moves, GestureSplit,
                         ::testing::Values(SplitCase{5, 14, true}, SplitCase{5, 16, false},
                                           SplitCase{20, 25, true}, SplitCase{2, 11, true},
                                           SplitCase{1, 12, false}));

TEST_F(OptionPopUpSceneTest, TallScreenGrowsTheListToTheBottomEdge) {
  START_EDITOR(EditorStart{640, 1280, "EN", "", true});
  openOptions();
  const float surplus = 1280 - 1136;
  EXPECT_FLOAT_EQ(scrollView()->getContentSize().height, 1048 + surplus);
  EXPECT_FLOAT_EQ(scrollView()->getContentSize().width, 640);
  kv::Rect list = worldBox("scrollview");
  EXPECT_NEAR(list.minY(), 0, 0.5);
  EXPECT_NEAR(worldBox("panel_option_title").maxY(), 1280, 0.5);
  // The first row sits right under the title bar.
  EXPECT_NEAR(worldBox("btn_notice").maxY(), 1280 - 88 - 16 - 4, 0.5);
}

TEST_F(OptionPopUpSceneTest, HelpOpensOverThePanelAndComesBackToIt) {
  START_EDITOR();
  openOptions();
  run("tap btn_help\n");
  ASSERT_NE(find("help_img_00"), nullptr);  // the help screen runs
  run("tap btn_back\n");
  EXPECT_NE(options(), nullptr);
  EXPECT_EQ(OptionPopUpScene::mImp, options());
  frames(0.2);
  EXPECT_FALSE(canvas()->isTouchEnable());
  EXPECT_TRUE(shown("btn_notice"));
}

}  // namespace
}  // namespace kvtest

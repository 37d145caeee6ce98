// The editor's back key: its four rules in order, the Kakao popup on the first press ever, the
// 3-second window of the exit sequence, and the Kakao popup's OK button.
#include "editor/EditorTestSupport.h"

#include "core/screens/popups/KakaoPopUp.h"
#include "engine/ui/Text.h"

namespace kvtest {
namespace {

class EditSceneBackKeyTest : public EditorTest {
 protected:
  const std::string preExit = "pre_app_exit;sdfsd";
  int sent(const std::string& command) { return count(commands(), command); }
  bool kakaoShown() {
    return dynamic_cast<KakaoPopUp*>(editor->getChildByTag(EditScene::kPopUpTag));
  }
  void markKakaoSeen() {
    kv::Settings::getInstance()->setBoolForKey("kakao_popup", true);
    kv::Settings::getInstance()->flush();
  }
};

TEST_F(EditSceneBackKeyTest, FirstPressRightAfterStartOnlyResetsTheMenu) {
  START_EDITOR();
  ASSERT_EQ(editor->getBottomMenu(), -1);
  run("back\n");
  EXPECT_EQ(editor->getBottomMenu(), 0);
  EXPECT_EQ(toasts(), 0);
  EXPECT_EQ(sent(preExit), 0);
  EXPECT_FALSE(EditSceneProbe(editor).isBackPressed());
  EXPECT_FALSE(kakaoShown());
}

// After the shop, the gallery or saving, no menu is open: the next press is a real first press,
// not one spent on settling the bottom menu.
TEST_F(EditSceneBackKeyTest, PressAfterAChoiceWithoutMenuIsNotLost) {
  struct Case {
    const char* name;
    const char* script;
    int choice;  // the bottom-menu choice it leaves
  };
  const Case cases[] = {
      {"shop", "tap btn_shop\nwait 0.5\nback\nwait 0.5\n", 4},  // the shop's back pops it
      {"gallery", "tap btn_gallery\nwait 0.3\n", 3},
      {"save", "tap btn_save\nwait 0.5\n", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    START_EDITOR();
    run("back\n");  // right after start: only settles the menu
    run(c.script);
    ASSERT_EQ(director->getRunningScene(), scene.get());
    ASSERT_EQ(editor->getBottomMenu(), c.choice);
    const int toastsBefore = toasts();
    run("back\n");
    EXPECT_EQ(editor->getBottomMenu(), 0);
    EXPECT_TRUE(kakaoShown());
    EXPECT_EQ(toasts(), toastsBefore + 1);
    EXPECT_EQ(sent(preExit), 1);
    EXPECT_TRUE(EditSceneProbe(editor).isBackPressed());
    stop();
    std::filesystem::remove_all(data());
    std::filesystem::remove(hostLogPath());
  }
}

TEST_F(EditSceneBackKeyTest, OpenMenuClosesBeforeThePopup) {
  START_EDITOR();
  run("back\n");
  editor->addChild(kv::Layer::create().get(), 0, EditScene::kPopUpTag);  // any tagged popup
  run("tap btn_body\n");
  ASSERT_EQ(editor->getBottomMenu(), 1);
  run("back\n");
  EXPECT_EQ(editor->getBottomMenu(), 0);
  EXPECT_NE(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  canvas()->setTouchEnable(false);
  run("back\n");
  EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  EXPECT_FALSE(canvas()->isTouchEnable());  // on again 0.1 s later
  frames(0.1);
  EXPECT_TRUE(canvas()->isTouchEnable());
  EXPECT_EQ(toasts(), 0);
  EXPECT_EQ(sent(preExit), 0);
}

TEST_F(EditSceneBackKeyTest, KakaoOnTheFirstPressEverThenExitWithinThreeSeconds) {
  START_EDITOR();
  run("back\n");  // menu -1 -> 0
  run("back\n");  // the first real press
  EXPECT_TRUE(kakaoShown());
  EXPECT_FALSE(canvas()->isTouchEnable());
  EXPECT_TRUE(kv::Settings::getInstance()->getBoolForKey("kakao_popup", false));
  EXPECT_EQ(toasts(), 1);
  EXPECT_EQ(count(hostLog(), "showToast\tPress back again to exit."), 1);
  EXPECT_EQ(sent(preExit), 1);
  EXPECT_TRUE(EditSceneProbe(editor).isBackPressed());
  auto* text = static_cast<kv::Text*>(find("lbl_kakao_popup_text00"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->getString(), "Enjoying Kelvoria?");

  run("wait 1\nback\n");  // removes the popup instead of leaving
  EXPECT_FALSE(kakaoShown());
  EXPECT_EQ(sent("finish;on"), 0);
  frames(0.1);
  EXPECT_TRUE(canvas()->isTouchEnable());

  run("wait 1\nback\n");  // within 3 s of the first press: the exit sequence
  EXPECT_EQ(sent("finish;on"), 1);
  EXPECT_EQ(editor->getChildrenCount(), 0u);
  EXPECT_EQ(editor->getRenderManager(), nullptr);
  EXPECT_TRUE(director->isEnded());  // the simulated host closes the app on "finish;"
  // Nothing is left to point into the removed tree: more presses and timers are harmless.
  editor->onBackKey();
  frames(3.5);
}

TEST_F(EditSceneBackKeyTest, PressAfterMoreThanThreeSecondsIsANewFirstPress) {
  START_EDITOR();
  markKakaoSeen();
  run("back\nback\n");
  EXPECT_FALSE(kakaoShown());
  EXPECT_EQ(sent(preExit), 1);
  run("wait 3.1\n");
  EXPECT_FALSE(EditSceneProbe(editor).isBackPressed());
  run("back\n");
  EXPECT_EQ(sent(preExit), 2);
  EXPECT_EQ(toasts(), 2);
  EXPECT_FALSE(kakaoShown());
  EXPECT_TRUE(EditSceneProbe(editor).isBackPressed());
  EXPECT_EQ(sent("finish;on"), 0);
}

TEST_F(EditSceneBackKeyTest, ExitWithTheFloatingButtonOff) {
  START_EDITOR();
  markKakaoSeen();
  OptionPopUpScene::m_is_no_floating = true;
  run("back\nback\nwait 2.9\nback\n");
  EXPECT_EQ(sent("finish;off"), 1);
  EXPECT_EQ(sent("finish;on"), 0);
}

TEST_F(EditSceneBackKeyTest, KakaoOkAsksForTheReviewPage) {
  START_EDITOR();
  run("back\nback\n");
  ASSERT_TRUE(kakaoShown());
  run("tap btn_ok\n");
  EXPECT_FALSE(kakaoShown());
  EXPECT_EQ(sent("review;" + ZuGlobalVal::USER_CODE + ";" + ZuGlobalVal::NICK_NAME + ";aaa"), 1);
  frames(0.1);
  EXPECT_TRUE(canvas()->isTouchEnable());
  // The second start remembers that the popup was shown.
  START_EDITOR();
  run("back\nback\n");
  EXPECT_FALSE(kakaoShown());
}

TEST_F(EditSceneBackKeyTest, PopUpTakesTouchesBeforeTheEditorButtons) {
  START_EDITOR();
  run("back\nback\n");
  ASSERT_TRUE(kakaoShown());
  // The bottom menu lies under the popup's dimmed backdrop: a tap there does nothing.
  run("tap btn_body\n");
  EXPECT_EQ(editor->getBottomMenu(), 0);
  EXPECT_TRUE(kakaoShown());
}

}  // namespace
}  // namespace kvtest

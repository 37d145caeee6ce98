// The language chooser pushed from the options panel: what opening it tells the host, the
// rows' order, each pick (table, APP_TYPE, radio pictures, title, the editor's title), the
// back button and the back key.
#include "tests/options/OptionsTestSupport.h"

namespace kvtest {
namespace {

// Taps its way from a headless editor through the options panel into the language chooser, then
// compares the screen with the host's command log, the globals and the language table. The chooser
// runs as a second scene above the editor's, so the plain widget lookups read the chooser while
// editorTitle() reads the editor beneath it. START_EDITOR must come before openLanguage(), which
// needs a running editor to tap in.
class LanguageSceneTest : public OptionsTest {
 protected:
  void openLanguage() {
    openOptions();
    run("tap btn_language\n");
    ASSERT_NE(LanguageScene::mImp, nullptr);
  }
  // Searches the editor's own layer, because text("lbl_title") finds the chooser's label of the
  // same name while the chooser runs.
  std::string editorTitle() const {
    auto* title =
        dynamic_cast<kv::Text*>(EditSceneProbe(editor).getUILayer()->findByName("lbl_title"));
    return title ? title->getString() : "<no title>";
  }
  // The code whose radio shows the checked picture; "" when none or several do.
  std::string checked() const {
    const std::pair<const char*, const char*> radios[] = {
        {"cb_korea", "KO"}, {"cb_english", "EN"}, {"cb_chinese", "ZH"}, {"cb_japan", "JA"}};
    std::string code;
    // Counting keeps a double mark from passing as a pick: with KO and EN both on, code ends as
    // "EN" but on is 2, so the result is "".
    int on = 0;
    for (const auto& [name, c] : radios) {
      std::string shown = imageOf(name);
      if (shown == LanguageScene::kRadioOn) {
        code = c;
        ++on;
      } else {
        // A missing widget or a third picture fails here instead of counting as an unchecked
        // radio.
        EXPECT_EQ(shown, LanguageScene::kRadioOff) << name;
      }
    }
    return on == 1 ? code : "";
  }
};

TEST_F(LanguageSceneTest, LanguageButtonClosesTheOptionsAndOpensTheChooser) {
  START_EDITOR();
  openOptions();
  frames(0.2);
  run("tap btn_language\n");
  EXPECT_EQ(editor->getChildByTag(EditScene::kPopUpTag), nullptr);
  ASSERT_NE(LanguageScene::mImp, nullptr);
  // Opening alone already reports the current language, before a row is tapped.
  EXPECT_EQ(commands().back(), "chage_language;EN");
  EXPECT_EQ(checked(), "EN");
  EXPECT_EQ(text("lbl_title"), "Language");
  EXPECT_EQ(director->getSceneCount(), 2u);
}

TEST_F(LanguageSceneTest, RowsStandKoreanEnglishJapaneseChinese) {
  START_EDITOR();
  openLanguage();
  // World y grows upwards, so the higher row has the larger y.
  const float korea = centre("btn_korea").y, english = centre("btn_english").y,
              japan = centre("btn_japan").y, chinese = centre("btn_chinese").y;
  EXPECT_GT(korea, english);
  EXPECT_GT(english, japan);
  EXPECT_GT(japan, chinese);
  EXPECT_LT(worldBox("btn_korea").maxY(), worldBox("panel_language_title").minY());
}

struct PickCase {
  const char* row;
  const char* code;
  const char* appType;
};

class LanguagePick : public LanguageSceneTest, public ::testing::WithParamInterface<PickCase> {};

TEST_P(LanguagePick, PickLoadsTheTableAndTellsHostAndEditor) {
  const PickCase& c = GetParam();
  // Start in another language than the one picked.
  START_EDITOR(EditorStart{640, 1136, std::string(c.code) == "KO" ? "EN" : "KO", "", true});
  openLanguage();
  run(std::string("tap ") + c.row + "\n");
  EXPECT_EQ(ZuGlobalVal::LANGUAGE, c.code);
  EXPECT_EQ(ZuGlobalVal::APP_TYPE, c.appType);
  EXPECT_EQ(LanguageScene::mImp->getSelected(), c.code);
  EXPECT_EQ(commands().back(), std::string("chage_language;") + c.code);
  EXPECT_EQ(checked(), c.code);
  // The new table is in use at once: the chooser's title and the editor's title.
  std::string expectedTitle = table("language_title");
  // An empty table text would match an empty label and prove nothing.
  EXPECT_FALSE(expectedTitle.empty());
  EXPECT_EQ(text("lbl_title"), expectedTitle);
  EXPECT_EQ(editorTitle(), table("editor_title"));

  run("tap btn_back\n");
  // The same editor scene comes back, not a rebuilt one, so its title must have changed in place.
  EXPECT_EQ(director->getRunningScene(), scene.get());
  EXPECT_EQ(editorTitle(), table("editor_title"));
  EXPECT_TRUE(canvas()->isTouchEnable());
  // The options opened again speak the new language.
  openOptions();
  EXPECT_EQ(text("lbl_option_text00"), table("option_text00"));
}

INSTANTIATE_TEST_SUITE_P(Rows, LanguagePick,
                         ::testing::Values(PickCase{"btn_korea", "KO", "FREE"},
                                           PickCase{"btn_english", "EN", "G_FREE"},
                                           PickCase{"btn_chinese", "ZH", "G_FREE"},
                                           PickCase{"btn_japan", "JA", "G_FREE"}),
                         [](const auto& info) { return std::string(info.param.code); });

TEST_F(LanguageSceneTest, JapaneseTextsAreTheJapaneseTable) {
  START_EDITOR();
  openLanguage();
  run("tap btn_japan\n");
  // A literal, because comparing with table() alone would also pass if the wrong table were
  // loaded.
  EXPECT_EQ(text("lbl_title"), "言語");
  run("tap btn_back\n");
  EXPECT_EQ(editorTitle(), table("editor_title"));
}

TEST_F(LanguageSceneTest, BackKeyDoesNothingHere) {
  START_EDITOR();
  openLanguage();
  size_t before = commands().size();
  // Pressed twice because the editor's first press may only reset its menu; a second one reaching
  // it would show.
  run("back\nback\n");
  EXPECT_NE(LanguageScene::mImp, nullptr);
  EXPECT_EQ(director->getSceneCount(), 2u);
  EXPECT_FALSE(EditSceneProbe(editor).isBackPressed());
  EXPECT_EQ(commands().size(), before);
}

TEST_F(LanguageSceneTest, TallScreenKeepsTheListUnderTheTitle) {
  START_EDITOR(EditorStart{640, 1280, "EN", "", true});
  openLanguage();
  EXPECT_NEAR(worldBox("panel_language_title").maxY(), 1280, 0.5);
  // The title bar takes 88 points, leaving 1192; the row's top is 24 lower, at 1168.
  EXPECT_NEAR(worldBox("btn_korea").maxY(), 1280 - 88 - 16 - 8, 0.5);
  // The surplus over 1136 is 144, and 1048 + 144 = 1192 fills the space below the title bar
  // exactly.
  EXPECT_FLOAT_EQ(find("scrollview")->getContentSize().height, 1048 + 144);
  EXPECT_NEAR(worldBox("scrollview").minY(), 0, 0.5);
  EXPECT_FALSE(find("scrollview")->isTouchEnabled());
}

}  // namespace
}  // namespace kvtest

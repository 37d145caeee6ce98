// Renders the options panel, the language chooser and the help screen in the four languages
// and on a taller screen into PNG files below the build folder (options-shots/), for a person
// to look at.
#include "tests/options/OptionsTestSupport.h"

namespace kvtest {
namespace {

class OptionsLookTest : public OptionsTest {
 protected:
  void shot(const std::string& name) {
    fs::path dir = fs::path(KELVORIA_BINARY_DIR) / "options-shots";
    fs::create_directories(dir);
    kv::Image image = screen();
    ASSERT_TRUE(image.saveToPng((dir / (name + ".png")).string(), false));
  }
};

class OptionsLookByLanguage : public OptionsLookTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(OptionsLookByLanguage, OptionsLanguageAndHelp) {
  const std::string lang = GetParam();
  START_EDITOR(EditorStart{640, 1136, lang, "", true});
  run("tap btn_option\nwait 0.3\n");
  shot("options_" + lang);
  drag({320, 300}, {320, 900});
  frames(1.5);
  shot("options_end_" + lang);
  drag({320, 900}, {320, 300});
  frames(1.5);
  run("tap btn_help\nwait 0.3\n");
  shot("help_" + lang);
  run("back\nwait 0.2\ntap btn_language\nwait 0.3\n");
  shot("language_" + lang);
}

INSTANTIATE_TEST_SUITE_P(Languages, OptionsLookByLanguage,
                         ::testing::Values("EN", "KO", "JA", "ZH"));

TEST_F(OptionsLookTest, TallAndShortScreens) {
  for (int height : {1280, 960}) {
    START_EDITOR(EditorStart{640, height, "KO", "", true});
    const std::string size = std::to_string(height);
    run("tap btn_option\nwait 0.3\n");
    shot("options_" + size);
    run("tap btn_help\nwait 0.3\n");
    shot("help_" + size);
    run("back\nwait 0.2\ntap btn_language\nwait 0.3\n");
    shot("language_" + size);
  }
}

}  // namespace
}  // namespace kvtest

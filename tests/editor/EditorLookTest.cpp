// Renders the editor in its main states into PNG files below the build folder
// (editor-shots/), for a person to look at, and checks that they are what the screen shows.
#include "tests/editor/EditorTestSupport.h"

namespace kvtest {
namespace {

class EditorLookTest : public EditorTest {
 protected:
  void shot(const std::string& name) {
    fs::path dir = fs::path(KELVORIA_BINARY_DIR) / "editor-shots";
    fs::create_directories(dir);
    kv::Image image = screen();
    ASSERT_TRUE(image.saveToPng((dir / (name + ".png")).string(), false));
  }
};

TEST_F(EditorLookTest, MainStates) {
  START_EDITOR();
  frames(0.5);
  shot("start");
  run("tap btn_body\nwait 0.2\n");
  shot("body_menu");
  run("tap btn_body\nwait 0.2\n");
  tapWorld(onScreen({455, 600}));
  frames(0.2);
  shot("item_selected");
  tapWorld(onScreen({425, 330}));
  frames(0.2);
  shot("face_selected");
  tapWorld(onScreen({425, 330}));
  frames(0.2);
  shot("face_popup");
  run("wait 0.2\n");
  shot("face_popup_short");
  run("tap btn_cancel\nwait 0.2\nback\nwait 0.2\n");
  shot("kakao");
}

TEST_F(EditorLookTest, HelpAndShortScreen) {
  START_EDITOR(EditorStart{640, 960, "KO", "", false});
  frames(0.5);
  shot("help_960_ko");
  run("tap btn_close\nwait 0.2\n");
  shot("start_960");
}

}  // namespace
}  // namespace kvtest

// Renders the editor in its main states and compares each picture with the reference committed
// in tests/editor/refs/ (a small per-channel tolerance for rounding in the GL driver). Every
// picture is also written below the build folder (editor-shots/) for a person to look at. When
// the look changes on purpose, `./dev refs` (KELVORIA_UPDATE_REFS=1) writes the references anew.
#include <cstdlib>

#include "support/HeadlessTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

namespace kvtest {
namespace {

// A channel may differ by this much; this many pixels in a million may differ by more (edges
// of text and rotated pictures, where drivers round differently).
constexpr int kChannelTolerance = 8;
constexpr int kOutliersPerMillion = 500;

class EditorLookTest : public EditorTest {
 protected:
  void shot(const std::string& name) {
    const fs::path dir = fs::path(KELVORIA_BINARY_DIR) / "editor-shots";
    fs::create_directories(dir);
    const kv::Image image = screen();
    ASSERT_TRUE(image.saveToPng((dir / (name + ".png")).string(), false));

    const fs::path reference =
        fs::path(KELVORIA_SOURCE_DIR) / "tests/editor/refs" / (name + ".png");
    const char* update = std::getenv("KELVORIA_UPDATE_REFS");
    if (update && std::string(update) == "1") {
      fs::create_directories(reference.parent_path());
      ASSERT_TRUE(image.saveToPng(reference.string(), false));
      return;
    }
    kv::Image expected;
    ASSERT_TRUE(expected.initWithFile(reference.string()))
        << reference << " is missing: ./dev refs writes it";
    ASSERT_EQ(expected.getWidth(), image.getWidth()) << name;
    ASSERT_EQ(expected.getHeight(), image.getHeight()) << name;
    int outliers = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < image.getHeight(); ++y) {
      for (int x = 0; x < image.getWidth(); ++x) {
        if (nearRgb(pixelAt(image, x, y), pixelAt(expected, x, y), kChannelTolerance)) continue;
        if (outliers++ == 0) firstX = x, firstY = y;
      }
    }
    const int64_t allowed =
        int64_t(image.getWidth()) * image.getHeight() * kOutliersPerMillion / 1000000;
    EXPECT_LE(outliers, allowed) << name << " differs from " << reference << ", first at world ("
                                 << firstX << ", " << firstY << "): see " << dir / (name + ".png");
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

// Undo lit after an edit, redo lit after the undo (the start shows both dimmed).
TEST_F(EditorLookTest, UndoAndRedoButtons) {
  START_EDITOR();
  tapWorld(onScreen({455, 640}));
  run("tap btn_edit_reverse\nwait 0.2\n");
  shot("undo_lit");
  run("tap btn_undo\nwait 0.2\n");
  shot("redo_lit");
}

}  // namespace
}  // namespace kvtest

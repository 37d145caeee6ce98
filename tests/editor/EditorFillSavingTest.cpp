// The editor drawn with the renderer's fill saving and without it: the same picture to the byte
// (a selected item with its outline, the body menu open), with far fewer pixels filled.
#include <cstring>

#include "support/HeadlessTestSupport.h"
#include "tests/editor/EditorTestSupport.h"

namespace kvtest {
namespace {

class EditorFillSavingTest : public EditorTest {
 protected:
  // Both ways: the frames must match; gives the pixels filled without and with fill saving.
  std::pair<double, double> drawBothWays(const char* state) {
    SCOPED_TRACE(state);
    kv::Renderer* renderer = director->getRenderer();
    renderer->setFillSaving(false);
    const kv::Image plain = screen();
    const double plainFilled = renderer->getPixelsFilled();
    renderer->setFillSaving(true);
    const kv::Image saving = screen();
    EXPECT_EQ(plain.getDataSize(), saving.getDataSize());
    EXPECT_EQ(std::memcmp(plain.getData(), saving.getData(),
                          std::min(plain.getDataSize(), saving.getDataSize())),
              0)
        << "fill saving changed the editor's picture";
    return {plainFilled, renderer->getPixelsFilled()};
  }
};

TEST_F(EditorFillSavingTest, TheEditorLooksTheSameWithFewerPixelsFilled) {
  START_EDITOR();
  frames(0.5);
  tapWorld(onScreen({455, 600}));  // the body item, selected with its outline
  frames(0.2);
  const auto [plain, saving] = drawBothWays("item selected");
  const double screenPixels = 640.0 * 1136;
  // The background under the panels, the paper and the white bands are no longer filled.
  EXPECT_LT(saving, plain - screenPixels);
  run("tap btn_body\nwait 0.2\n");
  drawBothWays("body menu");
}

}  // namespace
}  // namespace kvtest

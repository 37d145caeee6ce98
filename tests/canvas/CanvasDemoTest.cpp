// The canvas demo scene builds headless with drawn-in pictures (or the art), shows the canvas
// with its items, and its mirror button mirrors the selected face.
#include "CanvasTestSupport.h"
#include "hosts/desktop/CanvasDemo.h"

namespace kvtest {
namespace {

TEST_F(CanvasTest, DemoSceneShowsTheCanvasAndMirrorsTheFace) {
  ZuGlobalVal::LOCAl_PATH = (root / "demo").string() + "/";
  kv::RefPtr<kv::Scene> demo = kvdesk::CanvasDemo::scene();
  ASSERT_TRUE(demo);
  director->replaceScene(demo);
  director->mainLoop();
  for (const char* name : {"main_body_bottom.png", "main_deco_rabbit.png", "main_face.png"})
    EXPECT_TRUE(std::filesystem::exists(root / "demo/kelvoria/.package" / name)) << name;
  ZuSprite* face = nullptr;
  std::function<void(kv::Node*)> find = [&](kv::Node* n) {
    for (auto& c : n->getChildren()) {
      if (auto* item = dynamic_cast<ZuSprite*>(c.get()); item && item->hasShader()) face = item;
      find(c.get());
    }
  };
  find(demo.get());
  ASSERT_TRUE(face);
  ASSERT_EQ(ZuRenderManager::SEL_ITEM, face->getID());
  kv::Image image = frameImage();
  if (const char* out = std::getenv("KELVORIA_CANVAS_DEMO_SHOT")) image.saveToPng(out, false);
  EXPECT_COLOR_NEAR(pixelAt(image, 5, 240), (kv::Color4B{255, 255, 255, 255}), 0);
  // The "mirror" button sits above the touch band.
  tap({110, 960});
  EXPECT_EQ(face->getReverse(), -1);
}

}  // namespace
}  // namespace kvtest

// What the canvas draws, read back from a headless frame: the white square, items at their
// place, the red outline of a selected turned item, and the face brightness shader.
#include <chrono>
#include <cmath>
#include <filesystem>

#include "CanvasTestSupport.h"
#include "engine/render/RenderTarget.h"

namespace kvtest {
namespace {

using kv::Color4B;
using kv::Vec2;

bool isRed(Color4B c) {
  return c.r > 200 && c.g < 60 && c.b < 60;
}
// Some pixel within one pixel of the world point is red.
bool redNear(const kv::Image& image, Vec2 p) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (isRed(pixelAt(image, int(std::floor(p.x)) + dx, int(std::floor(p.y)) + dy))) return true;
  return false;
}

TEST_F(CanvasTest, CanvasIsAnOpaqueWhiteSquare) {
  kv::Image image = frameImage();
  // Canvas units 0..800 at scale 0.8: world x 0..640, y 160..800.
  for (Vec2 p : {Vec2(0, 160), Vec2(639, 160), Vec2(0, 799), Vec2(639, 799), Vec2(320, 480)})
    EXPECT_COLOR_NEAR(pixelAt(image, int(p.x), int(p.y)), kWhite, 0) << p.x << "," << p.y;
  EXPECT_COLOR_NEAR(pixelAt(image, 320, 159), kBlack, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 320, 800), kBlack, 0);
}

TEST_F(CanvasTest, ChangedBackgroundPixelsAreSentAtTheNextDraw) {
  EXPECT_COLOR_NEAR(pixelAt(frameImage(), 320, 480), kWhite, 0);
  uint8_t* px = canvas->editPixels();
  for (size_t i = 0; i < size_t(800) * 800 * 4; i += 4)
    px[i + 1] = 0;  // no green: magenta
  EXPECT_COLOR_NEAR(pixelAt(frameImage(), 320, 480), (Color4B{255, 0, 255, 255}), 0);
  EXPECT_COLOR_NEAR(pixelAt(frameImage(), 320, 480), (Color4B{255, 0, 255, 255}), 0);
}

TEST_F(CanvasTest, ItemIsDrawnAtItsPlace) {
  addDeco("red", 100, 100, {400, 400}, 2);  // world 280..360 x 440..520
  kv::Image image = frameImage();
  EXPECT_COLOR_NEAR(pixelAt(image, 282, 442), kRed, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 357, 517), kRed, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 277, 480), kWhite, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 320, 523), kWhite, 0);
}

TEST_F(CanvasTest, SelectedTurnedItemHasARedOutlineOnItsOwnEdges) {
  ZuSprite* item = addDeco("blue", 200, 100, {400, 400}, 2, kBlue);
  Vec2 a = world({400, 400});
  const float rad = kv::degreesToRadians(30);
  pinch(a, a + Vec2(100, 0), a, a + Vec2(100 * std::cos(rad), 100 * std::sin(rad)));
  ASSERT_NEAR(item->getRotation(), -30, 1e-3);
  ASSERT_TRUE(item->isSelected());
  kv::Image image = frameImage();
  kv::AffineTransform m = item->nodeToWorldTransform();
  for (Vec2 edge : {Vec2(100, 0), Vec2(200, 50), Vec2(100, 100), Vec2(0, 50), Vec2(20, 0)})
    EXPECT_TRUE(redNear(image, m.apply(edge))) << edge.x << "," << edge.y;
  Vec2 inside = m.apply({100, 50});
  EXPECT_COLOR_NEAR(pixelAt(image, int(inside.x), int(inside.y)), kBlue, 0);
  // Where the corner of the upright box would be there is plain canvas.
  EXPECT_COLOR_NEAR(pixelAt(image, 320 + 80, 480 + 40), kWhite, 0);
  EXPECT_COLOR_NEAR(pixelAt(image, 320 - 80, 480 - 40), kWhite, 0);

  // Deselected: no outline.
  canvas->allDisableBox();
  kv::Image plain = frameImage();
  Vec2 bottom = m.apply({100, 0}) + Vec2(0, -2);
  EXPECT_FALSE(redNear(plain, bottom));
}

TEST_F(CanvasTest, BrightnessShader) {
  const std::string gray = picture("gray.png", 100, 100, {100, 100, 100, 255});
  struct Case {
    int percent;
    int expected;
  };
  const Case cases[] = {{0, 0}, {50, 100}, {100, 227}};
  // Side by side in one frame, so each face's value must reach its own quad.
  std::vector<ZuSprite*> items;
  for (int i = 0; i < 3; ++i) {
    canvas->addFace(gray, {float(150 + 250 * i), 400});
    items.push_back(newest());
    ASSERT_TRUE(items.back()->hasShader());
    canvas->setBrightness(items.back()->getID(), cases[i].percent);
  }
  canvas->allDisableBox();
  kv::Image image = frameImage();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].percent);
    Vec2 p = world({float(150 + 250 * i), 400});
    const uint8_t v = uint8_t(cases[i].expected);
    EXPECT_COLOR_NEAR(pixelAt(image, int(p.x), int(p.y)), (Color4B{v, v, v, 255}), 3);
  }
}

TEST_F(CanvasTest, BrightnessShaderKeepsAlpha) {
  const std::string translucent = picture("half.png", 64, 64, {100, 100, 100, 128});
  struct Case {
    int percent;
    int straight;  // expected straight colour; alpha stays 128
  };
  for (const Case& c : {Case{0, 0}, Case{50, 100}, Case{100, 227}}) {
    SCOPED_TRACE(c.percent);
    kv::RefPtr<ZuSprite> face = ZuSprite::create(translucent);
    ASSERT_TRUE(face);
    face->loadShaderFace();
    face->setBrightness(c.percent);
    kv::RefPtr<kv::RenderTarget> target = kv::RenderTarget::create(64, 64);
    ASSERT_TRUE(target && target->begin(*director->getRenderer(), kv::Color4F(0, 0, 0, 0)));
    face->visit(*director->getRenderer(), kv::AffineTransform::identity());
    target->end();
    kv::Image image = target->readImage();
    const uint8_t v = uint8_t(c.straight);
    EXPECT_COLOR_NEAR(pixelAt(image, 32, 32), (Color4B{v, v, v, 128}), 4);
  }
}

// Items and copies of one picture file share one texture, so they batch into one draw call;
// a file the host rewrites under the same name (another size, or only a newer time) is read
// again for the items placed after it, while the items placed before keep their picture.
TEST_F(CanvasTest, ItemsOfOneUnchangedFileShareATexture) {
  struct Case {
    const char* name;
    int width;
    std::filesystem::file_time_type::duration later;
  };
  // The resized file keeps its time: only its byte size tells it apart, so it is much wider (a
  // flat picture compresses to little, and a few more pixels may not change the size at all).
  for (const Case& c : {Case{"resized", 300, std::chrono::seconds(0)},
                        Case{"touched", 100, std::chrono::seconds(5)}}) {
    SCOPED_TRACE(c.name);
    ZuSprite* first = addDeco(c.name, 100, 100, {200, 200}, 2, kRed);
    ASSERT_NE(first, nullptr);
    canvas->copyItem(first->getID());
    ZuSprite* copy = newest();
    ASSERT_NE(copy, first);
    EXPECT_EQ(copy->getTexture(), first->getTexture());
    copy->setPosition(200, 600);
    canvas->allDisableBox();
    frameImage();
    const int sharedCalls = renderer().getDrawCallCount();

    const std::string path = first->getPath();
    const auto written = std::filesystem::last_write_time(path);
    const auto bytes = std::filesystem::file_size(path);
    writeSolidPng(path, c.width, 100, kBlue);
    std::filesystem::last_write_time(path, written + c.later);
    if (c.later.count() == 0) {
      ASSERT_NE(std::filesystem::file_size(path), bytes);
    }
    canvas->addItemDeco((root / ("deco_" + std::string(c.name))).string() + "/x_k_icon.png", 1);
    ZuSprite* fresh = newest();
    ASSERT_NE(fresh, copy);
    EXPECT_NE(fresh->getTexture(), first->getTexture());
    fresh->setPosition(600, 200);
    canvas->allDisableBox();
    const kv::Image image = frameImage();
    for (kv::Vec2 at : {kv::Vec2(200, 200), kv::Vec2(200, 600)})
      EXPECT_COLOR_NEAR(pixelAt(image, int(world(at).x), int(world(at).y)), kRed, 0);
    EXPECT_COLOR_NEAR(pixelAt(image, int(world({600, 200}).x), int(world({600, 200}).y)), kBlue, 0);
    EXPECT_EQ(renderer().getDrawCallCount(), sharedCalls + 1);
    // Ids first: deleting an item frees it.
    for (int id : {first->getID(), copy->getID(), fresh->getID()})
      canvas->delItem(id);
  }
}

}  // namespace
}  // namespace kvtest

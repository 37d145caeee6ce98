// Animated pictures on the canvas: a GIF part of a decoration or body package, and a copy of
// one, shows its first frame at once and the next one every 0.3 s, drawn by the item itself
// (so it turns, mirrors and carries the outline like any picture); colour 254 lets the canvas
// show through; a GIF that cannot be decoded places nothing.
#include "CanvasTestSupport.h"
#include "gif/GifTestSupport.h"

namespace kvtest {
namespace {

using kv::Vec2;

constexpr int kFramesPerStep = 18;  // 0.3 s of 1/60 s frames
constexpr int kGifW = 100, kGifH = 50;

// Red, green, blue frames; the left quarter of each is colour 254 (transparent).
GifDescription animated() {
  GifDescription d{kGifW, kGifH, testPalette(), -1, {}};
  for (uint8_t colour : {kRedIndex, kGreenIndex, kBlueIndex}) {
    GifFrame f = solidFrame(kGifW, kGifH, colour);
    for (int y = 0; y < kGifH; ++y)
      for (int x = 0; x < kGifW / 4; ++x)
        f.indices[size_t(y) * kGifW + size_t(x)] = kTransparent;
    d.frames.push_back(f);
  }
  return d;
}

class CanvasGifTest : public CanvasTest {
 protected:
  // A package part without extension, as packages name them.
  std::string gifPart(const std::string& relative, const GifDescription& d) {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    writeGif(path, d);
    return path.string();
  }
};

TEST_F(CanvasGifTest, GifPartsPlayOnTheCanvasEveryPointThreeSeconds) {
  struct Case {
    const char* name;
    Vec2 centre;  // canvas units the item is expected to sit on
  };
  const Case cases[] = {
      {"decoration", {300, 500}}, {"body part", {300, 500}}, {"copy", {400, 400}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& item : std::vector<kv::RefPtr<ZuSprite>>(canvas->getItems()))
      canvas->delItem(item->getID());
    const std::string name = c.name;
    // Top-left corner (250, 275) from the canvas's top-left: centre (300, 500).
    if (name == "body part") {
      gifPart("body/00/5_250_275_balloon", animated());
      ASSERT_TRUE(canvas->addItemBody((root / "body/00").string(), 1));
    } else {
      gifPart("deco/balloon_k_5_250_275", animated());
      ASSERT_TRUE(canvas->addItemDeco((root / "deco").string() + "/icon_k_5", 0));
      if (name == "copy") canvas->copyItem(newest()->getID());
    }
    ZuSprite* item = newest();
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getGifPlayer(), nullptr);
    EXPECT_EQ(item->getContentSize(), kv::Size(kGifW, kGifH));
    EXPECT_EQ(item->getPosition(), c.centre);
    ZuRenderManager::SEL_ITEM = -1;
    canvas->allDisableBox();

    const Vec2 opaque = world(c.centre + Vec2(25, 0));
    const Vec2 clear = world(c.centre + Vec2(-40, 0));
    const kv::Color4B expected[] = {kRed, kGreen, kBlue, kRed, kGreen};
    for (int step = 0; step < 5; ++step) {
      SCOPED_TRACE(step);
      kv::Image image = frameImage();
      EXPECT_COLOR_NEAR(pixelAt(image, int(opaque.x), int(opaque.y)), expected[step], 0);
      EXPECT_COLOR_NEAR(pixelAt(image, int(clear.x), int(clear.y)), kWhite, 0);
      frames(kFramesPerStep - 1);
      EXPECT_COLOR_NEAR(pixelAt(frameImage(), int(opaque.x), int(opaque.y)), expected[step], 0)
          << "a frame early";
      frames(1);
    }
  }
}

TEST_F(CanvasGifTest, AnimatedItemTakesTouchesOutlineAndMirrorAsAPicture) {
  gifPart("deco/balloon_k_5_250_275", animated());
  ASSERT_TRUE(canvas->addItemDeco((root / "deco").string() + "/icon_k_5", 0));
  ZuSprite* item = newest();
  // A finger down on it selects it and drags it.
  drag(world({320, 500}), world({420, 450}));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, item->getID());
  EXPECT_EQ(item->getPosition(), Vec2(400, 450));
  canvas->reverseItem(item->getID());
  kv::Image image = frameImage();
  auto at = [&](Vec2 canvasUnits) {
    const Vec2 w = world(canvasUnits);
    return pixelAt(image, int(w.x), int(w.y));
  };
  // Mirrored, the transparent quarter is on the right, and the outline runs along its edge.
  EXPECT_COLOR_NEAR(at({440, 450}), kWhite, 0);
  EXPECT_COLOR_NEAR(at({380, 450}), kRed, 0);
  bool outline = false;
  for (float x : {447.5f, 448.75f, 450.0f, 451.25f})
    outline = outline || nearRgb(at({x, 450}), kRed, 40);
  EXPECT_TRUE(outline) << "no outline on the transparent edge";
}

TEST_F(CanvasGifTest, UndecodableGifPlacesNothing) {
  const std::string path = gifPart("deco/broken_k_5_250_275", animated());
  std::vector<uint8_t> bytes = readBytes(path);
  bytes.resize(bytes.size() / 3);  // a GIF signature, then the data cut short
  writeBytes(path, bytes);
  kv::LogCapture log;
  EXPECT_FALSE(canvas->addItemDeco((root / "deco").string() + "/icon_k_5", 0));
  EXPECT_TRUE(canvas->getItems().empty());
  EXPECT_TRUE(log.contains("cannot load " + path));
}

}  // namespace
}  // namespace kvtest

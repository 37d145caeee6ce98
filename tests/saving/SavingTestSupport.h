// Shared pieces of the saving tests: a director on a headless frame with a virtual clock at a
// known local time, an editor-like layer (bottom bar, title bar, a panel holding the canvas with
// one item), a placeholder watermark asset, a host backend that records every call, and PNG
// header reader; colours, PNG writing and pixel lookup (y counted up from the bottom row) come
// from the shared headless support.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/bridge/HostBackend.h"
#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/canvas/ZuSprite.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Clock.h"
#include "engine/base/Color.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "hosts/headless/HeadlessGLView.h"
#include "support/HeadlessTestSupport.h"

namespace kv {
// Readable colours in failure messages.
inline void PrintTo(const Color4B& c, std::ostream* os) {
  *os << kvtest::describe(c);
}
}  // namespace kv

namespace kvtest {

namespace fs = std::filesystem;

// 2026-03-04 05:06:07 UTC; the tests run with TZ=UTC so this is also the local time.
constexpr int64_t kSaveWallMillis = 1772600767000;
constexpr const char* kSaveStamp = "2026-03-04_05-06-07";

constexpr int kDesignHeight = 1136;
// The panel holding the canvas, in the layer (as the layout places "panel_editor").
constexpr float kPanelLocalY = 200;
// The item: a 100 x 100 decoration centred on canvas unit (400, 400).
constexpr int kItemSide = 100;
constexpr float kItemCentre = 400;
// The placeholder watermark: left half blue, right half green.
constexpr int kMarkWidth = 100;
constexpr int kMarkHeight = 40;

// The bars are drawn over the canvas, as the editor's widgets are.
constexpr int kBarZOrder = 10;

const kv::Color4B kItemColor{40, 90, 200, 255};
const kv::Color4B kBottomBarColor{255, 0, 255, 255};
const kv::Color4B kTitleBarColor{255, 255, 0, 255};
const kv::Color4B kMarkLeft = kBlue;
const kv::Color4B kMarkRight = kGreen;

struct FrameCase {
  const char* name;
  int width, height;
  int pictureWidth, pictureHeight;
};
inline void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordingHost : public HostBackend {
 public:
  HostCallResult callStatic(const std::string& name, const std::string&,
                            const std::vector<std::string>& args) override {
    if (name == "native_order" && args.size() == 1) commands.push_back(args[0]);
    if (name == "showToast" && args.size() == 1) toasts.push_back(args[0]);
    HostCallResult found;
    found.found = true;
    return found;
  }
  std::vector<std::string> commands;
  std::vector<std::string> toasts;
};

// Width, height, bit depth and colour type from a PNG's header chunk.
struct PngHeader {
  bool valid = false;
  uint32_t width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
};

inline PngHeader readPngHeader(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  PngHeader h;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 26 || !std::equal(kSignature, kSignature + 8, b.begin())) return h;
  auto be32 = [&](size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 |
           uint32_t(b[at + 3]);
  };
  h.valid = std::string(b.begin() + 12, b.begin() + 16) == "IHDR";
  h.width = be32(16);
  h.height = be32(20);
  h.bitDepth = b[24];
  h.colorType = b[25];
  return h;
}

// The outline's red, as opposed to anything else the layer draws.
inline bool isOutlineRed(kv::Color4B c) {
  return c.r > 180 && c.g < 90 && c.b < 90;
}

inline int countOutlineRed(const kv::Image& image) {
  int n = 0;
  for (int y = 0; y < image.getHeight(); ++y)
    for (int x = 0; x < image.getWidth(); ++x)
      if (isOutlineRed(pixelAt(image, x, y))) ++n;
  return n;
}

inline std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A director on a frame of the given size, and the editor-like layer in a running scene:
//   the layer at vertical position H (frame height - 1136), content size = the visible size;
//   a bottom bar over the lowest 100 screen points (moved down by H, as the editor does) and
//   a title bar over the top 80 points of the 1136-point layout, both above the canvas;
//   "panel_editor" at (0, 200) in the layer holding the canvas, with one item, selected.
class SavingTest : public HeadlessTest {
 protected:
  void setUpFrame(int width, int height) {
    setenv("TZ", "UTC", 1);
    tzset();
    openDirector(std::make_unique<kv::VirtualClock>(kSaveWallMillis), width, height);
    if (IsSkipped()) return;

    root = makeTestFolder("saving");
    fs::create_directories(root / "storage/sticker_gallery");
    fs::create_directories(root / "storage/kelvoria/.package");
    ZuGlobalVal::LOCAl_PATH = (root / "storage").string() + "/";
    ZuGlobalVal::USER_CODE = "U123";
    ZuGlobalVal::NICK_NAME = "nick";
    writeWatermark();
    kv::FileUtils::getInstance()->setAssetRoot((root / "assets").string());
    HostBridge::setBackend(&host);

    heightSurplus = height - kDesignHeight;
    scene = kv::Scene::create();
    buildEditorLayer();
    director->runWithScene(scene.get());
    director->mainLoop();
  }

  void TearDown() override {
    HostBridge::setBackend(nullptr);
    canvas.reset();
    layer.reset();
    closeDirector();
    std::error_code ec;
    if (!root.empty()) {
      fs::permissions(gallery(), fs::perms::owner_all, ec);
      fs::remove_all(root, ec);
    }
  }

  void writeWatermark() {
    std::vector<uint8_t> px = solidPixels(kMarkWidth, kMarkHeight, kMarkLeft);
    for (int y = 0; y < kMarkHeight; ++y)
      for (int x = kMarkWidth / 2; x < kMarkWidth; ++x) {
        uint8_t* p = &px[(size_t(y) * kMarkWidth + x) * 4];
        p[0] = kMarkRight.r;
        p[1] = kMarkRight.g;
        p[2] = kMarkRight.b;
      }
    writePng(root / "assets/copyright.png", px, kMarkWidth, kMarkHeight);
  }

  kv::RefPtr<kv::Sprite> bar(float width, float height, kv::Color4B color) {
    std::vector<uint8_t> px = solidPixels(int(width), int(height), color);
    auto sprite = kv::Sprite::createWithTexture(
        kv::Texture2D::createWithRGBA(px.data(), int(width), int(height)));
    sprite->setAnchorPoint({0, 0});
    return sprite;
  }

  void buildEditorLayer() {
    layer = kv::Layer::create();
    layer->setPositionY(float(heightSurplus));
    scene->addChild(layer.get());

    auto bottomBar = bar(640, 100, kBottomBarColor);
    bottomBar->setPosition(0, float(-heightSurplus));
    layer->addChild(bottomBar.get(), kBarZOrder);
    auto titleBar = bar(640, 80, kTitleBarColor);
    titleBar->setPosition(0, kDesignHeight - 80);
    layer->addChild(titleBar.get(), kBarZOrder);

    panel = kv::Node::create();
    panel->setPosition(0, kPanelLocalY);
    layer->addChild(panel.get());
    canvas = ZuRenderManager::create();
    ASSERT_TRUE(canvas);
    canvas->setHeightSurplus(heightSurplus);
    panel->addChild(canvas.get());
    canvas->setPanelOrigin({0, kPanelLocalY + float(heightSurplus)});

    // A decoration of category 2 named by its top-left corner from the canvas's top-left.
    const int corner = int(kItemCentre) - kItemSide / 2;
    const fs::path deco = root / "storage/deco/";
    writePng(deco / ("d_k_2_" + std::to_string(corner) + "_" + std::to_string(corner) + ".png"),
             solidPixels(kItemSide, kItemSide, kItemColor), kItemSide, kItemSide);
    canvas->addItemDeco((deco / "x_k_icon.png").string(), 1);
    ASSERT_EQ(canvas->getItems().size(), 1u);
    item = canvas->getItems().back().get();
  }

  // Frame pixels (origin top-left) of a canvas point.
  kv::Vec2 framePoint(kv::Vec2 canvasUnits) const {
    return director->worldToFrame(canvas->getPanelOrigin() +
                                  kv::Vec2(0.8f * canvasUnits.x, 0.8f * canvasUnits.y));
  }
  // Selects the item with a tap, as the user does.
  void tapItem() {
    const kv::Vec2 at = framePoint({kItemCentre, kItemCentre});
    director->handleTouchDown(0, at.x, at.y);
    director->handleTouchUp(0, at.x, at.y);
  }

  kv::Image screen() { return frame(); }

  // Height in the picture (from its bottom) of a canvas unit: the band starts 100 screen
  // points up and everything is enlarged 1.25 times.
  int pictureY(float canvasY) const {
    return int(1.25f * (kPanelLocalY + float(heightSurplus) - 100) + canvasY);
  }

  fs::path gallery() const { return root / "storage/sticker_gallery"; }
  fs::path savedPath(const std::string& suffix = "") const {
    return gallery() / (std::string(kSaveStamp) + suffix + ".png");
  }

  RecordingHost host;
  fs::path root;
  int heightSurplus = 0;
  kv::RefPtr<kv::Layer> layer;
  kv::RefPtr<kv::Node> panel;
  kv::RefPtr<ZuRenderManager> canvas;
  ZuSprite* item = nullptr;
};

}  // namespace kvtest

// Pieces the GIF tests share: GIF files written with giflib's encoder from a small description
// (screen, colour table, frames of colour indices, a declared transparent index), a walk over a
// file's image descriptors for patching hostile values in, and a headless fixture that shows
// GIF sprites in a running scene on the virtual clock.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/canvas/GIFSprite.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "support/HeadlessTestSupport.h"

namespace kvtest {

namespace fs = std::filesystem;

// Colour indices the tests use; the table has 256 entries so that index 254 exists.
enum : uint8_t { kRedIndex = 0, kGreenIndex = 1, kBlueIndex = 2, kYellowIndex = 3 };
constexpr uint8_t kTransparent = GIFSprite::kTransparentIndex;
constexpr kv::Color4B kYellow{255, 255, 0, 255};
constexpr kv::Color4B kMagenta{255, 0, 255, 255};  // colour 254 of the table: never seen

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // width x height, rows top-first
  int delayCentiseconds = 1;     // far from 0.3 s on purpose: the player ignores it
  // What the player leaves aside: a frame's own colour table (written when not empty, padded
  // to 256 entries as the global one is), its disposal mode, and interlaced rows (written in the
  // four passes' order; giflib gives them back top-first).
  std::vector<kv::Color4B> localPalette{};
  int disposal = DISPOSAL_UNSPECIFIED;
  bool interlaced = false;
};

struct GifDescription {
  int width = 0, height = 0;
  std::vector<kv::Color4B> palette;  // padded with black to 256 entries
  int declaredTransparent = -1;      // written as a graphics control block when >= 0
  std::vector<GifFrame> frames;
};

inline GifFrame solidFrame(int w, int h, uint8_t index) {
  return {0, 0, w, h, std::vector<uint8_t>(size_t(w) * size_t(h), index)};
}

inline std::vector<kv::Color4B> testPalette() {
  std::vector<kv::Color4B> p(256, kv::Color4B{128, 128, 128, 255});
  p[kRedIndex] = kRed;
  p[kGreenIndex] = kGreen;
  p[kBlueIndex] = kBlue;
  p[kYellowIndex] = kYellow;
  p[kTransparent] = kMagenta;
  return p;
}

// The rows of a height-row frame in the order an interlaced file stores them.
inline std::vector<int> interlacedRows(int height) {
  std::vector<int> rows;
  const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = starts[pass]; y < height; y += steps[pass])
      rows.push_back(y);
  return rows;
}

inline ColorMapObject* colourMap(const std::vector<kv::Color4B>& palette) {
  std::vector<GifColorType> colours(256);
  for (size_t i = 0; i < colours.size() && i < palette.size(); ++i)
    colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  return GifMakeMapObject(256, colours.data());
}

// 256 distinct colours, so that an index looked up one entry off shows.
inline std::vector<kv::Color4B> distinctPalette() {
  std::vector<kv::Color4B> p(256);
  for (int i = 0; i < 256; ++i)
    p[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t((i * 7) & 255), 255};
  return p;
}

// Every index in every frame, shifted per frame so that no two frames are alike.
inline GifDescription everyIndex(int w, int h, int frameCount) {
  GifDescription d{w, h, distinctPalette(), -1, {}};
  for (int f = 0; f < frameCount; ++f) {
    GifFrame frame = solidFrame(w, h, 0);
    for (size_t i = 0; i < frame.indices.size(); ++i)
      frame.indices[i] = uint8_t((i + size_t(f) * 37) & 255);
    d.frames.push_back(frame);
  }
  return d;
}

// What frame f must look like, premultiplied RGBA: the global table's colour of each index,
// index 254 and indices past the first `tableEntries` transparent.
inline std::vector<uint8_t> expectedPixels(const GifDescription& d, int f, int tableEntries = 256) {
  std::vector<uint8_t> px;
  for (uint8_t index : d.frames[size_t(f)].indices) {
    const kv::Color4B c =
        index == kTransparent || index >= tableEntries ? kClear : d.palette[index];
    px.insert(px.end(), {c.r, c.g, c.b, c.a});
  }
  return px;
}

// Encodes with giflib into `path`; fails the test when the encoder refuses.
inline void writeGif(const fs::path& path, const GifDescription& d) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr) << GifErrorString(error);
  ColorMapObject* map = colourMap(d.palette);
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, d.width, d.height, 8, 0, map) == GIF_OK;
  for (const GifFrame& f : d.frames) {
    GraphicsControlBlock gcb{
        f.disposal, false, f.delayCentiseconds,
        d.declaredTransparent >= 0 ? d.declaredTransparent : NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    ColorMapObject* local = f.localPalette.empty() ? nullptr : colourMap(f.localPalette);
    ok = ok &&
         EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local) == GIF_OK;
    GifFreeMapObject(local);
    std::vector<int> rows(size_t(f.height));
    for (int y = 0; y < f.height; ++y)
      rows[size_t(y)] = y;
    if (f.interlaced) rows = interlacedRows(f.height);
    std::vector<GifPixelType> row(size_t(f.width));
    for (int y : rows) {
      if (!ok) break;
      for (int x = 0; x < f.width; ++x)
        row[size_t(x)] = f.indices[size_t(y) * size_t(f.width) + size_t(x)];
      ok = EGifPutLine(gif, row.data(), f.width) == GIF_OK;
    }
  }
  GifFreeMapObject(map);
  const int closed = EGifCloseFile(gif, &error);
  ASSERT_TRUE(ok) << "encoder refused " << path;
  ASSERT_EQ(closed, GIF_OK) << GifErrorString(error);
}

inline std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline size_t colourTableBytes(uint8_t flags) {
  return (flags & 0x80) ? 3u * (2u << (flags & 0x07)) : 0u;
}

// Offsets of the image descriptors (their 0x2C byte) of a well-formed file.
inline std::vector<size_t> imageDescriptors(const std::vector<uint8_t>& b) {
  std::vector<size_t> out;
  size_t i = 13 + colourTableBytes(b.at(10));
  auto skipSubBlocks = [&] {
    while (b.at(i) != 0)
      i += size_t(b.at(i)) + 1;
    ++i;
  };
  while (i < b.size() && b[i] != 0x3B) {
    if (b[i] == 0x21) {
      i += 2;
      skipSubBlocks();
    } else if (b[i] == 0x2C) {
      out.push_back(i);
      i += 10 + colourTableBytes(b.at(i + 9)) + 1;
      skipSubBlocks();
    } else {
      break;
    }
  }
  return out;
}

// Keeps the first `entries` (a power of two, 0 for none) of the global colour table; the
// frames' data stay as they were, so their indices may point past the table's end.
inline void shrinkGlobalTable(std::vector<uint8_t>& b, int entries) {
  const size_t had = colourTableBytes(b.at(10));
  size_t keep = 0;
  uint8_t flags = b[10] & 0x78;
  if (entries > 0) {
    int bits = 0;
    while ((2 << bits) < entries)
      ++bits;
    flags = uint8_t(flags | 0x80 | bits);
    keep = 3u * (2u << bits);
  }
  b[10] = flags;
  b.erase(b.begin() + std::ptrdiff_t(13 + keep), b.begin() + std::ptrdiff_t(13 + had));
}

inline void putWord(std::vector<uint8_t>& b, size_t at, int value) {
  b.at(at) = uint8_t(value & 0xFF);
  b.at(at + 1) = uint8_t((value >> 8) & 0xFF);
}

// Counts mismatching pixels instead of printing each: a wrong lookup spoils them all.
inline int mismatches(const uint8_t* px, const std::vector<uint8_t>& want) {
  if (!px) return -1;
  int wrong = 0;
  for (size_t i = 0; i < want.size(); i += 4)
    wrong += std::memcmp(px + i, want.data() + i, 4) != 0;
  return wrong;
}

inline int mismatches(const GIFSprite& gif, const std::vector<uint8_t>& want) {
  return mismatches(gif.getPixels(), want);
}

// For test names: "Gpu", "Cpu".
inline std::string pathName(kv::PalettePath path) {
  return path == kv::PalettePath::Gpu ? "Gpu" : "Cpu";
}

}  // namespace kvtest

namespace kv {
inline void PrintTo(PalettePath path, std::ostream* os) {
  *os << kvtest::pathName(path);
}
}  // namespace kv

namespace kvtest {

// Fixture: a running scene on the virtual clock, a folder for the files of the test.
class GifTest : public HeadlessTest {
 protected:
  void SetUp() override {
    openDirector(std::make_unique<kv::VirtualClock>());
    if (IsSkipped()) return;
    runScene(true);
    folder = makeTestFolder("gif");
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
    closeDirector();
  }

  fs::path gifFile(const std::string& name, const GifDescription& d) {
    const fs::path path = folder / name;
    writeGif(path, d);
    return path;
  }

  // A sprite loaded from `path` with its bottom-left (not centred) or centre at `at`, in the scene.
  kv::RefPtr<GIFSprite> show(const fs::path& path, float size, bool centred = false,
                             bool snapshot = false, kv::Vec2 at = {100, 100}) {
    kv::RefPtr<GIFSprite> gif = GIFSprite::create();
    EXPECT_TRUE(gif->loadImage(path.string(), size, centred, snapshot)) << path;
    gif->setPosition(at);
    scene->addChild(gif.get());
    return gif;
  }

  kv::Color4B screenAt(int x, int y) { return pixelAt(frame(), x, y); }

  fs::path folder;
};

}  // namespace kvtest

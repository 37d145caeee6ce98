// The two ways a frame's colour indices become pixels, the GPU palette pass and the CPU table
// lookup with its upload, give the same bytes frame after frame, for a file with everything the
// player leaves aside (frames' own colour tables, each disposal mode, interlaced rows, a declared
// transparent index other than 254) and for one whose global table is short; and a sprite's
// textures go with it, however it goes.
#include <GLES2/gl2.h>

#include <algorithm>

#include "GifTestSupport.h"

namespace kvtest {
namespace {

constexpr int kFramesPerStep = 18;
constexpr int kWidth = 48,
              kHeight = 44;  // rows not a multiple of 8: every interlace pass ends short

// Every index in every frame, with per-frame features none of which changes the picture: the
// frames' own tables are inverted colours, index 5 is declared transparent and stays opaque.
GifDescription everythingLeftAside() {
  GifDescription d = everyIndex(kWidth, kHeight, 5);
  d.declaredTransparent = 5;
  std::vector<kv::Color4B> inverted = distinctPalette();
  for (kv::Color4B& c : inverted)
    c = {uint8_t(255 - c.r), uint8_t(255 - c.g), uint8_t(255 - c.b), 255};
  const int disposals[] = {DISPOSAL_UNSPECIFIED, DISPOSE_DO_NOT, DISPOSE_BACKGROUND,
                           DISPOSE_PREVIOUS, DISPOSE_BACKGROUND};
  for (size_t f = 0; f < d.frames.size(); ++f) {
    d.frames[f].disposal = disposals[f];
    d.frames[f].interlaced = f % 2 == 1;
    if (f >= 2) d.frames[f].localPalette = inverted;
  }
  return d;
}

struct FileCase {
  const char* name;
  int globalEntries;  // the global table cut to this many (256: as written)
};

const FileCase kFileCases[] = {
    {"frames tables disposals and interlacing left aside", 256},
    {"indices past a short global table", 16},
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class GifPathsTest : public GifTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  // The pixels of every frame in turn, shown by a sprite whose renderer draws them `path`'s way.
  std::vector<std::vector<uint8_t>> framesShown(const fs::path& file, kv::PalettePath path,
                                                int count) {
    renderer().getPalettePathChoice()->force(path);
    auto gif = show(file, kHeight);
    std::vector<std::vector<uint8_t>> shown;
    for (int f = 0; f < count; ++f) {
      frames(kFramesPerStep);
      EXPECT_EQ(gif->getShownFrame(), f);
      const uint8_t* px = gif->getPixels();
      if (px) shown.emplace_back(px, px + size_t(kWidth) * kHeight * 4);
    }
    gif->removeFromParent();
    return shown;
  }
};

TEST_P(GifPathsTest, BothWaysGiveTheSameBytesForEveryFrame) {
  const FileCase c = GetParam();
  const GifDescription d = everythingLeftAside();
  const fs::path file = gifFile("left-aside.gif", d);
  if (c.globalEntries < 256) {
    std::vector<uint8_t> bytes = readBytes(file);
    shrinkGlobalTable(bytes, c.globalEntries);
    writeBytes(file, bytes);
  }
  const int count = int(d.frames.size());
  const auto gpu = framesShown(file, kv::PalettePath::Gpu, count);
  const auto cpu = framesShown(file, kv::PalettePath::Cpu, count);
  ASSERT_EQ(gpu.size(), size_t(count));
  ASSERT_EQ(cpu.size(), size_t(count));
  for (int f = 0; f < count; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_TRUE(gpu[size_t(f)] == cpu[size_t(f)]);
    EXPECT_EQ(mismatches(cpu[size_t(f)].data(), expectedPixels(d, f, c.globalEntries)), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GifPathsTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                           return name;
                         });

// Every texture a player showed (its white picture and each kept frame) is deleted from GL once
// the player goes, whether it is dropped from the scene or released while something still holds
// it; a frame drawn after it lets the renderer give up the last texture it drew with.
TEST_F(GifTest, APlayersTexturesGoWithIt) {
  for (bool releasedWhileHeld : {false, true}) {
    SCOPED_TRACE(releasedWhileHeld ? "destoryObj while held" : "removed and let go");
    const GifDescription d = everyIndex(kWidth, kHeight, 3);
    auto gif = show(gifFile("kept.gif", d), kHeight);
    std::vector<GLuint> names = {gif->getTexture()->getName()};
    for (size_t f = 0; f < d.frames.size(); ++f) {
      frames(kFramesPerStep);
      names.push_back(gif->getTexture()->getName());
    }
    ASSERT_EQ(names.size(), d.frames.size() + 1);
    gif->removeFromParent();
    if (releasedWhileHeld)
      gif->destoryObj();
    else
      gif = nullptr;
    frames(1);
    for (GLuint name : names)
      EXPECT_FALSE(glIsTexture(name)) << "texture " << name;
  }
}

}  // namespace
}  // namespace kvtest

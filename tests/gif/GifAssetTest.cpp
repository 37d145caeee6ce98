// The animated stickers of the default package: taken out of "default.zip" with minizip, each
// plays its three frames on screen at 0.3 s a step, with its background transparent, and loops.
#include <minizip/unzip.h>

#include <cstring>

#include "GifTestSupport.h"

namespace kvtest {
namespace {

// 18 frames of 1/60 s make the 0.3 s of one step.
constexpr int kFramesPerStep = 18;

// Returns the unpacked bytes, or an empty vector when the archive does not open or the entry is
// missing; the caller checks the size. The archive is closed on every path after a successful
// open.
std::vector<uint8_t> zipEntry(const fs::path& zipPath, const std::string& name) {
  std::vector<uint8_t> data;
  unzFile zip = unzOpen(zipPath.c_str());
  EXPECT_NE(zip, nullptr) << zipPath;
  if (!zip) return data;
  // The 1 asks for a case-sensitive match of the entry name.
  if (unzLocateFile(zip, name.c_str(), 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char buf[4096];
    int n;
    while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
      data.insert(data.end(), buf, buf + n);
    // The read loop stops on 0 at the end of the entry and on a negative value for an error, so
    // anything but 0 here means the data is cut short.
    EXPECT_EQ(n, 0) << "read error in " << name;
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return data;
}

// Copies the buffer, four bytes a pixel, because its content changes as the sticker plays on.
std::vector<uint8_t> pixelsOf(const GIFSprite& gif) {
  const uint8_t* px = gif.getPixels();
  return {px, px + size_t(gif.getGifWidth()) * size_t(gif.getGifHeight()) * 4};
}

class GifAssetTest : public GifTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(GifAssetTest, PlaysItsFramesWithATransparentBackground) {
  const fs::path archive = fs::path(KELVORIA_SOURCE_DIR) / "assets" / "default.zip";
  const std::vector<uint8_t> bytes = zipEntry(archive, GetParam());
  ASSERT_GT(bytes.size(), 13u) << GetParam() << " not in " << archive;
  ASSERT_EQ(std::memcmp(bytes.data(), "GIF89a", 6), 0);
  // The sizes are stored low byte first: bytes 44 and 1 would give 44 + 256 = 300.
  const int width = bytes[6] | (bytes[7] << 8);
  const int height = bytes[8] | (bytes[9] << 8);
  const fs::path path = folder / "sticker.gif";
  writeBytes(path, bytes);

  // Drawn at one pixel per point above a black frame.
  auto gif = show(path, float(height));
  ASSERT_EQ(gif->getGifWidth(), width);
  ASSERT_EQ(gif->getGifHeight(), height);
  // Also keeps the modulo below from dividing by zero.
  ASSERT_GE(gif->getFrameCount(), 2);
  std::vector<std::vector<uint8_t>> shown;
  // Takes one step more than there are frames: with three, the shown frames are 0, 1, 2, 0, and
  // the last copy is compared with the first for the loop.
  for (int step = 0; step <= gif->getFrameCount(); ++step) {
    frames(kFramesPerStep);
    EXPECT_EQ(gif->getShownFrame(), step % gif->getFrameCount());
    shown.push_back(pixelsOf(*gif));
  }
  for (size_t i = 1; i + 1 < shown.size(); ++i)
    EXPECT_NE(shown[i], shown[i - 1]) << "frame " << i << " repeats the one before";
  EXPECT_EQ(shown.back(), shown.front()) << "did not loop to the first frame";

  // The screen shows the buffer: opaque pixels in their colour, transparent ones the black frame.
  const std::vector<uint8_t>& px = shown.back();
  const kv::Image image = frame();
  int opaque = 0, clear = 0, mismatches = 0;
  for (int row = 0; row < height; row += 7) {
    for (int col = 0; col < width; col += 7) {
      const uint8_t* p = &px[(size_t(row) * size_t(width) + size_t(col)) * 4];
      const kv::Color4B want = p[3] ? kv::Color4B{p[0], p[1], p[2], 255} : kBlack;
      (p[3] ? opaque : clear)++;
      // Buffer rows run down and screen y runs up, so row 0 is read at 100 + height - 1.
      // Mismatches are counted and reported once instead of per pixel.
      if (!nearRgb(pixelAt(image, 100 + col, 100 + height - 1 - row), want, 1)) ++mismatches;
    }
  }
  EXPECT_GT(opaque, 0);
  EXPECT_GT(clear, 0);
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(DefaultPackage, GifAssetTest,
                         ::testing::Values("pranz/party/deco/balloons_5_57_67",
                                           "pranz/party/deco/confetti_6_245_1",
                                           "tessun/_deco/deco/stars_6_88_46",
                                           "tessun/_deco/deco/icon_stars_6"));

}  // namespace
}  // namespace kvtest

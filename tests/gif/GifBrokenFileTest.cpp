// Bad GIF input: missing, empty, foreign, truncated, bit-flipped and hostile files (no frames,
// absurd sizes, frames that do not fit the screen or add up to more than the decoding budget, no
// or a short colour table) are logged and end in the documented fallback, never in a crash or a
// read outside the decoded data.
#include <functional>

#include "GifTestSupport.h"
#include "support/HostilePictures.h"

namespace kvtest {
namespace {

constexpr int kW = 8;
constexpr int kH = 6;
constexpr int kFramesPerStep = 18;

// Three full frames, the second with every index of the table once per row.
GifDescription sample() {
  GifDescription d{kW,
                   kH,
                   testPalette(),
                   kTransparent,
                   {solidFrame(kW, kH, kRedIndex), solidFrame(kW, kH, kGreenIndex),
                    solidFrame(kW, kH, kBlueIndex)}};
  for (size_t i = 0; i < d.frames[1].indices.size(); ++i)
    d.frames[1].indices[i] = uint8_t(i * 37);
  return d;
}

// Loads quietly, then plays a few steps and draws, whatever the outcome.
struct Attempt {
  bool loaded = false;
  std::vector<std::string> log;
};

class GifBrokenTest : public GifTest {
 protected:
  Attempt attempt(const std::vector<uint8_t>& bytes) {
    const fs::path path = folder / "broken.gif";
    writeBytes(path, bytes);
    return attemptPath(path);
  }
  Attempt attemptPath(const fs::path& path) {
    kv::setLogToStderr(false);
    Attempt a;
    {
      kv::LogCapture log;
      kv::RefPtr<GIFSprite> gif = GIFSprite::create();
      a.loaded = gif->loadImage(path.string(), 30, false, false);
      scene->addChild(gif.get());
      for (int i = 0; i < 4; ++i)
        gif->frameLoop(0);
      director->drawScene();
      gif->removeFromParent();
      a.log = log.lines();
    }
    kv::setLogToStderr(true);
    return a;
  }
  std::vector<uint8_t> sampleBytes() {
    const fs::path path = gifFile("sample.gif", sample());
    return readBytes(path);
  }
};

bool mentions(const Attempt& a, const std::string& fragment) {
  for (const std::string& line : a.log)
    if (line.find(fragment) != std::string::npos) return true;
  return false;
}

struct BrokenCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> damage;
  bool loads;          // the file still plays, with the fallback for what is wrong in it
  const char* logged;  // fragment of the log line
};

TEST_F(GifBrokenTest, DamagedFilesAreLoggedAndFallBack) {
  const std::vector<uint8_t> valid = sampleBytes();
  const size_t firstImage = imageDescriptors(valid).at(0);
  const std::vector<BrokenCase> cases = {
      {"empty", [](auto& b) { b.clear(); }, false, "cannot open file"},
      {"not a GIF", [](auto& b) { b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}; }, false,
       "cannot open file"},
      {"header only", [](auto& b) { b.resize(6); }, false, "cannot open file"},
      {"no frames, trailer after the table",
       [](auto& b) {
         b.resize(13 + 768);
         b.push_back(0x3B);
       },
       false, "cannot DGifSlurp"},
      {"screen 0 x 0", [](auto& b) { putWord(b, 6, 0), putWord(b, 8, 0); }, false, "refused"},
      {"screen 65535 x 65535", [](auto& b) { putWord(b, 6, 65535), putWord(b, 8, 65535); }, false,
       "gif screen size 65535x65535 refused"},
      {"screen 4097 wide", [](auto& b) { putWord(b, 6, 4097); }, false, "refused"},
      {"frame 65535 x 32767",
       [&](auto& b) { putWord(b, firstImage + 5, 65535), putWord(b, firstImage + 7, 32767); },
       false, "frame size refused"},
      {"frame larger than the screen, data for the smaller one",
       [&](auto& b) { putWord(b, firstImage + 5, kW * 2), putWord(b, firstImage + 7, kH * 2); },
       false, "cannot DGifSlurp"},
      {"frame far outside the screen",
       [&](auto& b) { putWord(b, firstImage + 1, 60000), putWord(b, firstImage + 3, 60000); }, true,
       ""},
      {"no colour table", [](auto& b) { shrinkGlobalTable(b, 0); }, true,
       "gif has no global colour table"},
      {"trailer missing", [](auto& b) { b.pop_back(); }, false, "cannot DGifSlurp"},
      // giflib gives no reason of its own for this one.
      {"frame 0 wide", [&](auto& b) { putWord(b, firstImage + 5, 0); }, false,
       "(unknown giflib error)"},
      {"frames adding up to just the budget", [](auto& b) { b = solidFramesGif(1024, 32); }, true,
       ""},
      {"frames adding up to more than the budget", [](auto& b) { b = solidFramesGif(1024, 33); },
       false, "frames over 33554432 pixels in all"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = valid;
    c.damage(bytes);
    const Attempt a = attempt(bytes);
    EXPECT_EQ(a.loaded, c.loads);
    if (*c.logged) {
      EXPECT_TRUE(mentions(a, c.logged)) << (a.log.empty() ? "" : a.log.front());
    }
    if (!c.loads) {
      EXPECT_FALSE(a.log.empty());
    }
  }
  EXPECT_TRUE(mentions(attemptPath(folder / "none.gif"), "cannot open file"));
}

TEST_F(GifBrokenTest, FileWithoutColourTableStaysWhite) {
  std::vector<uint8_t> bytes = sampleBytes();
  shrinkGlobalTable(bytes, 0);
  const fs::path path = folder / "white.gif";
  writeBytes(path, bytes);
  kv::LogCapture log;
  auto gif = show(path, kH);
  frames(3 * kFramesPerStep);
  EXPECT_TRUE(log.contains("gif has no global colour table"));
  EXPECT_EQ(gif->getShownFrame(), -1);
  EXPECT_COLOR_NEAR(screenAt(102, 102), kWhite, 0);
}

TEST_F(GifBrokenTest, IndicesPastAShortColourTableAreLeftOut) {
  // A 4-colour table under data that uses all 256 indices.
  std::vector<uint8_t> bytes = sampleBytes();
  shrinkGlobalTable(bytes, 4);
  const fs::path path = folder / "short.gif";
  writeBytes(path, bytes);
  auto gif = show(path, kH);
  frames(2 * kFramesPerStep);
  ASSERT_EQ(gif->getShownFrame(), 1);
  const std::vector<uint8_t> indices = sample().frames[1].indices;
  const uint8_t* px = gif->getPixels();
  const kv::Color4B table[4] = {kRed, kGreen, kBlue, kYellow};
  for (size_t i = 0; i < indices.size(); ++i) {
    const kv::Color4B got{px[i * 4], px[i * 4 + 1], px[i * 4 + 2], px[i * 4 + 3]};
    const kv::Color4B want = indices[i] < 4 ? table[indices[i]] : kClear;
    EXPECT_COLOR_NEAR(got, want, 0) << "pixel " << i << ", index " << int(indices[i]);
  }
}

TEST_F(GifBrokenTest, EveryTruncationFailsWithALogLine) {
  const std::vector<uint8_t> valid = sampleBytes();
  for (size_t length = 0; length < valid.size(); length += 3) {
    SCOPED_TRACE("first " + std::to_string(length) + " of " + std::to_string(valid.size()));
    const Attempt a = attempt({valid.begin(), valid.begin() + std::ptrdiff_t(length)});
    EXPECT_FALSE(a.loaded);
    EXPECT_FALSE(a.log.empty());
  }
}

TEST_F(GifBrokenTest, EveryFlippedByteIsSurvived) {
  const std::vector<uint8_t> valid = sampleBytes();
  int failures = 0;
  for (size_t at = 0; at < valid.size(); ++at) {
    std::vector<uint8_t> bytes = valid;
    bytes[at] ^= 0xFF;
    const Attempt a = attempt(bytes);
    if (!a.loaded) {
      ++failures;
      EXPECT_FALSE(a.log.empty()) << "byte " << at;
    }
  }
  // The signature, the sizes and the block structure cannot all be survived silently.
  EXPECT_GT(failures, 0);
}

TEST_F(GifBrokenTest, EmptyFileWrittenByTheEncoderHasNoFrames) {
  int error = 0;
  const fs::path path = folder / "empty-screen.gif";
  GifFileType* out = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(EGifPutScreenDesc(out, 10, 10, 8, 0, nullptr), GIF_OK);
  ASSERT_EQ(EGifCloseFile(out, &error), GIF_OK);
  const Attempt a = attemptPath(path);
  EXPECT_FALSE(a.loaded);
  EXPECT_TRUE(mentions(a, "cannot DGifSlurp"));
}

}  // namespace
}  // namespace kvtest

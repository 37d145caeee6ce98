// Picture files: the PngSuite corpus against its expected pixels, PNG and JPEG round trips,
// and hostile input (cut, corrupted, oversized, unknown) refused with a log line, never a crash.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "RenderTestSupport.h"
#include "engine/render/Image.h"
#include "support/HostilePictures.h"

namespace kvtest {
namespace {

namespace fs = std::filesystem;
using kv::Image;

// Picture bytes, built in memory or read from the corpus folder, are fed to kv::Image, and the
// resulting size, RGBA bytes and log lines are compared with what is expected. Small helpers make
// pixels with known patterns, so a round trip through the encoder and decoder can be checked byte
// by byte. Where a refusal's reason matters, a LogCapture is set up before the call and its lines
// are searched. Many sizes are picked to land exactly on a limit or one step past it.
const fs::path kPngSuite = fs::path(KELVORIA_CORPUS_DIR) / "pngsuite";

// This is no JSON parser: it collects every run of digits, with an optional minus, in the order of
// the text and ignores the structure. So [[255, 0], [12, 3]] gives 255, 0, 12, 3. A file that
// cannot be opened gives an empty list, which the caller's size check then catches.
std::vector<int> readJsonNumbers(const fs::path& path) {
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int> values;
  const std::regex number("-?[0-9]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it) {
    values.push_back(std::stoi(it->str()));
  }
  return values;
}

std::vector<uint8_t> samplePng(bool withAlpha) {
  auto pixels = quadrantPixels(33, 17);
  // Index 3 is the first alpha byte and 28 bytes are seven pixels, so the steps 3, 31, 59 and so
  // on touch alpha only. Every seventh pixel gets its own alpha value.
  for (size_t i = 3; i < pixels.size(); i += 28)
    pixels[i] = uint8_t(i % 256);
  Image image;
  image.initWithRGBA(pixels.data(), 33, 17);
  return image.encodePng(withAlpha);
}

TEST(ImageTest, PngSuiteDecodesToTheExpectedPixels) {
  if (!fs::is_directory(kPngSuite / "png")) GTEST_SKIP() << "PngSuite not found at " << kPngSuite;
  int decoded = 0, refused = 0;
  for (const auto& entry : fs::directory_iterator(kPngSuite / "png")) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(name);
    Image image;
    kv::LogCapture capture;
    const bool ok = image.initWithFile(entry.path().string());
    // The corpus marks its corrupt files with a leading x in the name; these must fail, leave a
    // log line and keep the image empty.
    if (name[0] == 'x') {
      EXPECT_FALSE(ok) << "corrupt file accepted";
      EXPECT_FALSE(capture.lines().empty());
      EXPECT_EQ(image.getWidth(), 0);
      ++refused;
      continue;
    }
    ASSERT_TRUE(ok);
    ++decoded;
    // 16-bit files have 8-bit copies of their expected pixels; libpng may round one off.
    fs::path expectedPath = kPngSuite / "json" / (name + "_to8.json");
    int tolerance = 1;
    // The 8-bit copy is preferred, with a tolerance of 1; without one, the plain file is used and
    // has to match exactly unless it turns out to hold 16-bit values.
    if (!fs::exists(expectedPath)) {
      expectedPath = kPngSuite / "json" / (name + ".json");
      tolerance = 0;
    }
    // A picture without expected pixels is still counted as decoded, but only the fact that it
    // decodes is tested.
    if (!fs::exists(expectedPath)) continue;
    std::vector<int> expected = readJsonNumbers(expectedPath);
    // A value above 255 cannot be an 8-bit sample, so the whole list is then taken as 16-bit and
    // scaled down below.
    const bool sixteenBit =
        std::any_of(expected.begin(), expected.end(), [](int v) { return v > 255; });
    // The image holds four bytes a pixel, so the list needs four numbers a pixel. The assert also
    // keeps the loop below from reading past the image's data.
    ASSERT_EQ(expected.size(), image.getDataSize());
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      // Adding half the divisor rounds to nearest: 32768 gives 8388607 / 65535 = 128, and 65535
      // gives 255. The largest product is about 16.7 million, well within an int.
      int want = sixteenBit ? (expected[i] * 255 + 32767) / 65535 : expected[i];
      worst = std::max(worst, std::abs(int(image.getData()[i]) - want));
    }
    EXPECT_LE(worst, sixteenBit ? 1 : tolerance);
  }
  // The minimum counts keep an empty or half-copied corpus folder from passing without testing
  // anything.
  EXPECT_GT(decoded, 150);
  EXPECT_GE(refused, 14);
}

// Pixels that make the encoder choose every filter somewhere: noise on part of the rows and alpha
// steps; or one flat colour, which deflates to runs only.
std::vector<uint8_t> encoderPixels(int width, int height, bool flat) {
  std::vector<uint8_t> pixels = quadrantPixels(width, height);
  if (flat) {
    // Each pixel comes out as 200, 140, 80 with alpha 255.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = uint8_t(i % 4 == 3 ? 255 : 200 - (i % 4) * 60);
    return pixels;
  }
  uint32_t noise = 12345;
  for (size_t i = 0; i < pixels.size(); ++i) {
    // The seed is fixed and unsigned arithmetic wraps, so each run gets the same bytes. The top
    // byte is used because the low bits of such a generator repeat after very few steps.
    noise = noise * 1103515245u + 12345u;
    // i / 4 is the pixel and dividing by the width gives its row, so rows 0, 3, 6 and so on become
    // noise in all four channels. The alpha steps on the next line come second and overwrite the
    // noise on every seventh pixel.
    if ((i / 4 / size_t(width)) % 3 == 0) pixels[i] = uint8_t(noise >> 24);
    if (i % 28 == 3) pixels[i] = uint8_t(i % 256);
  }
  return pixels;
}

// Pictures are encoded in segments of 128 rows, each compressed on its own and joined into one
// stream: sizes on both sides of a segment's end, odd widths, one column, the saved picture's size.
TEST(ImageTest, PngRoundTripKeepsEveryPixel) {
  struct Case {
    int width, height;
    bool flat;
  };
  // Heights 128 and 256 end exactly on a segment, 129 and 385 spill one row into another, and 1195
  // is nine full segments and 43 rows.
  const Case cases[] = {{33, 17, false},   {1, 1, false},    {800, 1195, false},
                        {800, 1195, true}, {7, 128, false},  {3, 129, false},
                        {1, 300, false},   {257, 256, true}, {255, 385, false}};
  for (const Case& c : cases) {
    for (bool withAlpha : {true, false}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                   (c.flat ? " flat" : "") + (withAlpha ? " RGBA" : " RGB"));
      const auto pixels = encoderPixels(c.width, c.height, c.flat);
      Image source;
      ASSERT_TRUE(source.initWithRGBA(pixels.data(), c.width, c.height));
      std::vector<uint8_t> png = source.encodePng(withAlpha);
      // The signature takes 8 bytes and the header chunk 25, so anything longer than 33 has the
      // two bytes read next.
      ASSERT_GT(png.size(), 33u);
      EXPECT_EQ(png[24], 8);                  // bits a sample
      EXPECT_EQ(png[25], withAlpha ? 6 : 2);  // colour type: truecolour with or without alpha
      Image back;
      ASSERT_TRUE(back.initWithData(png.data(), png.size()));
      ASSERT_EQ(back.getWidth(), c.width);
      ASSERT_EQ(back.getHeight(), c.height);
      for (size_t i = 0; i < pixels.size(); ++i) {
        // A picture written without alpha comes back opaque, whatever alpha its source had.
        uint8_t want = (i % 4 == 3 && !withAlpha) ? 255 : pixels[i];
        ASSERT_EQ(back.getData()[i], want) << "byte " << i;
      }
    }
  }
}

// The segments are shared out among the threads the process may use: the bytes are the same
// however many that is.
TEST(ImageTest, PngBytesDoNotDependOnTheThreadCount) {
  // 1195 rows make ten segments, enough to be shared among several threads.
  const auto pixels = encoderPixels(800, 1195, false);
  Image source;
  ASSERT_TRUE(source.initWithRGBA(pixels.data(), 800, 1195));
  const std::vector<uint8_t> everyCore = source.encodePng(false);
  cpu_set_t before, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&one);
  // The CPU is picked from the set already allowed, since CPU 0 may not be in it and the call
  // below would then fail.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  // Process id 0 means the calling thread, and threads it starts afterwards inherit the mask.
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const std::vector<uint8_t> oneCore = source.encodePng(false);
  // The old mask is put back before the comparisons, so the tests that follow are not left on one
  // core.
  sched_setaffinity(0, sizeof before, &before);
  // Two failed encodings would both be empty and compare equal, so this is checked first.
  EXPECT_FALSE(everyCore.empty());
  EXPECT_EQ(everyCore, oneCore);
}

TEST(ImageTest, FormatIsToldByContentNotByName) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("kv_image_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto jpeg = makeJpeg(64, 8, false);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is read back.
  std::ofstream(dir / "photo.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
  auto png = samplePng(true);
  std::ofstream(dir / "picture.jpg", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  Image a, b;
  EXPECT_TRUE(a.initWithFile((dir / "photo.png").string()));
  EXPECT_EQ(a.getWidth(), 64);
  EXPECT_TRUE(b.initWithFile((dir / "picture.jpg").string()));
  EXPECT_EQ(b.getWidth(), 33);
  fs::remove_all(dir);
}

TEST(ImageTest, JpegDecodesBaselineAndProgressive) {
  for (bool progressive : {false, true}) {
    SCOPED_TRACE(progressive);
    auto jpeg = makeJpeg(64, 8, progressive);
    Image image;
    ASSERT_TRUE(image.initWithData(jpeg.data(), jpeg.size()));
    ASSERT_EQ(image.getWidth(), 64);
    ASSERT_EQ(image.getHeight(), 8);
    for (int x : {0, 20, 40, 63}) {
      // This is row 4 of 8, away from the top and bottom edges; for x = 20 the byte offset is (256
      // + 20) * 4 = 1104.
      const uint8_t* p = image.getData() + (size_t(4) * 64 + x) * 4;
      // Red rises from 0 at the left to 255 at x = 63, so x = 20 should be near 80; the tolerance
      // of 4 covers the loss in JPEG coding.
      EXPECT_NEAR(p[0], x * 255 / 63, 4) << "x " << x;
      EXPECT_EQ(p[3], 255);
    }
  }
}

TEST(ImageTest, HostileInputIsRefusedAndLogged) {
  const auto png = samplePng(true);
  const auto jpeg = makeJpeg(64, 64, false);
  auto cut = [](const std::vector<uint8_t>& v, size_t n) {
    return std::vector<uint8_t>(v.begin(), v.begin() + std::ptrdiff_t(n));
  };
  // The first 20 bytes stay genuine, so the data is still recognised as a JPEG and fails only
  // further in.
  std::vector<uint8_t> jpegGarbage = cut(jpeg, 20);
  jpegGarbage.resize(4000, 0x5a);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    // Part of the line the refusal must log. The false result alone would not tell a picture
    // refused as too large from one refused as corrupt.
    const char* logged;
  };
  // The short cuts match the formats: a PNG end chunk is 12 bytes (length, type and checksum, no
  // data) and a JPEG end marker is 2. 8192 x 8193 is one row more than 8192 squared.
  const std::vector<Case> cases = {
      {"empty", {}, "no data"},
      {"text", {'h', 'e', 'l', 'l', 'o'}, "unknown picture format"},
      {"PNG signature only", cut(png, 8), "corrupt PNG"},
      {"PNG cut in the header", cut(png, 20), "corrupt PNG"},
      {"PNG cut in the data", cut(png, png.size() / 2), "corrupt PNG"},
      {"PNG without its end chunk", cut(png, png.size() - 12), "corrupt PNG"},
      {"PNG of 100000 x 10", pngHeaderOnly(100000, 10), "corrupt PNG"},
      {"PNG of 8192 x 8193", pngHeaderOnly(8192, 8193), "too large"},
      {"PNG of zero width", pngHeaderOnly(0, 10), "corrupt PNG"},
      {"PNG of 10 x 10 with a chunk declaring 2 GiB", pngWithHugeChunk(),
       "corrupt PNG: tEXt: chunk data is too large (2147483647 bytes)"},
      {"JPEG start marker only", cut(jpeg, 3), "corrupt JPEG"},
      {"JPEG cut in the header", cut(jpeg, 100), "corrupt JPEG"},
      {"JPEG cut in the scan", cut(jpeg, jpeg.size() / 2), "corrupt JPEG"},
      {"JPEG without its end marker", cut(jpeg, jpeg.size() - 2), "corrupt JPEG"},
      {"JPEG with garbage for data", jpegGarbage, "corrupt JPEG"},
      {"progressive JPEG repeating its first scan 1000 times",
       withFirstScanRepeated(makeJpeg(64, 64, true), 1000), "corrupt JPEG: more than 64 scans"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so a line logged by an earlier one cannot satisfy the check.
    kv::LogCapture capture;
    Image image;
    EXPECT_FALSE(image.initWithData(c.bytes.data(), c.bytes.size()));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_TRUE(capture.contains(c.logged)) << (capture.lines().empty() ? "" : capture.lines()[0]);
  }
  kv::LogCapture capture;
  Image image;
  EXPECT_FALSE(image.initWithFile("/nonexistent/picture.png"));
  EXPECT_TRUE(capture.contains("/nonexistent/picture.png"));
}

// A caller's pixel bound: a picture over it is decoded smaller at once (never whole first), one
// within it exactly as without the bound.
TEST(ImageTest, APictureOverItsBoundIsDecodedSmallerToFit) {
  constexpr int64_t kBound = int64_t(1) << 20;  // 1024 x 1024
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int width, height;  // as decoded under the bound; 0: refused
  };
  // 4096 x 4096 cut to a quarter each way is exactly the bound, which is still allowed. 3000 x
  // 1001 is halved, and the odd last row makes 501 instead of 500. The 1600 x 1200 JPEG comes out
  // at five eighths, 1000 x 750; six eighths would be 1200 x 900 = 1,080,000 pixels, over the
  // bound of 1,048,576.
  const std::vector<Case> cases = {
      {"PNG of 4096 x 4096", solidPng(4096, 4096, 200, 40, 90), 1024, 1024},
      {"PNG of 3000 x 1001 (a part block at the edges)", solidPng(3000, 1001, 200, 40, 90), 1500,
       501},
      {"PNG within the bound", solidPng(1024, 1024, 200, 40, 90), 1024, 1024},
      {"JPEG of 4000 x 3000", makeJpeg(4000, 3000, false), 1000, 750},
      {"progressive JPEG of 1600 x 1200", makeJpeg(1600, 1200, true), 1000, 750},
      {"progressive JPEG of 4000 x 3000 (its coefficients alone pass the bound)",
       makeJpeg(4000, 3000, true), 0, 0},
      {"JPEG within the bound", makeJpeg(1000, 1000, false), 1000, 1000},
      {"JPEG whose header says 16384 x 4096 (176 bytes of data)",
       withJpegSize(makeJpeg(8, 8, false), 16384, 4096), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image bounded;
    const bool ok = bounded.initWithData(c.bytes.data(), c.bytes.size(), kBound);
    EXPECT_EQ(ok, c.width > 0);
    if (!ok) continue;
    EXPECT_EQ(bounded.getWidth(), c.width);
    EXPECT_EQ(bounded.getHeight(), c.height);
    Image whole;
    ASSERT_TRUE(whole.initWithData(c.bytes.data(), c.bytes.size()));
    // Every case that shrinks changes its width, so equal widths mean that no scaling took place.
    if (whole.getWidth() == c.width) {
      // Within the bound: the very same pixels.
      EXPECT_EQ(std::vector<uint8_t>(bounded.getData(), bounded.getData() + bounded.getDataSize()),
                std::vector<uint8_t>(whole.getData(), whole.getData() + whole.getDataSize()));
    } else {
      // Smaller: every pixel the average of its block, the picture's colour at the middle.
      const size_t middle = (size_t(c.height / 2) * c.width + c.width / 2) * 4;
      // The same relative spot in both pictures: for 4000 x 3000 it is (2000, 1500) in the whole
      // one and (500, 375) in the smaller one.
      const size_t wholeMiddle =
          (size_t(whole.getHeight() / 2) * whole.getWidth() + whole.getWidth() / 2) * 4;
      for (int channel = 0; channel < 4; ++channel)
        EXPECT_NEAR(bounded.getData()[middle + channel], whole.getData()[wholeMiddle + channel], 3);
    }
  }
}

TEST(ImageTest, ProgressiveJpegUpToTheScanLimitDecodes) {
  const auto jpeg = makeJpeg(64, 64, true);
  const int scans = jpegScanCount(jpeg);
  ASSERT_GT(scans, 1);
  // The base picture has to be under the limit, or the number of copies to add below would not be
  // positive.
  ASSERT_LT(scans, Image::kMaxJpegScans);
  struct Case {
    int scans;
    bool decodes;
  };
  for (const Case& c : {Case{Image::kMaxJpegScans, true}, Case{Image::kMaxJpegScans + 1, false}}) {
    SCOPED_TRACE(c.scans);
    const auto bytes = withFirstScanRepeated(jpeg, c.scans - scans);
    // Counting again proves that the built bytes have the intended number of scans, so the two
    // cases sit exactly at the limit and one past it.
    ASSERT_EQ(jpegScanCount(bytes), c.scans);
    kv::LogCapture capture;
    Image image;
    EXPECT_EQ(image.initWithData(bytes.data(), bytes.size()), c.decodes);
    // The log has to mention scans exactly when the picture is refused, which ties the refusal to
    // this limit and not to damage from the copying.
    EXPECT_EQ(capture.contains("scans"), !c.decodes);
  }
}

TEST(ImageTest, ReadSizeTakesTheHeaderOnly) {
  const auto jpeg = makeJpeg(48, 20, true);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool read;
    int width, height;
  };
  // 0x80000000 is one more than the largest 32-bit int, so that width cannot be handed back and
  // the read must fail.
  const std::vector<Case> cases = {
      {"PNG header", pngHeaderOnly(70000, 3), true, 70000, 3},
      {"PNG of zero width", pngHeaderOnly(0, 3), false, 0, 0},
      {"PNG wider than an int", pngHeaderOnly(0x80000000u, 3), false, 0, 0},
      {"JPEG", jpeg, true, 48, 20},
      {"JPEG cut before its frame header", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 30),
       false, 0, 0},
      {"text", {'h', 'e', 'l', 'l', 'o'}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at -1 shows that a successful read really writes both values; after a failed one
    // they are not looked at.
    int width = -1, height = -1;
    EXPECT_EQ(Image::readSize(c.bytes.data(), c.bytes.size(), width, height), c.read);
    if (c.read) {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
    }
  }
}

// Every single-byte corruption and every cut of a small PNG and JPEG: the decoder may refuse or
// accept, but must never crash or read out of bounds (the sanitizer build checks the latter).
TEST(ImageTest, CorruptedBytesNeverCrash) {
  // Nearly every round may log a refusal, so stderr is silenced for the loops. They use only
  // EXPECT, which does not return early, so the line that turns it on again is reached even when a
  // check fails.
  kv::setLogToStderr(false);
  for (const auto& original : {samplePng(true), makeJpeg(24, 16, true)}) {
    for (size_t i = 0; i < original.size(); ++i) {
      std::vector<uint8_t> bytes = original;
      bytes[i] ^= uint8_t(0x55 + i);
      Image image;
      if (image.initWithData(bytes.data(), bytes.size())) {
        // A damaged picture may still decode, but its buffer then has to match the size it
        // reports, at four bytes a pixel.
        EXPECT_EQ(image.getDataSize(), size_t(image.getWidth()) * image.getHeight() * 4);
      }
      Image cut;
      // i stays below the full length, so this is always a true cut, starting with no bytes at all
      // for i = 0.
      EXPECT_FALSE(cut.initWithData(original.data(), i));
    }
  }
  kv::setLogToStderr(true);
}

TEST(ImageTest, SaveWritesThroughATemporaryFileAndReportsFailure) {
  const fs::path dir = fs::temp_directory_path() / ("kv_image_save_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto pixels = solidPixels(4, 4, kRed);
  Image image;
  ASSERT_TRUE(image.initWithRGBA(pixels.data(), 4, 4));
  EXPECT_TRUE(image.saveToPng((dir / "a.png").string(), false));
  // Exactly one entry means a.png is there and no temporary file was left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  kv::LogCapture capture;
  // The folder "no" was not created, so the file cannot be written, and both the result and the
  // log must say so.
  EXPECT_FALSE(image.saveToPng((dir / "no" / "a.png").string(), false));
  EXPECT_TRUE(capture.contains("cannot write"));
  EXPECT_FALSE(Image().saveToPng((dir / "empty.png").string(), true));
  // The pixels are good here; the zero width alone must cause the refusal.
  EXPECT_FALSE(image.initWithRGBA(pixels.data(), 0, 4));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kvtest

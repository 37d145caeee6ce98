// Text rendering through the installed fonts: every script the app shows draws real glyphs,
// wrapping and alignment place them, and bad names and bytes fall back instead of failing.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/FileUtils.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/FontResolver.h"

namespace kv {
namespace {

// Draws text with the fonts installed on the machine and judges the pictures by their ink, read
// from the alpha channel, as there are no reference images to compare with. The helpers render a
// text in a given style, then count its inked pixels, find its outer inked columns or count the
// lines that hold ink. A missing glyph is recognised by comparing it with the picture of a
// character that no font covers. The last tests check which font a name or path resolves to, and
// those that need one particular font file are skipped without it.
constexpr int kPixelSize = 32;
// A character no installed face covers (plane 16 private use): draws the ".notdef" box.
constexpr const char* kUncoveredCharacter = "\xF4\x8F\xBF\xBD";  // U+10FFFD

// The default name "null" matches no font, so the text is drawn with the fallback one. A wrap of 0
// breaks lines only at newlines.
TextBitmap renderText(const std::string& text, const std::string& font = "null", int wrap = 0,
                      TextHAlignment align = TextHAlignment::Left) {
  TextStyle style;
  style.fontName = font;
  style.pixelSize = kPixelSize;
  style.wrapWidth = wrap;
  style.hAlign = align;
  return FontRasterizer::getInstance()->render(text, style);
}

int inkedPixels(const TextBitmap& b) {
  // Byte 3 of each RGBA pixel is its alpha. The threshold of 128 leaves out the faint edges of
  // glyphs.
  int count = 0;
  for (size_t i = 3; i < b.rgba.size(); i += 4)
    count += b.rgba[i] > 128;
  return count;
}

bool samePicture(const TextBitmap& a, const TextBitmap& b) {
  return a.width == b.width && a.height == b.height && a.rgba == b.rgba;
}

// Leftmost and rightmost columns with ink.
std::pair<int, int> inkColumns(const TextBitmap& b) {
  // A picture without ink keeps these values, so the first column comes out greater than the last.
  int lo = b.width, hi = -1;
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x)
      if (b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3] > 64) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  return {lo, hi};
}

// Lines whose slot (one line height tall) holds ink.
int inkedLines(const TextBitmap& b) {
  int lines = 0;
  for (int line = 0; line < b.lineCount; ++line) {
    bool ink = false;
    // The check against the height keeps the scan inside the pixels even if the line slots reach
    // below the picture.
    for (int y = line * b.lineHeight; y < (line + 1) * b.lineHeight && y < b.height && !ink; ++y)
      for (int x = 0; x < b.width && !ink; ++x)
        ink = b.rgba[(static_cast<size_t>(y) * b.width + x) * 4 + 3] > 64;
    lines += ink;
  }
  return lines;
}

// Splits UTF-8 into characters (input here is valid).
std::vector<std::string> characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    // The first byte tells the length: "안" starts with 0xEC, so it takes three bytes. A stray
    // continuation byte would count as the start of two, which is why the input has to be valid.
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

struct Script {
  const char* name;
  std::string text;
};
const Script kScripts[] = {
    {"Latin", "Hello, Kelvoria!"},
    {"Korean", "안녕하세요 스티커"},
    {"Japanese", "こんにちはカタカナ漢字"},
    {"Chinese", "你好世界贴纸编辑"},
};

TEST(FontRasterizer, EveryScriptDrawsRealGlyphs) {
  ASSERT_TRUE(FontResolver::defaultFont()) << "no font installed";
  // Whichever face is asked for, missing characters come from the fallback, never as boxes.
  for (const std::string font : {"null", "DejaVu Sans", "NanumGothic"}) {
    // The box is drawn anew for each font name, as its shape may differ between faces.
    const TextBitmap notdef = renderText(kUncoveredCharacter, font);
    ASSERT_GT(inkedPixels(notdef), 0) << font << ": the .notdef box should have ink";
    // Earlier scripts' pictures are kept to show that different texts never come out the same.
    std::vector<TextBitmap> pictures;
    for (const Script& script : kScripts) {
      SCOPED_TRACE(font + " / " + script.name);
      const TextBitmap picture = renderText(script.text, font);
      EXPECT_EQ(picture.lineCount, 1);
      EXPECT_EQ(picture.rgba.size(), size_t(picture.width) * picture.height * 4);
      // This asks for ten inked pixels per character on average, so the nine characters of the
      // Korean text need more than 90.
      EXPECT_GT(inkedPixels(picture), 40 * static_cast<int>(characters(script.text).size()) / 4);
      for (const std::string& ch : characters(script.text)) {
        // A space has no ink and would fail the check below.
        if (ch == " " || ch == "," || ch == "!") continue;
        const TextBitmap glyph = renderText(ch, font);
        EXPECT_GT(inkedPixels(glyph), 0) << ch;
        EXPECT_FALSE(samePicture(glyph, notdef)) << ch << " renders as a missing-glyph box";
      }
      for (const TextBitmap& earlier : pictures)
        EXPECT_FALSE(samePicture(picture, earlier));
      pictures.push_back(picture);
    }
  }
}

TEST(FontRasterizer, OutputIsWhiteWithCoverageInAlpha) {
  const TextBitmap b = renderText("Kv 가");
  ASSERT_FALSE(b.empty());
  bool partial = false;
  for (size_t i = 0; i < b.rgba.size(); i += 4) {
    // Transparent pixels must be white too, since dark ones could bleed into the edges when the
    // picture is scaled with filtering.
    ASSERT_EQ(b.rgba[i], 255);
    ASSERT_EQ(b.rgba[i + 1], 255);
    ASSERT_EQ(b.rgba[i + 2], 255);
    partial |= b.rgba[i + 3] > 0 && b.rgba[i + 3] < 255;
  }
  EXPECT_TRUE(partial) << "edges should be anti-aliased";
  // Without a box height, the picture of one line is exactly one line high.
  EXPECT_EQ(b.height, b.lineHeight);
}

TEST(FontRasterizer, SizeFollowsThePixelSize) {
  // The sizes are 16 and 48 pixels, so both sides should grow threefold, with some room for
  // rounding to whole pixels.
  TextStyle small{"null", 16}, large{"null", 48};
  const TextBitmap a = FontRasterizer::getInstance()->render("스티커 Sticker", small);
  const TextBitmap b = FontRasterizer::getInstance()->render("스티커 Sticker", large);
  EXPECT_NEAR(double(b.width) / a.width, 3.0, 0.3);
  EXPECT_NEAR(double(b.height) / a.height, 3.0, 0.3);
}

TEST(FontRasterizer, WrapsAtTheWidth) {
  struct Case {
    const char* name;
    std::string text;
    int minLines;
  };
  // These are lower bounds, because real advances depend on the installed font. At 32 pixels a
  // full-width character is about 32 wide, so some five fit into 160 and the 21 Korean ones need
  // about five lines.
  const Case cases[] = {
      {"latin", "The quick brown fox jumps over the lazy dog", 3},
      {"korean", "가나다라마바사아자차카타파하가나다라마바사", 3},
      {"japanese", "あいうえおかきくけこさしすせそたちつてと", 3},
      {"explicit newlines", "one\ntwo\nthree", 3},
  };
  constexpr int kWrap = 160;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextBitmap b = renderText(c.text, "null", kWrap);
    EXPECT_GE(b.lineCount, c.minLines);
    // The picture is as wide as the wrap width, even when every line is shorter.
    EXPECT_EQ(b.width, kWrap);
    EXPECT_EQ(b.height, b.lineCount * b.lineHeight);
    // Ink in each slot shows that no line came out blank or was drawn over another.
    EXPECT_EQ(inkedLines(b), b.lineCount);
    EXPECT_LT(inkColumns(b).second, kWrap);
  }
  EXPECT_EQ(renderText("one\ntwo\nthree").lineCount, 3);
}

TEST(FontRasterizer, AlignsLinesInTheBox) {
  constexpr int kWidth = 300;
  const auto left = inkColumns(renderText("Hi", "null", kWidth, TextHAlignment::Left));
  const auto centre = inkColumns(renderText("Hi", "null", kWidth, TextHAlignment::Center));
  const auto right = inkColumns(renderText("Hi", "null", kWidth, TextHAlignment::Right));
  // The 8 pixels allow for the blank margin that a glyph has beside its ink.
  EXPECT_LT(left.first, 8);
  EXPECT_GT(right.second, kWidth - 8);
  EXPECT_NEAR((centre.first + centre.second) / 2.0, kWidth / 2.0, 6);
  // Alignment only moves the text, so its inked width stays the same up to a pixel of rounding.
  EXPECT_NEAR(right.second - right.first, left.second - left.first, 1);
}

TEST(FontRasterizer, BoxHeightPlacesTextVertically) {
  TextStyle style{"null", kPixelSize, 200, 200};
  style.vAlign = TextVAlignment::Bottom;
  const TextBitmap bottom = FontRasterizer::getInstance()->render("Ag", style);
  EXPECT_EQ(bottom.height, 200);
  // The last row with ink is near the bottom, the first well below the top.
  int firstInkRow = -1;
  for (int y = 0; y < bottom.height && firstInkRow < 0; ++y)
    for (int x = 0; x < bottom.width; ++x)
      if (bottom.rgba[(size_t(y) * bottom.width + x) * 4 + 3] > 64) firstInkRow = y;
  // One line at the bottom of a 200-pixel box can have ink from row 200 minus the line height
  // onwards. A picture without ink leaves -1 here and fails too.
  EXPECT_GT(firstInkRow, 200 - bottom.lineHeight - 1);
}

TEST(FontRasterizer, BadInputNeverCrashes) {
  // In order: bytes that never occur in UTF-8, a sequence cut short, encoded surrogate halves,
  // overlong forms, a zero byte inside the text, control characters, a zero-width space with a
  // byte order mark, and nothing. The explicit length of 10 keeps the text after the zero byte.
  const std::string hostile[] = {
      "\xFF\xFE\xFD",
      "abc\xC3",
      "\xED\xA0\x80\xED\xB0\x80",
      "\xC0\xAF\xE0\x80\xAF",
      std::string("nul\0inside", 10),
      "\r\n\t\x01\x7F",
      "\xE2\x80\x8B\xEF\xBB\xBF",
      "",
  };
  for (const std::string& text : hostile) {
    const TextBitmap b = renderText(text, "null", 100);
    // Whatever the text, the buffer must match the reported size, because readers index it by
    // width and height.
    EXPECT_EQ(b.rgba.size(), size_t(b.width) * b.height * 4);
  }
  EXPECT_TRUE(renderText("").empty());
  // Invisible formatting characters draw nothing, not boxes.
  EXPECT_EQ(inkedPixels(renderText("\xE2\x80\x8B\xEF\xBB\xBF")), 0);
  // A replacement character still shows that something was there.
  EXPECT_GT(inkedPixels(renderText("\xFF")), 0);
  // Absurd sizes are clamped, not allocated.
  TextStyle huge{"null", 1 << 30, 1 << 30, 1 << 30};
  // Unclamped, 2^30 by 2^30 pixels of four bytes would need 2^62 bytes.
  const TextBitmap b = FontRasterizer::getInstance()->render("x", huge);
  EXPECT_LE(b.width, 4096);
  EXPECT_LE(b.height, 4096);
}

TEST(FontResolver, UnknownNamesFallBackToTheCjkFont) {
  const auto fallback = FontResolver::defaultFont();
  ASSERT_TRUE(fallback);
  EXPECT_NE(fallback->family.find("CJK"), std::string::npos) << fallback->family;
  // A missing file falls back just like an unknown family name. Arial is expected to do so too,
  // which presumes a machine where it is not installed.
  for (const std::string name : {"", "null", "No Such Font 123", "Arial", "fonts/missing.ttf"}) {
    const auto ref = FontRasterizer::getInstance()->resolvedFont(name);
    ASSERT_TRUE(ref) << name;
    EXPECT_EQ(*ref, *fallback) << name;
  }
  const TextBitmap unknown = renderText("한국어 日本語", "No Such Font 123");
  // Equal pictures show that drawing uses the fallback as well, not only the lookup.
  EXPECT_TRUE(samePicture(unknown, renderText("한국어 日本語", "null")));
}

TEST(FontResolver, NamedFontsResolveToTheirFamily) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/nanum/NanumGothic.ttf"))
    GTEST_SKIP() << "fonts-nanum is not installed";
  // Case and spaces do not matter, and the font's Korean name finds it too. The family is compared
  // with sameFamily because its spelling may differ from the name asked for.
  for (const std::string name : {"NanumGothic", "nanum gothic", "나눔고딕"}) {
    const auto ref = FontResolver::resolve(name);
    ASSERT_TRUE(ref) << name;
    EXPECT_TRUE(FontResolver::sameFamily(ref->family, "NanumGothic")) << ref->family;
  }
  const auto file = FontResolver::resolve("/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->path, "/usr/share/fonts/truetype/nanum/NanumGothic.ttf");
  // If the named font resolved but was not used for drawing, these two pictures would be equal.
  EXPECT_FALSE(samePicture(renderText("가나다", "NanumGothic"), renderText("가나다", "null")));
}

TEST(FontResolver, FontFilesAmongTheAssetsResolve) {
  const std::filesystem::path nanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
  if (!std::filesystem::exists(nanum)) GTEST_SKIP() << "fonts-nanum is not installed";
  const auto root = std::filesystem::temp_directory_path() / "kv_font_assets";
  std::filesystem::create_directories(root / "fonts");
  // Overwriting lets the test run again when an interrupted run has left its folder behind.
  std::filesystem::copy_file(nanum, root / "fonts" / "custom.ttf",
                             std::filesystem::copy_options::overwrite_existing);
  FileUtils* files = FileUtils::getInstance();
  const std::string previousRoot = files->getAssetRoot();
  files->setAssetRoot(root.string() + "/");
  const auto ref = FontResolver::resolve("fonts/custom.ttf");
  // The asset root is shared by the whole process, so it is put back before any check. A failing
  // ASSERT leaves the test at once and would otherwise leave later tests with a root that no
  // longer exists.
  files->setAssetRoot(previousRoot);
  std::filesystem::remove_all(root);
  ASSERT_TRUE(ref);
  // The folder is already gone here, so only the name in the stored path is compared and the file
  // is not opened.
  EXPECT_EQ(std::filesystem::path(ref->path).filename(), "custom.ttf");
}

}  // namespace
}  // namespace kv

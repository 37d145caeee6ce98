// The fonts of a platform without fontconfig (the phone's library): font files handed over and
// those in the asset folder's fonts/ make the catalogue; families (localised ones too), styles
// and face collections are read from the files; unreadable files are left out with a log line;
// and the resolver draws with such a catalogue in place of the desktop's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/FontFileCatalog.h"
#include "engine/render/FontRasterizer.h"
#include "engine/render/FontResolver.h"
#include "hosts/headless/FontconfigCatalog.h"
#include "support/TempDir.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

const fs::path kNanum = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const fs::path kNanumBold = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";
const fs::path kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

class FontFileCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const fs::path& font : {kNanum, kNanumBold, kNotoCjk})
      if (!fs::exists(font))
        GTEST_SKIP() << font << " is not installed (fonts-nanum, fonts-noto-cjk)";
    m_previousRoot = FileUtils::getInstance()->getAssetRoot();
    fs::create_directories(temp.path / "assets" / FontFileCatalog::kAssetFolder);
    FileUtils::getInstance()->setAssetRoot((temp.path / "assets").string() + "/");
  }
  void TearDown() override { FileUtils::getInstance()->setAssetRoot(m_previousRoot); }

  fs::path shipped(const std::string& name) {
    return temp.path / "assets" / FontFileCatalog::kAssetFolder / name;
  }

  kvtest::TempDir temp;

 private:
  std::string m_previousRoot;
};

TEST_F(FontFileCatalogTest, FamiliesComeFromTheHandedOverFiles) {
  FontFileCatalog catalog({kNanum.string(), kNanumBold.string(), kNotoCjk.string()});
  struct Case {
    const char* name;
    fs::path file;
    const char* family;  // the face's own first family name
  };
  const Case cases[] = {
      {"NanumGothic", kNanum, "NanumGothic"},
      {"nanum gothic", kNanum, "NanumGothic"},
      {"나눔고딕", kNanum, "NanumGothic"},  // the name table's Korean name
      {"NanumGothic:style=Bold", kNanumBold, "NanumGothic"},
      {"Noto Sans CJK JP", kNotoCjk, "Noto Sans CJK JP"},
      {"Noto Sans CJK KR", kNotoCjk, "Noto Sans CJK KR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ref = catalog.findFamily(c.name);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->path, c.file.string());
    EXPECT_TRUE(FontResolver::sameFamily(ref->family, c.family)) << ref->family;
  }
  // One collection, one face per family: the KR and JP cuts are different faces of one file.
  EXPECT_NE(catalog.findFamily("Noto Sans CJK KR")->faceIndex,
            catalog.findFamily("Noto Sans CJK JP")->faceIndex);
  for (const char* unknown : {"Arial", "", ":style=Bold", "Noto Sans"})
    EXPECT_FALSE(catalog.findFamily(unknown)) << unknown;
}

TEST_F(FontFileCatalogTest, CoverageAndTheLastResortFollowTheFilesOrder) {
  FontFileCatalog catalog({kNanum.string(), kNotoCjk.string()});
  EXPECT_EQ(catalog.findCovering(U'가')->path, kNanum.string());
  EXPECT_EQ(catalog.findCovering(U'漢')->path, kNanum.string());
  EXPECT_EQ(catalog.findCovering(U'ア')->path, kNanum.string());
  EXPECT_EQ(catalog.findCovering(U'ㄅ')->path, kNotoCjk.string());  // Nanum has no Bopomofo
  EXPECT_FALSE(catalog.findCovering(0x10FFFD));
  EXPECT_EQ(catalog.lastResort()->path, kNanum.string());
}

TEST_F(FontFileCatalogTest, TheAssetFolderFontsAreTakenAfterTheHandedOverOnes) {
  fs::copy_file(kNanum, shipped("b-nanum.ttf"));
  std::ofstream(shipped("a-broken.ttf")) << "not a font";
  std::ofstream(shipped("readme.txt")) << "not a font file at all";
  LogCapture log;
  FontFileCatalog shippedOnly;
  const auto ref = shippedOnly.findFamily("NanumGothic");
  ASSERT_TRUE(ref);
  EXPECT_EQ(ref->path, shipped("b-nanum.ttf").string());
  EXPECT_TRUE(log.contains("font: cannot read " + shipped("a-broken.ttf").string() + ", left out"));
  EXPECT_FALSE(log.contains("readme.txt"));

  FontFileCatalog handedFirst({kNanum.string(), (temp.path / "missing.ttf").string()});
  EXPECT_EQ(handedFirst.findFamily("NanumGothic")->path, kNanum.string());
  EXPECT_TRUE(log.contains("font: cannot read " + (temp.path / "missing.ttf").string()));
}

TEST_F(FontFileCatalogTest, NoFontsAtAllIsLoggedAndFindsNothing) {
  LogCapture log;
  FontFileCatalog empty;
  EXPECT_FALSE(empty.findFamily("NanumGothic"));
  EXPECT_FALSE(empty.findCovering(U'a'));
  EXPECT_FALSE(empty.lastResort());
  EXPECT_TRUE(log.contains("font: no font files handed over or among the assets"));
}

// The resolver with the file catalogue in the desktop's place: the default families' order
// holds, and text draws with the handed-over faces.
TEST_F(FontFileCatalogTest, TheResolverDrawsWithTheFileCatalogue) {
  FontResolver::setCatalog(std::make_unique<FontFileCatalog>(
      std::vector<std::string>{kNanum.string(), kNotoCjk.string()}));
  FontRasterizer::getInstance()->purge();
  const auto fallback = FontResolver::defaultFont();
  TextStyle style;
  style.pixelSize = 32;
  const TextBitmap text = FontRasterizer::getInstance()->render("한국어 日本語", style);
  FontResolver::setCatalog(std::make_unique<kvhost::FontconfigCatalog>());
  FontRasterizer::getInstance()->purge();

  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->family, "Noto Sans CJK KR");
  EXPECT_EQ(fallback->path, kNotoCjk.string());
  int inked = 0;
  for (size_t i = 3; i < text.rgba.size(); i += 4)
    inked += text.rgba[i] > 128;
  EXPECT_GT(inked, 100);
}

}  // namespace
}  // namespace kv

// Saving the editor's picture headless: the file's name, size and format on two screen heights,
// what the picture shows (canvas, item, watermark, the band's edges, no selection outline), the
// editor unchanged on screen afterwards, the host commands, saves within one second, and
// galleries that cannot be written.
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "SavingTestSupport.h"
#include "core/screens/editor/GallerySaver.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"

namespace kvtest {
namespace {

class SaveOnFrame : public SavingTest, public ::testing::WithParamInterface<FrameCase> {
 protected:
  void SetUp() override { setUpFrame(GetParam().width, GetParam().height); }
};

TEST_P(SaveOnFrame, WritesTheBandAtOnePixelPerCanvasUnitWithoutOutline) {
  const FrameCase& frame = GetParam();
  tapItem();
  const int selected = item->getID();
  ASSERT_EQ(ZuRenderManager::SEL_ITEM, selected);
  ASSERT_TRUE(item->isSelected());
  ASSERT_GT(countOutlineRed(screen()), 0) << "the selected item shows its outline on screen";
  const size_t children = layer->getChildrenCount();

  kv::LogCapture log;
  ASSERT_TRUE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));
  EXPECT_TRUE(log.contains("save success"));
  EXPECT_FALSE(log.contains("save fail"));

  // The file: named from the local time, RGB PNG of the band's size.
  EXPECT_EQ(filesIn(gallery()), std::vector<std::string>{std::string(kSaveStamp) + ".png"});
  const PngHeader header = readPngHeader(savedPath());
  ASSERT_TRUE(header.valid);
  EXPECT_EQ(header.width, uint32_t(frame.pictureWidth));
  EXPECT_EQ(header.height, uint32_t(frame.pictureHeight));
  EXPECT_EQ(header.bitDepth, 8);
  EXPECT_EQ(header.colorType, 2) << "RGB without alpha";
  kv::Image picture;
  ASSERT_TRUE(picture.initWithFile(savedPath().string()));

  // Canvas units map to pixels one to one; the item is upright where the canvas put it.
  const int half = kItemSide / 2;
  const int itemX = int(kItemCentre), itemY = pictureY(kItemCentre);
  EXPECT_EQ(pixelAt(picture, itemX, itemY), kItemColor);
  EXPECT_EQ(pixelAt(picture, itemX - half + 2, itemY + half - 2), kItemColor);
  EXPECT_EQ(pixelAt(picture, itemX - half - 2, itemY), kWhite);
  EXPECT_EQ(pixelAt(picture, itemX + half + 2, itemY), kWhite);
  EXPECT_EQ(pixelAt(picture, itemX, itemY + half + 2), kWhite);
  EXPECT_EQ(pixelAt(picture, 100, pictureY(700)), kWhite);
  EXPECT_EQ(pixelAt(picture, 0, pictureY(700)), kWhite) << "the canvas starts at x 0";
  EXPECT_EQ(pixelAt(picture, 799, pictureY(700)), kWhite) << "and ends at x 800";
  EXPECT_EQ(pixelAt(picture, 400, pictureY(800) + 5), kBlack)
      << "above the canvas the layer is transparent, saved black";
  EXPECT_EQ(countOutlineRed(picture), 0) << "no selection outline in the picture";

  // Where the layer draws nothing of its own the canvas shows if it reaches down that far.
  auto behind = [&](int y) { return y >= pictureY(0) ? kWhite : kBlack; };

  // The band: neither the bottom bar (lowest 100 points) nor the title bar (top 80) is in it.
  for (int x : {10, 320, 630}) {
    EXPECT_EQ(pixelAt(picture, x, 0), behind(0)) << "bottom row, x " << x;
    EXPECT_EQ(pixelAt(picture, x, picture.getHeight() - 1), kBlack) << "top row, x " << x;
  }

  // The watermark, at one pixel per texel, its bottom-right corner at (787.5, 12.5).
  EXPECT_EQ(pixelAt(picture, 787 - kMarkWidth + 3, 15), kMarkLeft);
  EXPECT_EQ(pixelAt(picture, 787 - kMarkWidth / 2 - 3, 50), kMarkLeft);
  EXPECT_EQ(pixelAt(picture, 787 - kMarkWidth / 2 + 3, 15), kMarkRight);
  EXPECT_EQ(pixelAt(picture, 785, 12 + kMarkHeight - 2), kMarkRight);
  EXPECT_EQ(pixelAt(picture, 790, 30), behind(30)) << "right of the watermark";
  EXPECT_EQ(pixelAt(picture, 740, 10), behind(10)) << "below the watermark";
  EXPECT_EQ(pixelAt(picture, 740, 12 + kMarkHeight + 3), behind(12 + kMarkHeight + 3))
      << "above it";

  // The editor is as it was: same children, pose, selection, outline on screen.
  EXPECT_EQ(layer->getChildrenCount(), children) << "the watermark is gone again";
  EXPECT_EQ(layer->getPositionY(), float(heightSurplus));
  EXPECT_EQ(layer->getPositionX(), 0.0f);
  EXPECT_EQ(layer->getScaleX(), 1.0f);
  EXPECT_EQ(layer->getScaleY(), 1.0f);
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, selected);
  EXPECT_TRUE(item->isSelected());
  EXPECT_GT(countOutlineRed(screen()), 0) << "the outline is back on screen";

  const std::string fullPath = ZuGlobalVal::LOCAl_PATH + "sticker_gallery/" + kSaveStamp + ".png";
  EXPECT_EQ(host.commands,
            (std::vector<std::string>{"scan_image;" + fullPath, "show_detail_gallery;U123;nick"}));
}

// A screen of exactly the design size gives 800 x 1195; a shorter one a shorter picture.
INSTANTIATE_TEST_SUITE_P(Frames, SaveOnFrame,
                         ::testing::Values(FrameCase{"design_640x1136", 640, 1136, 800, 1195},
                                           FrameCase{"short_640x960", 640, 960, 800, 975}),
                         [](const auto& info) { return std::string(info.param.name); });

class Save : public SavingTest {
 protected:
  void SetUp() override { setUpFrame(640, 1136); }
};

TEST_F(Save, TheScreenLooksTheSameBeforeAndAfter) {
  tapItem();
  const kv::Image before = screen();
  ASSERT_TRUE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));
  const kv::Image after = screen();
  ASSERT_EQ(before.getDataSize(), after.getDataSize());
  EXPECT_TRUE(
      std::equal(before.getData(), before.getData() + before.getDataSize(), after.getData()));
  EXPECT_EQ(layer->getAnchorPoint(), kv::Vec2(0.5f, 0.5f));
}

TEST_F(Save, WithNothingSelectedNothingGetsSelected) {
  ASSERT_EQ(ZuRenderManager::SEL_ITEM, -1);
  ASSERT_TRUE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  EXPECT_FALSE(item->isSelected());
}

TEST_F(Save, SavesWithinOneSecondKeepEveryPicture) {
  // An earlier picture of the same second, from before this run.
  const std::string earlier = "earlier picture";
  { std::ofstream(savedPath(), std::ios::binary) << earlier; }

  ASSERT_TRUE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));
  ASSERT_TRUE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));

  EXPECT_EQ(filesIn(gallery()), (std::vector<std::string>{std::string(kSaveStamp) + ".png",
                                                          std::string(kSaveStamp) + "_2.png",
                                                          std::string(kSaveStamp) + "_3.png"}));
  std::ifstream in(savedPath(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier);
  for (const char* suffix : {"_2", "_3"}) {
    const PngHeader header = readPngHeader(savedPath(suffix));
    EXPECT_TRUE(header.valid) << suffix;
    EXPECT_EQ(header.height, 1195u) << suffix;
  }
  const std::string base = ZuGlobalVal::LOCAl_PATH + "sticker_gallery/" + kSaveStamp;
  EXPECT_EQ(host.commands, (std::vector<std::string>{
                               "scan_image;" + base + "_2.png", "show_detail_gallery;U123;nick",
                               "scan_image;" + base + "_3.png", "show_detail_gallery;U123;nick"}));

  // The next second has its plain name again.
  static_cast<kv::VirtualClock&>(director->clock()).advance(1.0);
  ASSERT_TRUE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));
  EXPECT_TRUE(fs::exists(gallery() / "2026-03-04_05-06-08.png"));
}

TEST_F(Save, MissingWatermarkStillSavesThePicture) {
  fs::remove(root / "assets/copyright.png");
  kv::LogCapture log;
  ASSERT_TRUE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));
  EXPECT_TRUE(log.contains("watermark"));
  EXPECT_TRUE(log.contains("save success"));
  kv::Image picture;
  ASSERT_TRUE(picture.initWithFile(savedPath().string()));
  EXPECT_EQ(pixelAt(picture, 720, 30), kBlack);
}

TEST_F(Save, GalleryButtonAsksTheHostToShowThePictures) {
  GallerySaver::openGallery();
  EXPECT_EQ(host.commands, std::vector<std::string>{"gallery;U123;nick;aaa"});
  EXPECT_TRUE(filesIn(gallery()).empty());
}

// A real full device: the gallery is a file system of one page (a tmpfs mounted over it; only
// root may mount one). The save fails, the user is told in their language, nothing is left.
TEST_F(Save, AFullDeviceIsToldToTheUser) {
  const std::string folder = gallery().string();
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=4k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount(path.c_str()); }
  } unmount{folder};
  fs::copy_file(fs::path(KELVORIA_SOURCE_DIR) / "assets/ja.json", root / "assets/ja.json");
  ZuGlobalVal::LANGUAGE = "JA";
  LanguageManager::getInstance()->setLanguage();
  tapItem();
  kv::LogCapture log;
  EXPECT_FALSE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));
  EXPECT_TRUE(log.contains("save fail"));
  EXPECT_TRUE(host.commands.empty());
  const std::string told = LanguageManager::getInstance()->getStringForKey("edit_save_failed");
  EXPECT_EQ(host.toasts, std::vector<std::string>{told});
  EXPECT_FALSE(told.empty());
  EXPECT_TRUE(filesIn(gallery()).empty()) << "neither the picture nor a temporary file";
}

// Galleries that cannot take the file: "save fail", no file of any name, no host command, and
// the editor restored as after a successful save.
struct BrokenGallery {
  const char* name;
  void (*breakIt)(const fs::path& gallery);
  bool needsPermissions;  // a read-only folder stops everyone but root
};
void PrintTo(const BrokenGallery& c, std::ostream* os) {
  *os << c.name;
}

class SaveFails : public SavingTest, public ::testing::WithParamInterface<BrokenGallery> {
 protected:
  void SetUp() override { setUpFrame(640, 1136); }
};

TEST_P(SaveFails, LogsSaveFailAndLeavesNoFile) {
  if (GetParam().needsPermissions && ::geteuid() == 0)
    GTEST_SKIP() << "root writes into read-only folders";
  tapItem();
  const int selected = ZuRenderManager::SEL_ITEM;
  GetParam().breakIt(gallery());
  const std::vector<std::string> storageBefore = filesIn(root / "storage");

  kv::LogCapture log;
  EXPECT_FALSE(GallerySaver::saveEditorPicture(layer.get(), canvas.get(), heightSurplus));
  EXPECT_TRUE(log.contains("save fail"));
  EXPECT_FALSE(log.contains("save success"));
  EXPECT_TRUE(host.commands.empty());
  EXPECT_EQ(host.toasts, std::vector<std::string>{
                             LanguageManager::getInstance()->getStringForKey("edit_save_failed")});
  EXPECT_TRUE(filesIn(gallery()).empty()) << "neither the picture nor a temporary file";
  EXPECT_EQ(filesIn(root / "storage"), storageBefore);

  EXPECT_EQ(layer->getPositionY(), float(heightSurplus));
  EXPECT_EQ(layer->getScale(), 1.0f);
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, selected);
  EXPECT_TRUE(item->isSelected());
}

INSTANTIATE_TEST_SUITE_P(
    Galleries, SaveFails,
    ::testing::Values(
        BrokenGallery{"missing_folder", [](const fs::path& g) { fs::remove_all(g); }, false},
        BrokenGallery{"file_in_its_place",
                      [](const fs::path& g) {
                        fs::remove_all(g);
                        std::ofstream(g) << "not a folder";
                      },
                      false},
        BrokenGallery{"read_only_folder",
                      [](const fs::path& g) {
                        fs::permissions(g, fs::perms::owner_read | fs::perms::owner_exec);
                      },
                      true},
        // Every byte written is refused, as on a full device: the names the picture's
        // temporary file may be written under lead to /dev/full.
        BrokenGallery{"full_storage",
                      [](const fs::path& g) {
                        const fs::path temp = g / ("." + std::string(kSaveStamp) + ".png.part");
                        fs::create_symlink("/dev/full", temp);
                        fs::create_symlink("/dev/full", temp.string() + ".tmp");
                      },
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kvtest

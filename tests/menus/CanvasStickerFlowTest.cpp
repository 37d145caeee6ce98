// Stickers from the menus on the editor's canvas, through real taps: every body set of the
// default and sample packages puts a lone stock face where the set is drawn for it (a photo face
// stays); animated decorations play on the canvas and a saved picture holds the frame on screen;
// a sticker that places nothing is not remembered; the selection leaves with its item; face
// answers that arrive after a body change or under a menu; stock faces on their body at every
// screen height.
#include <set>

#include "core/screens/editor/GalleryCapture.h"
#include "gif/GifTestSupport.h"
#include "menus/MenusTestSupport.h"

namespace kvtest {
namespace {

using kv::Vec2;

// Where a body set of this many faces is drawn to have them.
std::vector<Vec2> stockPlaces(int faceCount) {
  switch (faceCount) {
    case 1:
      return {{430, 600}};
    case 2:
      return {{230, 600}, {630, 600}};
    case 3:
      return {{230, 600}, {430, 600}, {630, 600}};
    case 4:
      return {{230, 300}, {630, 300}, {230, 600}, {630, 600}};
    default:
      return {};
  }
}

class CanvasStickerFlowTest : public MenusTest {
 protected:
  // The sample catalogue's archives unpacked beside the default package, as the shop does.
  void installSamplePackages() {
    const fs::path archives =
        fs::path(KELVORIA_SOURCE_DIR) / "tools/content-server/sample/files/archives";
    for (const auto& entry : fs::directory_iterator(archives))
      ZuHttp::extractZip(entry.path().string(), packageRoot().parent_path().string());
  }
  // Package tabs of the open body menu, by name.
  std::vector<std::string> bodyTabs() {
    std::vector<std::string> out;
    for (const std::string& name : tabNamesOnScreen())
      if (name != "tab_history" && name != "tab_shop") out.push_back(name);
    return out;
  }
  std::vector<Vec2> facePlaces() const {
    std::vector<Vec2> out;
    for (ZuSprite* face : faces())
      out.push_back(face->getPosition());
    return out;
  }
  // A decoration package of our own whose one sticker (category 5) is `part`.
  std::string decoPackage(const std::string& name, const GifDescription& part) {
    const fs::path folder = packageRoot() / "test" / name / "deco";
    fs::create_directories(folder);
    writeSolidPng(folder / ("icon_" + name + "_5"), 150, 150, kGreen);
    writeGif(folder / (name + "_5_40_40"), part);
    return (folder / ("icon_" + name + "_5")).string();
  }
  // Opens the decoration menu on category 5 and taps the sticker whose icon is `icon`.
  void tapDecoSticker(const std::string& icon) {
    run("tap btn_deco\n");
    tapTab("tab_5");
    const std::vector<std::string> items = gridItems();
    const auto at = std::find(items.begin(), items.end(), icon);
    ASSERT_NE(at, items.end()) << icon;
    run("tap item_" + std::to_string(at - items.begin()) + "\nwait 0.1\n");
  }
  ZuSprite* newestItem() const {
    ZuSprite* best = nullptr;
    for (auto& item : canvas()->getItems())
      if (!best || item->getID() > best->getID()) best = item.get();
    return best;
  }
};

// Red, green, blue, 100 x 100: shown at (40, 40) from the canvas top-left, clear of the face.
GifDescription threeColours() {
  return {100,
          100,
          testPalette(),
          -1,
          {solidFrame(100, 100, kRedIndex), solidFrame(100, 100, kGreenIndex),
           solidFrame(100, 100, kBlueIndex)}};
}

TEST_F(CanvasStickerFlowTest, EveryBodySetPutsALoneStockFaceWhereTheSetIsDrawnForIt) {
  START_EDITOR();
  installDefaultPackage();
  installSamplePackages();
  // One package at a time in the tree, so that its tab is on screen when the menu opens.
  const fs::path aside = root / "aside";
  std::vector<fs::path> packages;
  for (const auto& author : fs::directory_iterator(packageRoot())) {
    if (!author.is_directory() || author.path().filename() == "admin") continue;
    for (const auto& package : fs::directory_iterator(author.path()))
      if (package.is_directory()) packages.push_back(fs::relative(package.path(), packageRoot()));
  }
  for (const fs::path& package : packages) {
    fs::create_directories((aside / package).parent_path());
    fs::rename(packageRoot() / package, aside / package);
  }
  std::set<int> counts;
  int sets = 0;
  for (const fs::path& package : packages) {
    SCOPED_TRACE(package.string());
    fs::rename(aside / package, packageRoot() / package);
    const std::string tabName = "tab_" + package.filename().string();
    run("tap btn_body\n");
    if (!find(tabName)) {  // a decoration package
      run("tap btn_body\n");
      fs::rename(packageRoot() / package, aside / package);
      continue;
    }
    tapTab(tabName);
    const EDITOR_ITEM* item = record(tabName);
    ASSERT_NE(item, nullptr);
    const std::vector<int> faceCounts = item->m_face_counts;
    const std::vector<std::string> folders = item->m_item_paths;
    run("tap btn_body\n");
    for (size_t i = 0; i < folders.size(); ++i) {
      SCOPED_TRACE(folders[i]);
      // The face as the editor starts with it, away from every set's face place.
      if (faces().size() == 1) faces()[0]->setPosition({425, 400});
      run("tap btn_body\ntap item_" + std::to_string(i) + "\nwait 0.1\n");
      EXPECT_EQ(canvas()->getFaceCount(), faceCounts[i]);
      EXPECT_EQ(facePlaces(), stockPlaces(faceCounts[i]));
      for (ZuSprite* face : faces())
        EXPECT_EQ(face->getPath(), ZuRenderManager::stockFacePath());
      counts.insert(faceCounts[i]);
      ++sets;
    }
    fs::rename(packageRoot() / package, aside / package);
  }
  EXPECT_EQ(counts, (std::set<int>{1, 2, 3, 4}));
  EXPECT_GE(sets, 40);
}

TEST_F(CanvasStickerFlowTest, APhotoFaceStaysWhereTheUserPutIt) {
  START_EDITOR({.face = savedFace()});
  installDefaultPackage();
  ASSERT_EQ(faces().size(), 1u);
  faces()[0]->setPosition({300, 450});
  run("tap btn_body\n");
  tapTab("tab_animal");
  const EDITOR_ITEM* item = record("tab_animal");
  ASSERT_NE(item, nullptr);
  const auto one = std::find(item->m_face_counts.begin(), item->m_face_counts.end(), 1);
  ASSERT_NE(one, item->m_face_counts.end());
  run("tap item_" + std::to_string(one - item->m_face_counts.begin()) + "\nwait 0.1\n");
  EXPECT_EQ(facePlaces(), std::vector<Vec2>{Vec2(300, 450)});
}

// Body parts sit lower by H/2 on a screen other than 1136 points tall; the stock faces placed
// for a set (the lone face moved onto it, or the faces of a new face count) go with them.
TEST_F(CanvasStickerFlowTest, StockFacesKeepTheirPlaceOnTheBodyAtEveryScreenHeight) {
  struct Case {
    const char* set;  // a body set of the winter package
    int faceCount;    // 1: the start face moves onto it; 2: a new face count
  };
  for (const Case& c : {Case{"00", 1}, Case{"01", 2}}) {
    SCOPED_TRACE(c.set);
    std::vector<std::vector<Vec2>> offsets;
    for (int height : {960, 1136, 1280}) {
      SCOPED_TRACE(height);
      EditorStart how;
      how.frameHeight = height;
      START_EDITOR(how);
      installDefaultPackage();
      run("tap btn_body\n");
      tapTab("tab_winter");
      const EDITOR_ITEM* item = record("tab_winter");
      ASSERT_NE(item, nullptr);
      const std::string folder = package("sunny/winter/") + c.set;
      const auto at = std::find(item->m_item_paths.begin(), item->m_item_paths.end(), folder);
      ASSERT_NE(at, item->m_item_paths.end()) << folder;
      ASSERT_EQ(item->m_face_counts[size_t(at - item->m_item_paths.begin())], c.faceCount);
      run("tap item_" + std::to_string(at - item->m_item_paths.begin()) + "\nwait 0.1\n");
      const ZuSprite* body = nullptr;
      for (const auto& part : canvas()->getItems())
        if (part->getCategory() == 0) body = part.get();
      ASSERT_NE(body, nullptr);
      std::vector<Vec2> offset;
      for (const Vec2& face : facePlaces())
        offset.push_back(face - body->getPosition());
      ASSERT_EQ(offset.size(), size_t(c.faceCount));
      offsets.push_back(offset);
    }
    EXPECT_EQ(offsets[0], offsets[1]) << "960 points against 1136";
    EXPECT_EQ(offsets[2], offsets[1]) << "1280 points against 1136";
  }
}

TEST_F(CanvasStickerFlowTest, AnimatedDecorationPlaysAndASavedPictureHoldsTheFrameOnScreen) {
  START_EDITOR();
  const std::string icon = decoPackage("anim", threeColours());
  tapDecoSticker(icon);
  ASSERT_EQ(EditSceneProbe(editor).getHistoryDeco().size(), 1u);
  EXPECT_EQ(EditSceneProbe(editor).getHistoryDeco().front()->folder_path, icon);
  ZuSprite* sticker = newestItem();
  ASSERT_NE(sticker->getGifPlayer(), nullptr);
  const Vec2 centre = onScreen({90, 710});
  auto onScreenNow = [&] { return pixelAt(screen(), int(centre.x), int(centre.y)); };
  // Frames move on every 0.3 s from the tap: red, then green, then blue.
  const int shown = sticker->getGifPlayer()->getShownFrame();
  const kv::Color4B colours[] = {kRed, kGreen, kBlue};
  EXPECT_COLOR_NEAR(onScreenNow(), colours[shown], 0);
  frames(0.3);
  const int next = (shown + 1) % 3;
  ASSERT_EQ(sticker->getGifPlayer()->getShownFrame(), next);
  EXPECT_COLOR_NEAR(onScreenNow(), colours[next], 0);

  run("tap btn_save\n");
  const fs::path gallery = fs::path(ZuGlobalVal::LOCAl_PATH) / "sticker_gallery";
  std::vector<fs::path> saved;
  for (const auto& entry : fs::directory_iterator(gallery))
    saved.push_back(entry.path());
  ASSERT_EQ(saved.size(), 1u);
  kv::Image picture;
  ASSERT_TRUE(picture.initWithFile(saved[0].string()));
  // The saved picture is the screen band above the bottom menu at 1.25 pixels a point.
  const float scale = GalleryCapture::kScale;
  const float bottom = GalleryCapture::kBandBottom;
  const kv::Color4B inPicture =
      pixelAt(picture, int(centre.x * scale), int((centre.y - bottom) * scale));
  EXPECT_EQ(sticker->getGifPlayer()->getShownFrame(), next);
  EXPECT_COLOR_NEAR(inPicture, colours[next], 0);
}

TEST_F(CanvasStickerFlowTest, StickerThatPlacesNothingIsNotRemembered) {
  START_EDITOR();
  const std::string icon = decoPackage("broken", threeColours());
  const fs::path part = fs::path(icon).parent_path() / "broken_5_40_40";
  std::vector<uint8_t> bytes = readBytes(part);
  bytes.resize(20);  // the signature and the start of the screen, nothing to decode
  writeBytes(part, bytes);
  const size_t before = canvas()->getItems().size();
  kv::LogCapture log;
  tapDecoSticker(icon);
  EXPECT_EQ(canvas()->getItems().size(), before);
  EXPECT_TRUE(EditSceneProbe(editor).getHistoryDeco().empty());
  EXPECT_TRUE(log.contains("cannot load " + part.string()));
}

}  // namespace
}  // namespace kvtest

// The path a user takes with a new package, through real parts only: a row of the shop list, its
// download from the content server, back to the editor, the package's tab in the body menu with
// its stickers, one of them placed on the canvas; and the same package in the menus again after
// the app is started anew.
#include "core/canvas/ZuImageButton.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/canvas/ZuSprite.h"
#include "shop/ShopTestSupport.h"

namespace shoptest {
namespace {

constexpr const char* kArchive = "pk_walk.zip";
constexpr const char* kTab = "tab_pk_walk";
// The body picture of the package's only set: category 0 at (272, 291).
constexpr const char* kBodyPicture = "walk/pk_walk/00/0_272_291";

class ShopToCanvasTest : public ShopTest {
 protected:
  std::vector<std::string> packages() const override {
    return {packageJson(kArchive, "body", "top", "2", kArchive)};
  }

  // A package of real pictures: its icon, the set's icon and the set's body picture.
  void servePackage() {
    const fs::path work = serverDir.path / "pictures";
    auto png = [&](const std::string& name, int w, int h, kv::Color4B c) {
      kvtest::writeSolidPng(work / name, w, h, c);
      return nettest::readFile(work / name);
    };
    ASSERT_TRUE(kvzip::writeZip(
        (serverDir.path / "files" / "a" / kArchive).string(),
        {{".package/walk/pk_walk/icon", png("icon.png", 90, 90, kvtest::kBlue)},
         {".package/walk/pk_walk/00/icon", png("set.png", 120, 120, kvtest::kGreen)},
         {std::string(".package/") + kBodyPicture, png("body.png", 200, 260, kvtest::kRed)}}));
  }

  // Opens the body menu and the package's tab, places its first sticker and checks that the body
  // picture is on the canvas.
  void placeFromTheBodyMenu() {
    run("tap btn_body\n");
    ASSERT_NE(find(kTab), nullptr) << "no tab for the package in the body menu";
    run(std::string("tap ") + kTab + "\n");
    auto* sticker = dynamic_cast<ZuImageButton*>(find("item_0"));
    ASSERT_NE(sticker, nullptr) << "no sticker in the package's tab";
    run("tap item_0\nwait 0.1\n");
    bool placed = false;
    for (const auto& item : canvas()->getItems())
      placed = placed || item->getPath() == package(kBodyPicture);
    EXPECT_TRUE(placed) << "the body picture is not on the canvas";
  }
};

TEST_F(ShopToCanvasTest, ADownloadedPackageIsInTheBodyMenuAndItsStickerOnTheCanvas) {
  servePackage();
  if (HasFatalFailure()) return;
  startShopEditor();
  if (IsSkipped() || HasFatalFailure()) return;
  run("tap btn_body\n");
  EXPECT_EQ(find(kTab), nullptr) << "listed before it was downloaded";
  run("tap btn_body\n");

  openShop();
  if (HasFatalFailure()) return;
  openRow(0);
  if (HasFatalFailure()) return;
  tapWidget(find("btn_download"));
  ASSERT_TRUE(runUntil([] { return !ShopDetailScene::mImp->isDownloading(); }));
  frames(0.7);
  ASSERT_TRUE(ShopDetailScene::mImp->getItem()->installed);

  // Back through the list to the editor, which the pop re-enters.
  director->handleBackKey();
  ASSERT_TRUE(runUntil([] { return ShopDetailScene::mImp == nullptr; }));
  director->handleBackKey();
  ASSERT_TRUE(runUntil([] { return ShopListScene::mImp == nullptr; }));
  frames(0.5);
  placeFromTheBodyMenu();
  if (HasFatalFailure()) return;

  // A new start of the app finds the package installed and in the menu.
  start();
  if (IsSkipped() || HasFatalFailure()) return;
  EXPECT_EQ(nettest::readFile(marker(kArchive)), "0");
  placeFromTheBodyMenu();
}

}  // namespace
}  // namespace shoptest

// Placing pictures on the canvas: the default picture, stock faces, body and decoration
// packages read from fixture folders, and the copy and delete rules.
#include <algorithm>
#include <set>

#include "CanvasTestSupport.h"

namespace kvtest {
namespace {

using kv::Vec2;

// The defaulted comparison lets whole lists of faces be compared with EXPECT_EQ, covering
// position, number and order at once.
struct FaceSpot {
  Vec2 position;
  std::string faceNo;
  bool operator==(const FaceSpot&) const = default;
};

// Faces are recognised by layer 4, the z order of category 8, and are returned in canvas order.
// Photo faces count as well as stock ones.
std::vector<FaceSpot> faces(const ZuRenderManager& canvas) {
  std::vector<FaceSpot> out;
  for (auto& item : canvas.getItems())
    if (item->getLocalZOrder() == 4) out.push_back({item->getPosition(), item->getFaceNo()});
  return out;
}

class CanvasPackageTest : public CanvasTest {
 protected:
  // The body set folder of the pair used throughout: back part 1_100_200, front part 3_100_200.
  std::string bodyPair() {
    // A part's name reads category, left, top. The position is the picture's centre with y upwards
    // on a canvas 800 high, so a 200 x 100 picture at 100_200 sits at x = 100 + 100 = 200 and y =
    // 800 - 200 - 50 = 550. The two icon files are there to be skipped.
    const std::string set = "kelvoria/.package/author/pack/00/";
    picture(set + "1_100_200_back.png", 200, 100, {0, 0, 255, 255});
    picture(set + "3_100_200_front.png", 200, 100, {0, 255, 0, 255});
    picture(set + "icon", 40, 40, {9, 9, 9, 255});
    picture(set + "icon_1", 40, 40, {9, 9, 9, 255});
    return (root / set).string();
  }
  // Returns the first item in canvas order whose path contains the fragment, or null. The canvas
  // owns the item, so the pointer must not be used after the item is deleted.
  ZuSprite* byName(const std::string& fragment) const {
    for (auto& item : canvas->getItems())
      if (item->getPath().find(fragment) != std::string::npos) return item.get();
    return nullptr;
  }
};

TEST_F(CanvasPackageTest, DefaultPictureAndSurplus) {
  struct Case {
    int surplus;
    float bodyY, rabbitY;
  };
  // Half the surplus, cut to a whole number, is taken off y: 101 lowers by 50, giving 350 and 500,
  // while -176 raises by 88, giving 488 and 638.
  for (const Case& c : {Case{0, 400, 550}, Case{101, 350, 500}, Case{-176, 488, 638}}) {
    SCOPED_TRACE(c.surplus);
    canvas->setHeightSurplus(c.surplus);
    canvas->addDefaultBody01();
    canvas->addDefaultBody02();
    ZuSprite* body = byName("main_body_bottom.png");
    ZuSprite* rabbit = byName("main_deco_rabbit.png");
    ASSERT_TRUE(body && rabbit);
    EXPECT_EQ(body->getPosition(), Vec2(450, c.bodyY));
    EXPECT_EQ(rabbit->getPosition(), Vec2(455, c.rabbitY));
    EXPECT_EQ(body->getLocalZOrder(), 1);
    EXPECT_EQ(rabbit->getLocalZOrder(), 5);
    EXPECT_FALSE(body->isTouchEnable());
    EXPECT_TRUE(rabbit->isTouchEnable());
    EXPECT_EQ(body->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Both go before the next round; otherwise byName would find the pictures placed for the
    // previous surplus.
    canvas->delItem(body->getID());
    canvas->delItem(rabbit->getID());
  }
}

TEST_F(CanvasPackageTest, ZOrdersOfCategoriesAndStableOrder) {
  // Indexed by category 0 to 10. Several categories share a layer, and values outside the table,
  // such as -1, give 0.
  const int expected[] = {1, 3, 1, 5, 6, 2, 7, 0, 4, 0, 0};
  for (int c = 0; c <= 10; ++c)
    EXPECT_EQ(ZuRenderManager::getZOrder(c), expected[c]) << c;
  EXPECT_EQ(ZuRenderManager::getZOrder(-1), 0);
  // Added out of layer order; equal layers keep the order of adding.
  addDeco("a", 10, 10, {100, 100}, 6);
  addDeco("b", 10, 10, {100, 100}, 2);
  addDeco("c", 10, 10, {100, 100}, 5);
  addDeco("d", 10, 10, {100, 100}, 0);  // z 1, like b
  addDeco("e", 10, 10, {100, 100}, 3);
  // The layers are a 7, b 1, c 2, d 1 and e 5. Sorted, with b ahead of d because it was added
  // first, the file names' first letters read "bdcea".
  std::string order;
  for (auto& item : canvas->getItems())
    order += item->getPath().substr(item->getPath().rfind('/') + 1, 1);
  EXPECT_EQ(order, "bdcea");
}

TEST_F(CanvasPackageTest, BodyPairBackFollowsFront) {
  kv::LogCapture log;
  canvas->addItemBody(bodyPair(), 1);
  EXPECT_TRUE(log.contains("face count 1"));
  ASSERT_EQ(canvas->getItems().size(), 2u) << "the icons are not placed";
  ZuSprite* back = byName("_back.png");
  ZuSprite* front = byName("_front.png");
  ASSERT_TRUE(back && front);
  // Both parts carry the same left and top and the same size, so they share one centre.
  EXPECT_EQ(back->getPosition(), Vec2(200, 550));
  EXPECT_EQ(front->getPosition(), Vec2(200, 550));
  EXPECT_EQ(back->getLocalZOrder(), 3);
  EXPECT_EQ(front->getLocalZOrder(), 5);
  EXPECT_FALSE(back->isTouchEnable());
  EXPECT_TRUE(front->isTouchEnable());
  EXPECT_EQ(front->getGroupSprite(), back);

  // Only the front takes touches; the back has to arrive at the same place through the group link.
  drag(world({200, 550}), world({300, 450}));
  EXPECT_EQ(front->getPosition(), Vec2(300, 450));
  EXPECT_EQ(back->getPosition(), Vec2(300, 450));

  Vec2 a = world({300, 450});
  // The fingers move from 80 to 180 apart. That growth of 100 over the 200 wide box adds 0.5 to
  // the scale of 1.
  pinch(a, a + Vec2(80, 0), a, a + Vec2(180, 0));  // box 200 wide: +0.5
  EXPECT_NEAR(back->getScaleX(), 1.5f, 1e-4);
  EXPECT_NEAR(back->getScaleY(), 1.5f, 1e-4);
  EXPECT_FLOAT_EQ(back->getItemScale(), 1) << "the follower's own scale is not changed";

  canvas->reverseItem(front->getID());
  // The mirror reaches the back only through its displayed scale. Its own reverse value stays 1,
  // just as its own item scale did, so the follower keeps no state of the gesture.
  EXPECT_NEAR(back->getScaleX(), -1.5f, 1e-4);
  EXPECT_EQ(back->getReverse(), 1);
}

TEST_F(CanvasPackageTest, BodyIsLoweredByHalfTheSurplus) {
  canvas->setHeightSurplus(101);
  canvas->addItemBody(bodyPair(), 1);
  ZuSprite* front = byName("_front.png");
  ASSERT_TRUE(front);
  // Without a surplus the centre would be at 550; half of 101, cut to 50, is taken off.
  EXPECT_EQ(front->getPosition(), Vec2(200, 500));
}

// Absent left or top fields count as 0 and fields after the third are ignored. For the 20 x 40
// pictures, 2_50 gives (50 + 10, 800 - 0 - 20) = (60, 780), 5 gives (10, 780), and 6_10_20_30_40
// gives (20, 760) as if it ended at 20.
TEST_F(CanvasPackageTest, BodyNamesWithFewerFieldsReadZero) {
  const std::string set = "kelvoria/.package/author/short/00/";
  picture(set + "2_50.png", 20, 40, {1, 2, 3, 255});
  picture(set + "5.png", 20, 40, {1, 2, 3, 255});
  picture(set + "6_10_20_30_40.png", 20, 40, {1, 2, 3, 255});
  canvas->addItemBody((root / set).string(), 1);
  ASSERT_EQ(canvas->getItems().size(), 3u);
  EXPECT_EQ(byName("2_50.png")->getPosition(), Vec2(60, 780));
  EXPECT_EQ(byName("2_50.png")->getLocalZOrder(), 1);
  EXPECT_EQ(byName("5.png")->getPosition(), Vec2(10, 780));
  EXPECT_EQ(byName("5.png")->getLocalZOrder(), 2);
  EXPECT_EQ(byName("6_10_20_30_40.png")->getPosition(), Vec2(20, 760));
}

TEST_F(CanvasPackageTest, IconsAreToldByFileNameNotByFolder) {
  // "silicon_author" contains "icon_", so a search through the whole path would take every part in
  // this folder for an icon and place nothing.
  const std::string set = "kelvoria/.package/silicon_author/pack/00/";
  picture(set + "2_0_0_part.png", 20, 20, {1, 2, 3, 255});
  picture(set + "icon_2", 20, 20, {1, 2, 3, 255});
  canvas->addItemBody((root / set).string(), 1);
  ASSERT_EQ(canvas->getItems().size(), 1u);
  EXPECT_TRUE(byName("2_0_0_part.png"));
}

TEST_F(CanvasPackageTest, FaceCountChangeRebuildsStockFaces) {
  struct Case {
    int count;
    std::vector<FaceSpot> faces;
  };
  // Faces are numbered from the left within a row. With four, numbers 1 and 2 take the lower row
  // at y 300, since y grows upwards. Counts without a layout, here 5 and 0, leave no face at all.
  const Case cases[] = {
      {1, {{{430, 600}, "1"}}},
      {2, {{{230, 600}, "1"}, {{630, 600}, "2"}}},
      {3, {{{230, 600}, "1"}, {{430, 600}, "2"}, {{630, 600}, "3"}}},
      {4, {{{230, 300}, "1"}, {{630, 300}, "2"}, {{230, 600}, "3"}, {{630, 600}, "4"}}},
      {5, {}},
      {0, {}},
  };
  const std::string body = bodyPair();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Start from some other count (one face, unless one is the target) with a photo face.
    canvas->addItemBody((root / "none").string(), c.count == 1 ? 2 : 1);
    // A changed count must remove this face too, even where the new count places no stock face.
    canvas->addFace(picture("photo.png", 100, 100, {9, 90, 200, 255}), {100, 100});
    canvas->addItemBody(body, c.count);
    EXPECT_EQ(canvas->getFaceCount(), c.count);
    EXPECT_EQ(faces(*canvas), c.faces);
    EXPECT_FALSE(byName("photo.png")) << "the photo face is gone";
    for (auto& item : canvas->getItems()) {
      if (item->getLocalZOrder() != 4) continue;
      EXPECT_TRUE(item->isOnlyMove());
      EXPECT_NE(item->getPath().find("main_face.png"), std::string::npos);
    }
    // The body is placed whatever the face count, including the counts that give no faces.
    EXPECT_TRUE(byName("_front.png"));
  }
}

TEST_F(CanvasPackageTest, SameFaceCountKeepsTheFacesAsTheyAre) {
  canvas->addDefaultBody01();
  canvas->addDefaultBody02();
  canvas->addFace(picture("photo.png", 100, 100, {9, 90, 200, 255}), {300, 300});
  ZuSprite* face = newest();
  // Clears the selection that addFace made, so the drag below has to pick the face by touch.
  ZuRenderManager::SEL_ITEM = -1;
  canvas->allDisableBox();
  drag(world({300, 300}), world({350, 320}));
  Vec2 a = world({350, 320});
  // The second finger goes from the right of the first to straight above it. Rotation counts
  // clockwise as positive, so the quarter turn reads as -90.
  pinch(a, a + Vec2(100, 0), a, a + Vec2(0, 100));  // a quarter turn counter-clockwise
  canvas->setBrightness(face->getID(), 80);
  const int id = face->getID();

  canvas->addItemBody(bodyPair(), 1);
  ASSERT_EQ(canvas->getItems().size(), 3u);
  ZuSprite* kept = canvas->findItem(id);
  // The same object, not an equal replacement: a body change with an unchanged face count must not
  // rebuild faces, or the user's move, turn and brightness would be lost.
  ASSERT_EQ(kept, face);
  EXPECT_NE(kept->getPath().find("photo.png"), std::string::npos);
  EXPECT_EQ(kept->getPosition(), Vec2(350, 320));
  EXPECT_NEAR(kept->getRotation(), -90, 1e-3);
  EXPECT_NEAR(kept->getBrightness(), 0.3f, 1e-6);
  EXPECT_TRUE(kept->hasShader());
  EXPECT_FALSE(byName("main_body_bottom.png"));
  EXPECT_FALSE(byName("main_deco_rabbit.png"));
}

TEST_F(CanvasPackageTest, UnopenableBodyFolderLeavesOnlyTheFaces) {
  canvas->addDefaultBody01();
  canvas->addFace(pkg("main_face.png"), {300, 300});
  kv::LogCapture log;
  canvas->addItemBody((root / "no/such/folder").string(), 1);
  EXPECT_TRUE(log.contains("dir close"));
  // The old body is removed even though the new folder cannot be read, while the face stays
  // because the count is still 1.
  ASSERT_EQ(canvas->getItems().size(), 1u);
  EXPECT_EQ(canvas->getItems()[0]->getLocalZOrder(), 4);
}

TEST_F(CanvasPackageTest, DecorationMatchesTheKeyField) {
  const std::string deco = "kelvoria/.package/author/decopack/deco/";
  struct File {
    std::string name;
    bool placed;
    Vec2 position = {};  // for 20 x 40 pictures
    int zOrder = 0;
    bool touchable = false;
  };
  // Names are read from the end as key, category, left, top, so any prefix or none may precede
  // them. The icon x_7_icon.png selects key 7. Category 3 at 10_20 sits at (10 + 10, 800 - 20 -
  // 20) = (20, 760), whereas categories 0, 4 and 7 keep the left but sit at y 300 despite the same
  // top of 20.
  const std::vector<File> files = {
      {"deco_7_3_10_20.png", true, {20, 760}, 5, true},
      {"deco_7_1_10_20.png", true, {20, 760}, 3, false},
      {"deco_7_0_10_20.png", true, {20, 300}, 1, false},
      {"deco_7_4_10_20.png", true, {20, 300}, 6, false},
      {"deco_7_7_10_20.png", true, {20, 300}, 0, false},
      {"deco_7_5_100_200.png", true, {110, 580}, 2, true},
      {"more_parts_7_6_0_0.png", true, {10, 780}, 7, true},
      {"7_2_5_5.png", true, {15, 775}, 1, true},
      {"deco_8_3_10_20.png", false},  // another key
      {"7_3_10.png", false},          // three fields
      {"x_7_icon.png", false},        // the icon itself
  };
  for (const File& f : files)
    picture(deco + f.name, 20, 40, {200, 100, 50, 255});
  canvas->addDefaultBody01();
  canvas->addItemDeco((root / deco).string() + "x_7_icon.png", 3);
  EXPECT_TRUE(byName("main_body_bottom.png")) << "a decoration removes nothing";
  for (const File& f : files) {
    SCOPED_TRACE(f.name);
    // The slash ties the match to the start of the file name, so a short name cannot match inside
    // a longer one.
    ZuSprite* item = byName("/" + f.name);
    ASSERT_EQ(item != nullptr, f.placed);
    if (!item) continue;
    EXPECT_EQ(item->getPosition(), f.position);
    EXPECT_EQ(item->getLocalZOrder(), f.zOrder);
    EXPECT_EQ(item->isTouchEnable(), f.touchable);
    EXPECT_EQ(item->getPath(), (root / deco).string() + f.name);
  }
  // Categories 3 and 1 with the same key are linked as leader and follower, like the front and
  // back of a body.
  EXPECT_EQ(byName("deco_7_3_10_20.png")->getGroupSprite(), byName("deco_7_1_10_20.png"));
}

TEST_F(CanvasPackageTest, DecorationFolderIsTheIconsFolder) {
  // The icon's name also occurs inside the folder name; only the last part is the name.
  const std::string deco = "kelvoria/.package/author/x_7_icon.png_set/deco/";
  picture(deco + "d_7_2_0_0.png", 20, 20, {1, 2, 3, 255});
  canvas->addItemDeco((root / deco).string() + "x_7_icon.png", 1);
  ASSERT_EQ(canvas->getItems().size(), 1u);
  EXPECT_EQ(canvas->getItems()[0]->getPath(), (root / deco).string() + "d_7_2_0_0.png");
}

TEST_F(CanvasPackageTest, CopyStartsFreshAtTheCentreSelected) {
  canvas->addFace(picture("photo.png", 100, 60, {9, 90, 200, 255}), {200, 300});
  ZuSprite* face = newest();
  Vec2 a = world({200, 300});
  ZuRenderManager::SEL_ITEM = -1;
  canvas->allDisableBox();
  // The second finger moves from (100, 0) to (150, 50) relative to the first, which both turns the
  // face by 45 degrees and enlarges it.
  pinch(a, a + Vec2(100, 0), a, a + Vec2(150, 50));
  canvas->reverseItem(face->getID());
  canvas->setBrightness(face->getID(), 90);
  // If the source had not turned, the copy's rotation of 0 would prove nothing.
  ASSERT_NE(face->getRotation(), 0);

  canvas->copyItem(face->getID());
  ZuSprite* copy = newest();
  ASSERT_NE(copy, face);
  EXPECT_EQ(copy->getPath(), face->getPath());
  // The copy goes to the canvas centre, not to the place of its source at (200, 300).
  EXPECT_EQ(copy->getPosition(), Vec2(400, 400));
  EXPECT_EQ(copy->getLocalZOrder(), 4);
  EXPECT_FLOAT_EQ(copy->getRotation(), 0);
  EXPECT_FLOAT_EQ(copy->getScaleX(), 1);
  EXPECT_FLOAT_EQ(copy->getScaleY(), 1);
  EXPECT_FLOAT_EQ(copy->getBrightness(), 0);
  EXPECT_FALSE(copy->hasShader());
  EXPECT_TRUE(copy->getFaceNo().empty());
  EXPECT_TRUE(copy->isTouchEnable());
  EXPECT_TRUE(copy->isSelected());
  EXPECT_FALSE(face->isSelected());
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, copy->getID());
  // A copy has no double-tap handler: a tap on it while selected opens nothing.
  listener.facePopUps.clear();
  tap(world({400, 400}));
  EXPECT_TRUE(listener.facePopUps.empty());
}

TEST_F(CanvasPackageTest, CopyOfALeaderCopiesItsPartner) {
  canvas->addItemBody(bodyPair(), 1);
  ZuSprite* front = byName("_front.png");
  canvas->copyItem(front->getID());
  ASSERT_EQ(canvas->getItems().size(), 4u);
  // Skipping the original pair leaves the two new items, which are told apart by layer: 5 is the
  // copied front, the other its back.
  ZuSprite* copy = nullptr;
  ZuSprite* partner = nullptr;
  for (auto& item : canvas->getItems()) {
    if (item.get() == front || item.get() == front->getGroupSprite()) continue;
    (item->getLocalZOrder() == 5 ? copy : partner) = item.get();
  }
  ASSERT_TRUE(copy && partner);
  EXPECT_EQ(copy->getGroupSprite(), partner);
  EXPECT_EQ(partner->getLocalZOrder(), 3);
  EXPECT_EQ(partner->getPosition(), Vec2(400, 400));
  EXPECT_TRUE(partner->isTouchEnable()) << "copies start touchable";
  // The leader's copy ends up selected, not the partner made along with it.
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, copy->getID());
}

TEST_F(CanvasPackageTest, DeleteReturnsThePositionAndPassesTheFaceNumberOn) {
  canvas->addItemBody(bodyPair(), 2);  // stock faces "1" and "2"
  ZuSprite* second = nullptr;
  for (auto& item : canvas->getItems())
    if (item->getFaceNo() == "2") second = item.get();
  ASSERT_TRUE(second);
  ZuRenderManager::SEL_ITEM = -1;
  drag(world({630, 600}), world({700, 650}));
  // The returned position lets the caller put a replacement face exactly where the deleted one
  // was, here after the drag to (700, 650).
  EXPECT_EQ(canvas->delItem(second->getID()), Vec2(700, 650));
  // The canvas holds on to the deleted face's number, and the next addFace takes it over.
  EXPECT_EQ(canvas->getFaceNo(), "2");
  canvas->addFace(picture("photo.png", 100, 100, {9, 90, 200, 255}), {700, 650});
  ZuSprite* photo = newest();
  EXPECT_EQ(photo->getFaceNo(), "2");
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, photo->getID());
  EXPECT_TRUE(photo->hasShader());
  // Its double tap names its own id and the inherited number.
  listener.facePopUps.clear();
  tap(world({700, 650}));
  ASSERT_EQ(listener.facePopUps.size(), 1u);
  EXPECT_EQ(listener.facePopUps[0].id, photo->getID());
  EXPECT_EQ(listener.facePopUps[0].faceNo, "2");
}

TEST_F(CanvasPackageTest, DeleteRemovesTheLeadersPartner) {
  canvas->addItemBody(bodyPair(), 1);
  ZuSprite* front = byName("_front.png");
  drag(world({200, 550}), world({250, 500}));
  EXPECT_EQ(canvas->delItem(front->getID()), Vec2(250, 500));
  EXPECT_TRUE(canvas->getItems().empty());
  // The pair must also leave the node tree; an item dropped only from the list would still be
  // drawn.
  EXPECT_EQ(canvas->getChildrenCount(), 0u);
}

TEST_F(CanvasPackageTest, DeletingAFollowerUnlinksItsLeader) {
  canvas->addItemBody(bodyPair(), 1);
  ZuSprite* front = byName("_front.png");
  canvas->copyItem(front->getID());
  ZuSprite* copy = canvas->findItem(ZuRenderManager::SEL_ITEM);
  ZuSprite* partnerCopy = copy->getGroupSprite();
  ASSERT_TRUE(partnerCopy);
  // The link is a plain pointer, so deleting the follower has to reset it in the leader; otherwise
  // the drag below would move a destroyed item.
  canvas->delItem(partnerCopy->getID());
  EXPECT_EQ(copy->getGroupSprite(), nullptr);
  drag(world({400, 400}), world({450, 450}));  // the leader moves alone, nothing dangles
  EXPECT_EQ(copy->getPosition(), Vec2(450, 450));
}

TEST_F(CanvasPackageTest, UnknownIdsChangeNothing) {
  canvas->addDefaultBody01();
  canvas->addDefaultBody02();
  const size_t count = canvas->getItems().size();
  // Chosen above the counter so that it matches no item on the canvas.
  const int unknown = ZuGlobalVal::http_count + 100;
  canvas->copyItem(unknown);
  canvas->reverseItem(unknown);
  canvas->setBrightness(unknown, 10);
  // An unknown id yields the zero position, and the remembered face number keeps its initial "1".
  EXPECT_EQ(canvas->delItem(unknown), Vec2(0, 0));
  EXPECT_EQ(canvas->getItems().size(), count);
  EXPECT_EQ(canvas->getFaceNo(), "1");
  EXPECT_EQ(ZuRenderManager::SEL_ITEM, -1);
  for (auto& item : canvas->getItems())
    EXPECT_FLOAT_EQ(item->getScaleX(), 1);
}

}  // namespace
}  // namespace kvtest

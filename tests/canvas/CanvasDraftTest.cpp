// The canvas draft's text: every field of a canvas state comes back exactly, pictures are named
// relative to the storage root or the assets, a picture outside both is not kept (a face stands
// without its picture), and a table of hostile texts is refused whole with its reason.
#include <gtest/gtest.h>
#include <json/json.h>

#include <functional>
#include <sstream>
#include <string>

#include "core/canvas/CanvasDraft.h"

namespace {

// Both roots end in a slash, so a path cut after its root is already relative:
// /app/assets/png/x.png leaves png/x.png. Paths built by the tests must start with one of these
// strings to count as inside.
const CanvasDraft::Roots kRoots{"/store/root/", "/app/assets/"};

// Fills an item with values that expose rounding or mixed-up fields: 431.1f, 33.3f and 1.7f have
// no exact binary form, and the two scales differ only in sign. Partner and doubleTap are left at
// their defaults, so callers set them where they matter.
CanvasItemState item(const std::string& path, int zOrder, int category) {
  CanvasItemState s;
  s.path = path;
  s.anchor = {0.5f, 0.25f};
  s.position = {431.1f, -17.0625f};
  s.rotation = 33.3f;
  s.scaleX = -1.7f;
  s.scaleY = 1.7f;
  s.itemScale = 1.7f;
  // Printed with six fixed decimals this would become 0, so it only survives if the text keeps
  // enough significant digits.
  s.itemRotation = 1e-7f;
  s.reverse = -1;
  s.zOrder = zOrder;
  s.category = category;
  s.faceNo = "2";
  s.brightness = -0.31f;
  s.touchEnable = false;
  s.onlyMove = true;
  return s;
}

// A face differs from item() in its category, and in taking double taps and not being limited to
// moving. It is the one kind that may lose its picture and still be kept.
CanvasItemState face(const std::string& path) {
  CanvasItemState s = item(path, 4, 8);
  s.doubleTap = true;
  s.onlyMove = false;
  return s;
}

// The order matters, because the other tests address these items by index: 0 lies below the
// storage root, 1 in the assets, 2 is the face and 3 is a GIF.
CanvasState sample() {
  CanvasState state;
  state.faceCount = 3;
  state.faceNo = "3";
  state.items.push_back(item("/store/root/kelvoria/.package/a/b/00/000_1.png", 1, 0));
  state.items.push_back(item("/app/assets/png/x.png", 3, 1));
  state.items.push_back(face("/store/root/host_faces/f.png"));
  state.items.push_back(item("/store/root/kelvoria/.package/a/b/00/001_5.gif", 5, 3));
  // A partner is a zero-based index into items, so 3 means the GIF at the end. With four items, 0
  // here would be the item itself and 4 one past the end; the hostile table expects both to be
  // refused.
  state.items[0].partner = 3;
  return state;
}

// The fields a draft keeps (everything but the loaded picture, program and player, and the id).
void expectSameItem(const CanvasItemState& a, const CanvasItemState& b) {
  // The float fields are compared without tolerance, so a value that lost its last bit in the text
  // fails. EXPECT rather than ASSERT lets one run list all differing fields of an item.
  EXPECT_EQ(a.path, b.path);
  EXPECT_EQ(a.anchor, b.anchor);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.rotation, b.rotation);
  EXPECT_EQ(a.scaleX, b.scaleX);
  EXPECT_EQ(a.scaleY, b.scaleY);
  EXPECT_EQ(a.itemScale, b.itemScale);
  EXPECT_EQ(a.itemRotation, b.itemRotation);
  EXPECT_EQ(a.reverse, b.reverse);
  EXPECT_EQ(a.zOrder, b.zOrder);
  EXPECT_EQ(a.category, b.category);
  // Indices are compared as they stand, so this helper only fits drafts from which no item was
  // left out; otherwise partners are renumbered.
  EXPECT_EQ(a.partner, b.partner);
  EXPECT_EQ(a.faceNo, b.faceNo);
  EXPECT_EQ(a.brightness, b.brightness);
  EXPECT_EQ(a.touchEnable, b.touchEnable);
  EXPECT_EQ(a.onlyMove, b.onlyMove);
  EXPECT_EQ(a.doubleTap, b.doubleTap);
}

Json::Value parse(const std::string& text) {
  Json::Value root;
  std::istringstream in(text);
  Json::CharReaderBuilder builder;
  std::string errors;
  // A parse error is recorded as a test failure but does not leave the helper, so the caller still
  // gets root in whatever state it is.
  EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
  return root;
}

// The writer's default layout need not match the one CanvasDraft::write uses, so this text is for
// feeding to read, not for comparing with a written draft.
std::string textOf(const Json::Value& root) {
  return Json::writeString(Json::StreamWriterBuilder(), root);
}

}  // namespace

TEST(CanvasDraft, EveryFieldComesBackExactly) {
  const CanvasState state = sample();
  const std::string text = CanvasDraft::write(state, kRoots);
  EXPECT_EQ(text.find("/store/root"), std::string::npos) << "pictures are named below a root";
  CanvasDraft::Content content;
  std::string error;
  ASSERT_TRUE(CanvasDraft::read(text, kRoots, content, error)) << error;
  EXPECT_EQ(content.faceCount, 3);
  EXPECT_EQ(content.faceNo, "3");
  // The loop below indexes both lists with the same i, so a different size has to end the test
  // here.
  ASSERT_EQ(content.items.size(), state.items.size());
  for (size_t i = 0; i < state.items.size(); ++i) {
    SCOPED_TRACE(i);
    expectSameItem(content.items[i].state, state.items[i]);
    // This flag lies beside the state, not in it, so expectSameItem does not cover it.
    EXPECT_FALSE(content.items[i].brightnessShader);
  }
  // The same roots elsewhere (a phone that moved its storage) find the same pictures there.
  const CanvasDraft::Roots moved{"/sdcard/new/", "/apk/assets/"};
  // The same content object is passed again on purpose: read has to replace what it holds. If it
  // appended, items[0] would still carry the path below /store/root/.
  ASSERT_TRUE(CanvasDraft::read(text, moved, content, error)) << error;
  EXPECT_EQ(content.items[0].state.path, "/sdcard/new/kelvoria/.package/a/b/00/000_1.png");
  EXPECT_EQ(content.items[1].state.path, "/apk/assets/png/x.png");
  // Written again, the text is the same: the draft is a function of the canvas.
  CanvasState again;
  again.faceCount = content.faceCount;
  again.faceNo = content.faceNo;
  for (const auto& i : content.items)
    again.items.push_back(i.state);
  // Written with the moved roots, because the paths now start with those. The text can only match
  // the first one if it holds the relative names and no trace of either root.
  EXPECT_EQ(CanvasDraft::write(again, moved), text);
}

// Names are bytes: ones that are not UTF-8 come back as they were, not escaped into others.
TEST(CanvasDraft, TextsThatAreNotUtf8ComeBackByteForByte) {
  CanvasState state = sample();
  // The bytes ff and fe never occur in UTF-8. The exclamation mark also ends the last hex escape:
  // directly followed by the 1, the compiler would read fd1 as one number.
  state.faceNo = "\xff\xfe\xfd!1";
  // c3 announces a two-byte character, but the bracket after it is not a valid second byte. The
  // path still starts with the storage root, so the item is kept.
  state.items[0].path = "/store/root/kelvoria/.package/a/\xc3(b.png";
  CanvasDraft::Content content;
  std::string error;
  ASSERT_TRUE(CanvasDraft::read(CanvasDraft::write(state, kRoots), kRoots, content, error))
      << error;
  EXPECT_EQ(content.faceNo, state.faceNo);
  EXPECT_EQ(content.items[0].state.path, state.items[0].path);
}

TEST(CanvasDraft, PicturesOutsideBothRootsAreNotKept) {
  CanvasState state = sample();
  state.items[2].path = "/elsewhere/photo.png";      // a face the host keeps outside the root
  // As plain text this still begins with the storage root, so comparing prefixes alone would let
  // it in; the step upwards has to be noticed too.
  state.items[1].path = "/store/root/../etc/x.png";  // climbs out of the root
  state.items.push_back(item("/tmp/other.png", 5, 3));
  // Items 0 and 3 now point at each other, which checks the renumbering in both directions.
  state.items[3].partner = 0;
  CanvasDraft::Content content;
  std::string error;
  ASSERT_TRUE(CanvasDraft::read(CanvasDraft::write(state, kRoots), kRoots, content, error))
      << error;
  // Five items go in, and old 1 and 4 drop out. Old 0, 2 and 3 become 0, 1 and 2, which are the
  // indices used below.
  ASSERT_EQ(content.items.size(), 3u) << "the sticker and the climbing path are left out";
  EXPECT_EQ(content.items[1].state.path, "") << "the face stands without its picture";
  EXPECT_TRUE(content.items[1].state.doubleTap);
  EXPECT_EQ(content.items[2].state.path, state.items[3].path);
  // Item 0 pointed at old index 3, which is now 2. An unchanged 3 would point past the end of the
  // shorter list.
  EXPECT_EQ(content.items[0].state.partner, 2) << "partners follow the new numbering";
  EXPECT_EQ(content.items[2].state.partner, 0);
}

TEST(CanvasDraft, HostileTextsAreRefusedWhole) {
  const std::string good = CanvasDraft::write(sample(), kRoots);
  using Edit = std::function<void(Json::Value&)>;
  // Builds an edit that sets one field of one item. It captures by copy because the edit runs
  // after this call has returned; only the key's pointer is copied, so pass a string literal.
  auto onItem = [](int i, const char* key, Json::Value v) -> Edit {
    return [=](Json::Value& r) { r["items"][i][key] = v; };
  };
  Json::Value twoNumbers(Json::arrayValue);
  // 1e300 is a valid JSON number but far beyond the largest float, about 3.4e38. The list has the
  // right length, so only the range can be at fault.
  twoNumbers.append(1e300);
  twoNumbers.append(0);
  Json::Value oneNumber(Json::arrayValue);
  oneNumber.append(1);
  Json::Value words(Json::arrayValue);
  words.append("a");
  words.append("b");
  struct Case {
    const char* name;
    Edit edit;  // applied to the good text's JSON; null: `text` is used as it stands
    std::string text;
    const char* reason;  // a part of the refusal's reason
  };
  // One byte over the limit. Spaces alone are not JSON either, so the expected reason shows that
  // the size is checked before the text is parsed.
  const std::string big(CanvasDraft::kMaxBytes + 1, ' ');
  // The brackets balance, so depth is the only thing wrong with the syntax. The reason must be the
  // parser's, not the one a plain list gets.
  const std::string deep = std::string(2000, '[') + std::string(2000, ']');
  // The edits start from a text that read accepts and each spoils one thing, so a refusal points
  // to the rule under test. Reasons with quoted field names keep a short name such as z from
  // matching inside another word.
  const std::vector<Case> cases = {
      {"empty", nullptr, "", "not JSON"},
      {"cut in half", nullptr, good.substr(0, good.size() / 2), "not JSON"},
      {"cut before the end", nullptr, good.substr(0, good.size() - 3), "not JSON"},
      {"garbage after the value", nullptr, good + "x", "not JSON"},
      {"nested too deep", nullptr, deep, "not JSON"},
      {"larger than the limit", nullptr, big, "larger than"},
      {"a list", nullptr, "[]", "not a canvas draft"},
      {"another format", [](Json::Value& r) { r["format"] = "history"; }, "", "not a canvas draft"},
      {"a later version", [](Json::Value& r) { r["version"] = 2; }, "", "version 2"},
      {"version as text", [](Json::Value& r) { r["version"] = "1"; }, "", "version unknown"},
      {"no version", [](Json::Value& r) { r.removeMember("version"); }, "", "version unknown"},
      {"face count negative", [](Json::Value& r) { r["face_count"] = -1; }, "", "face_count"},
      {"face count huge", [](Json::Value& r) { r["face_count"] = 1 << 30; }, "", "face_count"},
      {"face number long", [](Json::Value& r) { r["face_no"] = std::string(100, '1'); }, "",
       "face_no"},
      {"items not a list", [](Json::Value& r) { r["items"] = 5; }, "", "items"},
      {"huge item count",
       [](Json::Value& r) {
         // Adds kMaxItems + 1 copies to the items already there, so the count is over the limit
         // whatever the size of the sample.
         for (size_t i = 0; i <= CanvasDraft::kMaxItems; ++i)
           r["items"].append(r["items"][0]);
       },
       "", "more than"},
      {"an item is a number", [](Json::Value& r) { r["items"][1] = 7; }, "", "not an object"},
      {"a field missing", [](Json::Value& r) { r["items"][0].removeMember("z"); }, "", "\"z\""},
      {"path climbs out", onItem(0, "path", "../../etc/passwd"), "", "outside"},
      {"path climbs out midway", onItem(0, "path", "kelvoria/../../x.png"), "", "outside"},
      {"absolute path", onItem(0, "path", "/etc/passwd"), "", "outside"},
      {"empty path", onItem(0, "path", ""), "", "outside"},
      {"backslash path", onItem(0, "path", "kelvoria\\..\\x"), "", "outside"},
      {"control character", onItem(0, "path", "kelvoria/a\nb.png"), "", "outside"},
      {"unknown folder", onItem(0, "in", "home"), "", "outside"},
      {"dropped picture of a sticker", onItem(0, "in", "none"), "", "not a face"},
      {"path type", onItem(0, "path", 12), "", "\"path\""},
      {"position out of range", onItem(0, "position", twoNumbers), "", "\"position\""},
      {"position of one number", onItem(0, "position", oneNumber), "", "\"position\""},
      {"position of words", onItem(0, "position", words), "", "\"position\""},
      {"rotation as text", onItem(0, "rotation", "90"), "", "\"rotation\""},
      {"scale missing", [](Json::Value& r) { r["items"][0].removeMember("scale"); }, "",
       "\"scale\""},
      {"mirror zero", onItem(0, "mirror", 0), "", "\"mirror\""},
      {"mirror two", onItem(0, "mirror", 2), "", "\"mirror\""},
      {"layer too high", onItem(0, "z", 99), "", "\"z\""},
      {"layer as a fraction", onItem(0, "z", 1.5), "", "\"z\""},
      {"category unknown", onItem(0, "category", 9), "", "\"category\""},
      {"partner itself", onItem(0, "partner", 0), "", "\"partner\""},
      {"partner past the end", onItem(0, "partner", 4), "", "\"partner\""},
      {"brightness past the slider", onItem(2, "brightness", 0.9), "", "\"brightness\""},
      {"flag as a number", onItem(0, "touch", 1), "", "\"touch\""},
      {"face number as a number", onItem(2, "face_no", 2), "", "\"face_no\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    if (c.edit) {
      // Parsed anew for each case, so that one case's damage does not carry over into the next.
      Json::Value root = parse(good);
      c.edit(root);
      text = textOf(root);
    }
    CanvasDraft::Content content;
    std::string error;
    EXPECT_FALSE(CanvasDraft::read(text, kRoots, content, error));
    // Being refused is not enough: a text turned away for another reason than the one in the table
    // fails here.
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

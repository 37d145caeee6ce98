/*
 * Converts the canvas to JSON text and back, using the same keys in both directions. Writing first
 * settles which items stay and what number each gets, then emits them. Reading checks the whole
 * text, then the root fields, then the items one by one, and stops at the first group with a
 * fault. Field checks share one error string with their caller: while it is empty, everything so
 * far was accepted.
 */
#include "core/canvas/CanvasDraft.h"

#include <json/json.h>

#include <cmath>

#include "core/canvas/ZuRenderManager.h"
#include "engine/base/JsonText.h"

namespace {

// Values of an item's "in" key. They are part of the file format: renaming one makes drafts
// already on disk unreadable.
constexpr const char* kInStorage = "storage";
constexpr const char* kInAssets = "assets";
constexpr const char* kNotKept = "none";

// An empty head matches nothing; otherwise an unset root would claim every path.
bool startsWith(const std::string& text, const std::string& head) {
  return !head.empty() && text.compare(0, head.size(), head) == 0;
}

// A name below a root that cannot leave it: no empty, "." or ".." part, no backslash, no
// control character.
bool isSafeRelativePath(const std::string& path) {
  if (path.empty() || path.size() > CanvasDraft::kMaxPathBytes) return false;
  size_t start = 0;
  // The bound includes path.size() so that a trailing slash is caught: for "a/" the second round
  // starts at 2 and finds an empty part.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  // Read as unsigned, since UTF-8 bytes from 0x80 up could be negative as plain char and fail the
  // control character test.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == '\\') return false;
  return true;
}

// The folder a picture lies in and its name there; false when it lies in neither.
bool splitPicture(const std::string& path, const CanvasDraft::Roots& roots, std::string& in,
                  std::string& relative) {
  if (startsWith(path, roots.storage)) {
    in = kInStorage;
    // The root ends in "/", so the rest starts with a name; a leading slash here would count as an
    // empty part and be refused.
    relative = path.substr(roots.storage.size());
  } else if (startsWith(path, roots.assets)) {
    in = kInAssets;
    relative = path.substr(roots.assets.size());
  } else if (!path.empty() && path[0] != '/') {
    in = kInAssets;  // a relative name is an asset's, as the file layer resolves it
    relative = path;
  } else {
    return false;
  }
  // Both outputs are already filled when this refuses the name, so a caller must not use them
  // after false.
  return isSafeRelativePath(relative);
}

Json::Value pair(float a, float b) {
  Json::Value v(Json::arrayValue);
  v.append(a);
  v.append(b);
  return v;
}

// ---------------------------------------------------------------- reading

// Reads the fields of one object; the first fault is kept as the reason.
class FieldReader {
 public:
  // Holds references only, so the object and the error string must outlive the reader. The string
  // must start empty: a text already in it counts as a fault and hides later ones.
  FieldReader(const Json::Value& object, std::string& error) : m_object(object), m_error(error) {}

  bool ok() const { return m_error.empty(); }

  int integer(const char* key, int low, int high) {
    // Looking up a missing key in a const object yields null and inserts nothing, so an absent
    // field fails the type test like a wrong one.
    const Json::Value& v = m_object[key];
    if (!v.isInt() || v.asInt() < low || v.asInt() > high) {
      fail(key, "a whole number in range");
      return low;
    }
    return v.asInt();
  }
  float number(const char* key, double low = -CanvasDraft::kMaxMagnitude,
               double high = CanvasDraft::kMaxMagnitude) {
    return numberOf(m_object[key], key, low, high);
  }
  kv::Vec2 vec2(const char* key) {
    const Json::Value& v = m_object[key];
    if (!v.isArray() || v.size() != 2) {
      fail(key, "two numbers");
      return {};
    }
    return kv::Vec2(numberOf(v[0], key, -CanvasDraft::kMaxMagnitude, CanvasDraft::kMaxMagnitude),
                    numberOf(v[1], key, -CanvasDraft::kMaxMagnitude, CanvasDraft::kMaxMagnitude));
  }
  bool boolean(const char* key) {
    const Json::Value& v = m_object[key];
    if (!v.isBool()) fail(key, "true or false");
    // The type is tested again because asBool would turn a number into a bool and throw on a text.
    return v.isBool() && v.asBool();
  }
  std::string text(const char* key, size_t maxBytes) {
    const Json::Value& v = m_object[key];
    if (!v.isString() || v.asString().size() > maxBytes) {
      fail(key, "a short text");
      return {};
    }
    return v.asString();
  }
  void fail(const char* key, const char* expected) {
    // Later faults are dropped, so a caller can read many fields in a row and ask ok() once; the
    // message then names the first, as in: "z" is not a whole number in range.
    if (ok()) m_error = std::string("\"") + key + "\" is not " + expected;
  }

 private:
  float numberOf(const Json::Value& v, const char* key, double low, double high) {
    // The type test must come first, as asDouble throws on a text. NaN needs isfinite: it is
    // neither below low nor above high.
    if (!v.isNumeric() || !std::isfinite(v.asDouble()) || v.asDouble() < low ||
        v.asDouble() > high) {
      fail(key, "a number in range");
      return 0;
    }
    return static_cast<float>(v.asDouble());
  }

  const Json::Value& m_object;
  std::string& m_error;
};

bool readItem(const Json::Value& v, size_t index, size_t count, const CanvasDraft::Roots& roots,
              CanvasDraft::Item& out, std::string& error) {
  if (!v.isObject()) {
    error = "an item is not an object";
    return false;
  }
  FieldReader f(v, error);
  // The draft holds no id, so the state keeps its default of -1.
  CanvasItemState& s = out.state;
  const std::string in = f.text("in", 16);
  const std::string path = f.text("path", CanvasDraft::kMaxPathBytes);
  s.anchor = f.vec2("anchor");
  s.position = f.vec2("position");
  s.rotation = f.number("rotation");
  const kv::Vec2 scale = f.vec2("scale");
  s.scaleX = scale.x;
  s.scaleY = scale.y;
  s.itemScale = f.number("item_scale");
  s.itemRotation = f.number("item_rotation");
  s.reverse = f.integer("mirror", -1, 1);
  s.zOrder = f.integer("z", 0, CanvasDraft::kMaxZOrder);
  s.category = f.integer("category", -1, CanvasDraft::kMaxCategory);
  // With 3 items the range is -1 to 2. The item's own index passes here and is refused further
  // down, as is a mirror of 0.
  s.partner = f.integer("partner", -1, static_cast<int>(count) - 1);
  s.faceNo = f.text("face_no", CanvasDraft::kMaxFaceNoBytes);
  s.brightness = f.number("brightness", -0.5, 0.5);
  s.touchEnable = f.boolean("touch");
  s.onlyMove = f.boolean("only_move");
  s.doubleTap = f.boolean("double_tap");
  out.brightnessShader = f.boolean("shader");
  if (!f.ok()) return false;
  if (s.reverse == 0) f.fail("mirror", "1 or -1");
  if (s.partner == static_cast<int>(index)) f.fail("partner", "another item");
  if (!f.ok()) return false;
  if (in == kNotKept) {
    // Only a face may lose its picture: it becomes the stock face where it stood.
    if (!path.empty() || !CanvasDraft::isFace(s)) {
      error = "a picture that was not kept is not a face's";
      return false;
    }
    s.path.clear();
    return true;
  }
  if ((in != kInStorage && in != kInAssets) || !isSafeRelativePath(path)) {
    error = "a picture outside the storage root and the assets: " + in + " " + path.substr(0, 80);
    return false;
  }
  // Joined with the roots of this run, so a draft still finds its pictures after a root folder has
  // moved.
  s.path = (in == kInStorage ? roots.storage : roots.assets) + path;
  return true;
}

}  // namespace

// write and readItem both ask this, so a face stored without its picture is recognised as one
// again on reading.
bool CanvasDraft::isFace(const CanvasItemState& item) {
  return item.zOrder == ZuRenderManager::kFaceZOrder && item.doubleTap;
}

std::string CanvasDraft::write(const CanvasState& state, const Roots& roots) {
  Json::Value root(Json::objectValue);
  root["format"] = kFormat;
  root["version"] = kVersion;
  root["face_count"] = state.faceCount;
  root["face_no"] = state.faceNo;
  root["photo_face"] = state.photoFace;
  // Items left out shift the ones above them: partners follow the new numbering.
  std::vector<int> index(state.items.size(), -1);
  std::vector<std::string> ins(state.items.size()), relatives(state.items.size());
  int kept = 0;
  // Numbering needs a pass of its own, because a partner may lie above the item that names it.
  // With items 0 and 2 kept and 1 left out, index is {0, -1, 1}: partner 2 is written as 1,
  // partner 1 as -1.
  for (size_t i = 0; i < state.items.size(); ++i) {
    const CanvasItemState& s = state.items[i];
    if (splitPicture(s.path, roots, ins[i], relatives[i])) {
      index[i] = kept++;
    } else if (isFace(s)) {
      ins[i] = kNotKept;
      // splitPicture may have left a refused name here, and reading rejects a "none" item that has
      // a path.
      relatives[i].clear();
      index[i] = kept++;
    }
  }
  Json::Value items(Json::arrayValue);
  for (size_t i = 0; i < state.items.size(); ++i) {
    if (index[i] < 0) continue;
    const CanvasItemState& s = state.items[i];
    Json::Value item(Json::objectValue);
    item["in"] = ins[i];
    item["path"] = relatives[i];
    item["anchor"] = pair(s.anchor.x, s.anchor.y);
    item["position"] = pair(s.position.x, s.position.y);
    item["rotation"] = s.rotation;
    item["scale"] = pair(s.scaleX, s.scaleY);
    item["item_scale"] = s.itemScale;
    item["item_rotation"] = s.itemRotation;
    item["mirror"] = s.reverse;
    item["z"] = s.zOrder;
    item["category"] = s.category;
    const bool partnerKept = s.partner >= 0 && size_t(s.partner) < index.size();
    item["partner"] = partnerKept ? index[size_t(s.partner)] : -1;
    item["face_no"] = s.faceNo;
    item["brightness"] = s.brightness;
    item["touch"] = s.touchEnable;
    item["only_move"] = s.onlyMove;
    item["double_tap"] = s.doubleTap;
    // Only the presence of a program is stored; it comes back as brightnessShader.
    item["shader"] = s.program != nullptr;
    items.append(item);
  }
  root["items"] = items;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = " ";
  // Texts go out byte for byte, so that a name reads back exactly as it was (escaping would
  // mangle bytes that are not UTF-8).
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root) + "\n";
}

bool CanvasDraft::read(const std::string& text, const Roots& roots, Content& out,
                       std::string& error) {
  // FieldReader takes an empty string to mean no fault, so a message from an earlier call must go.
  error.clear();
  // Checked before parsing, so an oversized text never costs the memory of a JSON tree.
  if (text.size() > kMaxBytes) {
    error = "larger than " + std::to_string(kMaxBytes) + " bytes";
    return false;
  }
  Json::Value root;
  if (!kv::parseJsonText(text, kv::JsonDialect{}, root, error)) {
    error = "not JSON: " + error;
    return false;
  }
  // isObject comes first because looking up a key in a list or a number throws.
  if (!root.isObject() || !root["format"].isString() || root["format"].asString() != kFormat) {
    error = "not a canvas draft";
    return false;
  }
  // Only the exact version passes: a lower number is refused just like a higher one.
  if (!root["version"].isInt() || root["version"].asInt() != kVersion) {
    error = "version " +
            (root["version"].isInt() ? std::to_string(root["version"].asInt())
                                     : std::string("unknown")) +
            ", this app reads " + std::to_string(kVersion);
    return false;
  }
  FieldReader f(root, error);
  out.faceCount = f.integer("face_count", 0, kMaxFaceCount);
  out.faceNo = f.text("face_no", kMaxFaceNoBytes);
  // Drafts written before the chooser's note was kept have no such field: no photo face then.
  out.photoFace = root.isMember("photo_face") && f.boolean("photo_face");
  const Json::Value& items = root["items"];
  if (!items.isArray()) f.fail("items", "a list");
  if (!f.ok()) return false;
  if (items.size() > kMaxItems) {
    error = std::to_string(items.size()) + " items, more than " + std::to_string(kMaxItems);
    return false;
  }
  // Starts every item from its defaults, whatever an earlier read left in out. The list keeps the
  // file's order, so partner numbers index it directly.
  out.items.assign(items.size(), Item{});
  for (Json::ArrayIndex i = 0; i < items.size(); ++i)
    if (!readItem(items[i], i, items.size(), roots, out.items[i], error)) return false;
  return true;
}

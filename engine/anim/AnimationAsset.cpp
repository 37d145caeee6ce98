/*
 * Turns an animation's JSON text into an asset that AnimatedObject can play. create() reads the
 * file and hands its text to createWithText(), which lets parse() fill a new asset and marks it
 * valid only when the whole document was accepted. Both return an object in every case: a failure
 * is logged and gives an empty asset that still carries the path and texture delegate. Pictures
 * are only resolved to paths here; AnimatedObject loads them when it builds its nodes.
 */
#include "engine/anim/AnimationAsset.h"

#include <json/json.h>

#include <cmath>
#include <cstring>
#include <map>

#include "engine/anim/AnimatedObject.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace kv {

namespace {

constexpr const char* kFormatName = "kelvoria-animation";
constexpr int kFormatVersion = 1;
constexpr float kMaxFontSize = 512;

// Indexed by Property, like the defaults below, so both tables must follow the enum's order. The
// names are also the track names accepted in the file.
const char* const kPropertyNames[AnimationAsset::kPropertyCount] = {
    "x", "y", "scale", "scale_x", "scale_y", "rotation", "alpha"};
// Used where an element has no track for a property. The scales default to 1 because
// AnimatedObject multiplies scale by scale_x and scale_y, so a missing one changes nothing.
const float kPropertyDefaults[AnimationAsset::kPropertyCount] = {0, 0, 1, 1, 1, 0, 1};

using JsonValue = Json::Value;

bool finiteNumber(const JsonValue& v) {
  // The type is tested first because asDouble() raises an error on values such as strings or
  // lists.
  return v.isNumeric() && std::isfinite(v.asDouble());
}

// An integer as written: 2.0 is a number but not an integer.
bool isInteger(const JsonValue& v) {
  // isInt() also checks the range, so asInt() can follow without failing: 3000000000 is refused.
  return (v.type() == Json::intValue || v.type() == Json::uintValue) && v.isInt();
}

// The member of an object, or null (also when `obj` is not an object).
const JsonValue* member(const JsonValue& obj, const char* name) {
  // Uses find() because it neither inserts a missing name nor fails on one. The pointer leads into
  // the document and is valid only as long as that is.
  return obj.isObject() ? obj.find(name, name + std::strlen(name)) : nullptr;
}

// Pictures sit beside the file: plain relative names only, never leaving the folder.
bool safePictureName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  // The <= lets a trailing slash produce one last, empty part: "a/" has size 2, the second round
  // starts at 2 and refuses it. "a//b" fails the same way, "a/../b" on its second part.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Reads exactly "#" and six hex digits of either case, and leaves `out` untouched on failure.
// "#FF8000" gives 255, 128, 0: the casts to uint8_t cut off the higher channels after each shift.
bool parseColor(const std::string& text, Color3B& out) {
  if (text.size() != 7 || text[0] != '#') return false;
  unsigned rgb = 0;
  for (size_t i = 1; i < 7; ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = unsigned(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = unsigned(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = unsigned(c - 'A' + 10);
    } else {
      return false;
    }
    rgb = rgb * 16 + digit;
  }
  out = Color3B(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
  return true;
}

// Keeps the trailing slash so that a name can be appended directly: "anim/intro.json" gives
// "anim/", and a path without a slash gives an empty string.
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Adds the keys one by one and stops at the first bad one, with `error` set. Keys added before
// that stay in the track, so the caller has to drop the whole asset on false. [[0, 0], [0.5, 100]]
// gives two keys with Linear easing.
bool parseTrack(const JsonValue& keys, const std::string& where, AnimationTrack& track,
                std::string& error) {
  // An empty list is refused as well; a property that does not change is simply left out of
  // "tracks".
  if (!keys.isArray() || keys.empty()) {
    error = where + " is not a list of keys";
    return false;
  }
  if (keys.size() > AnimationAsset::kMaxKeysPerTrack) {
    error = where + " has too many keys";
    return false;
  }
  for (const JsonValue& key : keys) {
    // The array test has to come first, since indexing a string or a number by position is an
    // error in jsoncpp. The optional third item is checked below.
    if (!key.isArray() || key.size() < 2 || key.size() > 3 || !finiteNumber(key[0]) ||
        !finiteNumber(key[1])) {
      error = where + ": a key is not [time, value] or [time, value, easing]";
      return false;
    }
    AnimationEasing::Kind easing = AnimationEasing::Kind::Linear;
    if (key.size() == 3) {
      const auto kind =
          key[2].isString() ? AnimationEasing::fromName(key[2].asString()) : std::nullopt;
      if (!kind) {
        error = where + ": unknown easing";
        return false;
      }
      easing = *kind;
    }
    // addKey() is reached only for times of 0 or more, and its refusal is reported as a key out of
    // order.
    if (key[0].asDouble() < 0 || !track.addKey(key[0].asDouble(), key[1].asFloat(), easing)) {
      error = where + ": key times must be >= 0 and in order";
      return false;
    }
  }
  return true;
}

}  // namespace

const char* AnimationAsset::propertyName(Property p) {
  return kPropertyNames[p];
}

float AnimationAsset::propertyDefault(Property p) {
  return kPropertyDefaults[p];
}

// Never returns null. Each failed check logs its own reason and falls through to the empty asset
// at the end; only a file that passes them all reaches createWithText().
RefPtr<AnimationAsset> AnimationAsset::create(const std::string& path,
                                              AnimationTextureLoadDelegate* textureDelegate) {
  FileUtils* files = FileUtils::getInstance();
  std::vector<uint8_t> bytes;
  std::string text;
  if (!files->isFileExist(path)) {
    log("animation %s: file not found", path.c_str());
  } else if (!files->readFile(path, bytes)) {
    log("animation %s: cannot read the file", path.c_str());
  } else if (bytes.size() > kMaxFileBytes) {
    log("animation %s: file too large (%zu bytes)", path.c_str(), bytes.size());
  } else {
    text.assign(bytes.begin(), bytes.end());
    return createWithText(text, path, textureDelegate);
  }
  RefPtr<AnimationAsset> empty(new AnimationAsset());
  empty->m_path = path;
  empty->m_textureDelegate = textureDelegate;
  return empty;
}

// Does not read `path`: it is the name shown in log lines and the base for picture names. It must
// be set before parse() runs, which takes the picture folder from m_path.
RefPtr<AnimationAsset> AnimationAsset::createWithText(
    const std::string& text, const std::string& path,
    AnimationTextureLoadDelegate* textureDelegate) {
  RefPtr<AnimationAsset> asset(new AnimationAsset());
  asset->m_path = path;
  asset->m_textureDelegate = textureDelegate;
  std::string error;
  if (!asset->parse(text, error)) {
    log("animation %s: %s", path.c_str(), error.c_str());
    // Nothing half-read stays: an invalid asset shows nothing and ends at once.
    RefPtr<AnimationAsset> empty(new AnimationAsset());
    empty->m_path = path;
    empty->m_textureDelegate = textureDelegate;
    return empty;
  }
  asset->m_valid = true;
  return asset;
}

// The object holds its own reference to the asset, so the caller may drop its own. An empty asset
// gives an object too, one without element nodes.
RefPtr<AnimatedObject> AnimationAsset::createObject() {
  return AnimatedObject::create(this);
}

// Checks and stores section by section and returns at the first error, leaving the members filled
// up to there. It appends to the sequence and element lists, so it must run once, on a new asset,
// which is thrown away on false. Members it does not know are ignored.
bool AnimationAsset::parse(const std::string& text, std::string& error) {
  JsonValue doc;
  std::string syntax;
  if (!parseJsonText(text, JsonDialect{}, doc, syntax)) {
    error = "not JSON: " + syntax;
    return false;
  }
  if (!doc.isObject()) {
    error = "not a JSON object";
    return false;
  }
  const JsonValue* format = member(doc, "format");
  const JsonValue* version = member(doc, "version");
  // The type is tested before asString(), which would raise an error on a list or an object.
  if (!format || !format->isString() || format->asString() != kFormatName) {
    error = std::string("not a ") + kFormatName + " file";
    return false;
  }
  // The version must be written as an integer, so 1.0 is refused although it equals 1.
  if (!version || !isInteger(*version) || version->asInt() != kFormatVersion) {
    error = "unsupported version";
    return false;
  }
  const JsonValue* rate = member(doc, "frame_rate");
  const JsonValue* duration = member(doc, "duration");
  // AnimatedObject divides by the frame rate to find the shown frame, so it must be checked before
  // anything plays. Both limits are themselves allowed.
  if (!rate || !finiteNumber(*rate) || rate->asDouble() < kMinFrameRate ||
      rate->asDouble() > kMaxFrameRate) {
    error = "frame_rate missing or out of range";
    return false;
  }
  // A duration of 0 is accepted: such an animation finishes on its first update, even when looped.
  if (!duration || !finiteNumber(*duration) || duration->asDouble() < 0 ||
      duration->asDouble() > kMaxDurationSeconds) {
    error = "duration missing or out of range";
    return false;
  }
  m_frameRate = rate->asDouble();
  m_duration = duration->asDouble();
  // The stage is optional; without it m_stage keeps its initial value.
  if (const JsonValue* stage = member(doc, "stage")) {
    if (!stage->isArray() || stage->size() != 2 || !finiteNumber((*stage)[0]) ||
        !finiteNumber((*stage)[1])) {
      error = "stage is not [width, height]";
      return false;
    }
    m_stage = Size((*stage)[0].asFloat(), (*stage)[1].asFloat());
  }

  // Maps the names used by elements to full paths and is needed only while parsing. It is filled
  // before the elements are read, wherever "images" stands in the file. For "anim/intro.json", the
  // entry "hero": "hero.png" becomes "anim/hero.png".
  std::map<std::string, std::string> pictures;
  if (const JsonValue* images = member(doc, "images")) {
    if (!images->isObject()) {
      error = "images is not an object";
      return false;
    }
    const std::string folder = folderOf(m_path);
    for (auto m = images->begin(); m != images->end(); ++m) {
      // Every listed picture is checked, even one that no element uses, so a single bad name makes
      // the whole asset invalid.
      if (!m->isString() || !safePictureName(m->asString())) {
        error = "image " + m.name() + " is not a file name beside the file";
        return false;
      }
      pictures[m.name()] = folder + m->asString();
    }
  }

  if (const JsonValue* sequences = member(doc, "sequences")) {
    if (!sequences->isArray()) {
      error = "sequences is not a list";
      return false;
    }
    for (const JsonValue& s : *sequences) {
      const JsonValue* name = s.isObject() ? member(s, "name") : nullptr;
      const JsonValue* start = s.isObject() ? member(s, "start") : nullptr;
      const JsonValue* end = s.isObject() ? member(s, "end") : nullptr;
      // A sequence may start and end at the same time, but not end before it starts.
      if (!name || !name->isString() || !start || !finiteNumber(*start) || !end ||
          !finiteNumber(*end) || start->asDouble() > end->asDouble()) {
        error = "a sequence is not {name, start, end}";
        return false;
      }
      m_sequences.push_back({name->asString(), start->asDouble(), end->asDouble()});
    }
  }

  const JsonValue* elements = member(doc, "elements");
  // The list is required but may be empty.
  if (!elements || !elements->isArray()) {
    error = "elements missing";
    return false;
  }
  if (elements->size() > kMaxElements) {
    error = "too many elements";
    return false;
  }
  // Elements keep the file's order, which AnimatedObject relies on: it matches its nodes to them
  // by index.
  for (const JsonValue& e : *elements) {
    if (!e.isObject()) {
      error = "an element is not an object";
      return false;
    }
    Element el;
    const JsonValue* name = member(e, "name");
    // A missing name is no error and becomes empty. Names need not be unique, and getElementNode()
    // returns the first match.
    el.name = name && name->isString() ? name->asString() : "";
    const std::string where = "element \"" + el.name + "\"";
    const JsonValue* image = member(e, "image");
    const JsonValue* text = member(e, "text");
    // The image wins when an element has both. The text and its font members are then not even
    // checked.
    if (image && image->isString()) {
      auto it = pictures.find(image->asString());
      if (it == pictures.end()) {
        error = where + " names an image that is not listed";
        return false;
      }
      el.image = it->second;
    } else if (text && text->isString()) {
      el.text = text->asString();
      const JsonValue* font = member(e, "font");
      const JsonValue* size = member(e, "font_size");
      const JsonValue* color = member(e, "color");
      const JsonValue* width = member(e, "width");
      el.font = font && font->isString() ? font->asString() : "";
      // Compared as float, the type that is stored: a size of 1e-60 turns into 0 there and is
      // refused.
      if (!size || !finiteNumber(*size) || size->asFloat() <= 0 || size->asFloat() > kMaxFontSize) {
        error = where + ": font_size missing or out of range";
        return false;
      }
      el.fontSize = size->asFloat();
      // The color is optional, and parseColor() writes el.color only when it succeeds, so without
      // one the element keeps its default.
      if (color && (!color->isString() || !parseColor(color->asString(), el.color))) {
        error = where + ": color is not #RRGGBB";
        return false;
      }
      if (width && (!finiteNumber(*width) || width->asFloat() < 0)) {
        error = where + ": width out of range";
        return false;
      }
      // 0 stands for no fixed width: AnimatedObject sets the label's dimensions and centers it
      // only for a width above 0.
      el.textWidth = width ? width->asFloat() : 0;
    } else {
      error = where + " has neither an image nor a text";
      return false;
    }
    if (const JsonValue* z = member(e, "z")) {
      if (!isInteger(*z)) {
        error = where + ": z is not an integer";
        return false;
      }
      el.z = z->asInt();
    }
    if (const JsonValue* anchor = member(e, "anchor")) {
      // Only the shape is checked, not the range, so an anchor may lie outside the element.
      if (!anchor->isArray() || anchor->size() != 2 || !finiteNumber((*anchor)[0]) ||
          !finiteNumber((*anchor)[1])) {
        error = where + ": anchor is not [x, y]";
        return false;
      }
      el.anchor = Vec2((*anchor)[0].asFloat(), (*anchor)[1].asFloat());
    }
    if (const JsonValue* tracks = member(e, "tracks")) {
      if (!tracks->isObject()) {
        error = where + ": tracks is not an object";
        return false;
      }
      for (auto t = tracks->begin(); t != tracks->end(); ++t) {
        int property = -1;
        // The position in the name table is the Property itself and also selects the track to
        // fill: "rotation" gives 5. A name that is not found leaves -1, so a misspelt track is
        // reported instead of being dropped.
        for (int p = 0; p < kPropertyCount; ++p) {
          if (t.name() == kPropertyNames[p]) property = p;
        }
        if (property < 0) {
          error = where + ": unknown track " + t.name();
          return false;
        }
        // The location is passed along so that messages name the exact track, such as: element
        // "hero" track alpha: unknown easing.
        if (!parseTrack(*t, where + " track " + kPropertyNames[property], el.tracks[property],
                        error)) {
          return false;
        }
      }
    }
    // Moved in only after all its parts were accepted; `el` is not used after this.
    m_elements.push_back(std::move(el));
  }
  return true;
}

}  // namespace kv

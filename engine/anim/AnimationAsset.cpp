#include "engine/anim/AnimationAsset.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cmath>
#include <map>

#include "engine/anim/AnimatedObject.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace kv {

namespace {

constexpr const char* kFormatName = "kelvoria-animation";
constexpr int kFormatVersion = 1;
constexpr float kMaxFontSize = 512;

const char* const kPropertyNames[AnimationAsset::kPropertyCount] = {
    "x", "y", "scale", "scale_x", "scale_y", "rotation", "alpha"};
const float kPropertyDefaults[AnimationAsset::kPropertyCount] = {0, 0, 1, 1, 1, 0, 1};

using Json = rapidjson::Value;

bool finiteNumber(const Json& v) {
  return v.IsNumber() && std::isfinite(v.GetDouble());
}

// Pictures sit beside the file: plain relative names only, never leaving the folder.
bool safePictureName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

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

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool parseTrack(const Json& keys, const std::string& where, AnimationTrack& track,
                std::string& error) {
  if (!keys.IsArray() || keys.Empty()) {
    error = where + " is not a list of keys";
    return false;
  }
  if (keys.Size() > AnimationAsset::kMaxKeysPerTrack) {
    error = where + " has too many keys";
    return false;
  }
  for (const Json& key : keys.GetArray()) {
    if (!key.IsArray() || key.Size() < 2 || key.Size() > 3 || !finiteNumber(key[0]) ||
        !finiteNumber(key[1])) {
      error = where + ": a key is not [time, value] or [time, value, easing]";
      return false;
    }
    AnimationEasing::Kind easing = AnimationEasing::Kind::Linear;
    if (key.Size() == 3) {
      const auto kind =
          key[2].IsString() ? AnimationEasing::fromName(key[2].GetString()) : std::nullopt;
      if (!kind) {
        error = where + ": unknown easing";
        return false;
      }
      easing = *kind;
    }
    if (key[0].GetDouble() < 0 || !track.addKey(key[0].GetDouble(), key[1].GetFloat(), easing)) {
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

RefPtr<AnimatedObject> AnimationAsset::createObject() {
  return AnimatedObject::create(this);
}

bool AnimationAsset::parse(const std::string& text, std::string& error) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  if (doc.HasParseError()) {
    error = std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) +
            " at byte " + std::to_string(doc.GetErrorOffset());
    return false;
  }
  if (!doc.IsObject()) {
    error = "not a JSON object";
    return false;
  }
  auto member = [&](const Json& obj, const char* name) -> const Json* {
    auto it = obj.FindMember(name);
    return it == obj.MemberEnd() ? nullptr : &it->value;
  };
  const Json* format = member(doc, "format");
  const Json* version = member(doc, "version");
  if (!format || !format->IsString() || std::string(format->GetString()) != kFormatName) {
    error = std::string("not a ") + kFormatName + " file";
    return false;
  }
  if (!version || !version->IsInt() || version->GetInt() != kFormatVersion) {
    error = "unsupported version";
    return false;
  }
  const Json* rate = member(doc, "frame_rate");
  const Json* duration = member(doc, "duration");
  if (!rate || !finiteNumber(*rate) || rate->GetDouble() < kMinFrameRate ||
      rate->GetDouble() > kMaxFrameRate) {
    error = "frame_rate missing or out of range";
    return false;
  }
  if (!duration || !finiteNumber(*duration) || duration->GetDouble() < 0 ||
      duration->GetDouble() > kMaxDurationSeconds) {
    error = "duration missing or out of range";
    return false;
  }
  m_frameRate = rate->GetDouble();
  m_duration = duration->GetDouble();
  if (const Json* stage = member(doc, "stage")) {
    if (!stage->IsArray() || stage->Size() != 2 || !finiteNumber((*stage)[0]) ||
        !finiteNumber((*stage)[1])) {
      error = "stage is not [width, height]";
      return false;
    }
    m_stage = Size((*stage)[0].GetFloat(), (*stage)[1].GetFloat());
  }

  std::map<std::string, std::string> pictures;
  if (const Json* images = member(doc, "images")) {
    if (!images->IsObject()) {
      error = "images is not an object";
      return false;
    }
    const std::string folder = folderOf(m_path);
    for (const auto& m : images->GetObject()) {
      if (!m.value.IsString() || !safePictureName(m.value.GetString())) {
        error = std::string("image ") + m.name.GetString() + " is not a file name beside the file";
        return false;
      }
      pictures[m.name.GetString()] = folder + m.value.GetString();
    }
  }

  if (const Json* sequences = member(doc, "sequences")) {
    if (!sequences->IsArray()) {
      error = "sequences is not a list";
      return false;
    }
    for (const Json& s : sequences->GetArray()) {
      const Json* name = s.IsObject() ? member(s, "name") : nullptr;
      const Json* start = s.IsObject() ? member(s, "start") : nullptr;
      const Json* end = s.IsObject() ? member(s, "end") : nullptr;
      if (!name || !name->IsString() || !start || !finiteNumber(*start) || !end ||
          !finiteNumber(*end) || start->GetDouble() > end->GetDouble()) {
        error = "a sequence is not {name, start, end}";
        return false;
      }
      m_sequences.push_back({name->GetString(), start->GetDouble(), end->GetDouble()});
    }
  }

  const Json* elements = member(doc, "elements");
  if (!elements || !elements->IsArray()) {
    error = "elements missing";
    return false;
  }
  if (elements->Size() > kMaxElements) {
    error = "too many elements";
    return false;
  }
  for (const Json& e : elements->GetArray()) {
    if (!e.IsObject()) {
      error = "an element is not an object";
      return false;
    }
    Element el;
    const Json* name = member(e, "name");
    el.name = name && name->IsString() ? name->GetString() : "";
    const std::string where = "element \"" + el.name + "\"";
    const Json* image = member(e, "image");
    const Json* text = member(e, "text");
    if (image && image->IsString()) {
      auto it = pictures.find(image->GetString());
      if (it == pictures.end()) {
        error = where + " names an image that is not listed";
        return false;
      }
      el.image = it->second;
    } else if (text && text->IsString()) {
      el.text = text->GetString();
      const Json* font = member(e, "font");
      const Json* size = member(e, "font_size");
      const Json* color = member(e, "color");
      const Json* width = member(e, "width");
      el.font = font && font->IsString() ? font->GetString() : "";
      if (!size || !finiteNumber(*size) || size->GetFloat() <= 0 ||
          size->GetFloat() > kMaxFontSize) {
        error = where + ": font_size missing or out of range";
        return false;
      }
      el.fontSize = size->GetFloat();
      if (color && (!color->IsString() || !parseColor(color->GetString(), el.color))) {
        error = where + ": color is not #RRGGBB";
        return false;
      }
      if (width && (!finiteNumber(*width) || width->GetFloat() < 0)) {
        error = where + ": width out of range";
        return false;
      }
      el.textWidth = width ? width->GetFloat() : 0;
    } else {
      error = where + " has neither an image nor a text";
      return false;
    }
    if (const Json* z = member(e, "z")) {
      if (!z->IsInt()) {
        error = where + ": z is not an integer";
        return false;
      }
      el.z = z->GetInt();
    }
    if (const Json* anchor = member(e, "anchor")) {
      if (!anchor->IsArray() || anchor->Size() != 2 || !finiteNumber((*anchor)[0]) ||
          !finiteNumber((*anchor)[1])) {
        error = where + ": anchor is not [x, y]";
        return false;
      }
      el.anchor = Vec2((*anchor)[0].GetFloat(), (*anchor)[1].GetFloat());
    }
    if (const Json* tracks = member(e, "tracks")) {
      if (!tracks->IsObject()) {
        error = where + ": tracks is not an object";
        return false;
      }
      for (const auto& t : tracks->GetObject()) {
        int property = -1;
        for (int p = 0; p < kPropertyCount; ++p) {
          if (std::string(t.name.GetString()) == kPropertyNames[p]) property = p;
        }
        if (property < 0) {
          error = where + ": unknown track " + t.name.GetString();
          return false;
        }
        if (!parseTrack(t.value, where + " track " + kPropertyNames[property], el.tracks[property],
                        error)) {
          return false;
        }
      }
    }
    m_elements.push_back(std::move(el));
  }
  return true;
}

}  // namespace kv

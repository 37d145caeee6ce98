// The texts of the shop screens: the default font, set at twice their size and shown at half
// scale for sharpness, anchored at their bottom-left corner; the colours and the string-table
// key both screens show a package with.
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/ui/Text.h"

namespace ShopText {

constexpr const char* kFontName = "null";
constexpr float kTextScale = 0.5f;
// A package's title and subtitle.
constexpr kv::Color3B kTitleColor{114, 114, 114};
constexpr kv::Color3B kSubtitleColor{80, 80, 79};
// "Installed": a package already on the phone.
constexpr const char* kInstalledKey = "shop_detail_cpp_text06";

inline kv::RefPtr<kv::Text> label(const std::string& utf8, float fontSize, kv::Color3B color,
                                  kv::Vec2 position) {
  kv::RefPtr<kv::Text> text = kv::Text::create(utf8, kFontName, fontSize);
  text->setScale(kTextScale);
  text->setColor(color);
  text->setAnchorPoint(kv::Vec2(0, 0));
  text->setPosition(position);
  return text;
}

}  // namespace ShopText

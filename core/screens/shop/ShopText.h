// The texts of the shop screens: the default font, set at twice their size and shown at half
// scale for sharpness, anchored at their bottom-left corner.
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/ui/Text.h"

namespace ShopText {

constexpr const char* kFontName = "null";
constexpr float kTextScale = 0.5f;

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

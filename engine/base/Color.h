// Colours: 8-bit RGB and RGBA for widgets and labels, float RGBA for GL.
#pragma once

#include <cstdint>

namespace kv {

// Opaque colour without alpha; white by default, which leaves a multiplied texture unchanged.
struct Color3B {
  uint8_t r = 255, g = 255, b = 255;
  constexpr Color3B() = default;
  constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
  constexpr bool operator==(const Color3B&) const = default;
};

struct Color4B {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr Color4B() = default;
  constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color4B&) const = default;
};

// Channels run from 0 to 1 and are not clamped here.
struct Color4F {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color4F() = default;
  constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
  // Not explicit, so a Color3B can be passed where a Color4F is expected, opaque unless alpha is
  // given. Dividing by 255 maps 255 to exactly 1 and 51 to 0.2.
  constexpr Color4F(Color3B c, uint8_t alpha = 255)
      : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(alpha / 255.f) {}
  constexpr Color4F(Color4B c) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
};

}  // namespace kv

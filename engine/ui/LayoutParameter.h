// Linear layout parameters: how a widget sits in a horizontal or vertical linear layout, as
// margins around it and a gravity across the layout's direction. Absolute layouts ignore them.
#pragma once

namespace kv {

struct Margin {
  float left = 0, top = 0, right = 0, bottom = 0;
  constexpr bool operator==(const Margin&) const = default;
};

// Across the direction of the layout: Left / CenterHorizontal / Right in a vertical layout,
// Top / CenterVertical / Bottom in a horizontal one. None means the first of each (left, top).
enum class LinearGravity { None, Left, Top, Right, Bottom, CenterVertical, CenterHorizontal };

struct LinearLayoutParameter {
  Margin margin;
  LinearGravity gravity = LinearGravity::None;
  constexpr bool operator==(const LinearLayoutParameter&) const = default;
};

}  // namespace kv

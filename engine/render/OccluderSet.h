// OccluderSet: boxes of target pixels that opaque quads drawn later surely cover, which the
// renderer keeps while it walks a frame's quads from the top down to find what nobody sees.
#pragma once

#include <cstddef>
#include <vector>

namespace kv {

// Pixels by index, inclusive on both sides; empty when last < first.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool isEmpty() const { return x1 < x0 || y1 < y0; }
  bool contains(const PixelBox& o) const {
    return o.x0 >= x0 && o.x1 <= x1 && o.y0 >= y0 && o.y1 <= y1;
  }
  bool intersects(const PixelBox& o) const;
  double area() const { return isEmpty() ? 0 : double(x1 - x0 + 1) * double(y1 - y0 + 1); }
};

class OccluderSet {
 public:
  static constexpr size_t kMaxBoxes = 8;

  void clear() { m_boxes.clear(); }
  // Joined with a box it extends to a larger rectangle (bands stacked edge to edge are the
  // common case); of more than kMaxBoxes, the largest are kept.
  void add(PixelBox box);
  // The bounding box of what is left of `box` outside every box of the set: empty when they
  // cover it wholly, `box` itself when the pieces grow too many to follow.
  PixelBox uncoveredPart(const PixelBox& box) const;

 private:
  std::vector<PixelBox> m_boxes;
};

}  // namespace kv

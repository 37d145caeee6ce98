/*
 * Keeps a few covered pixel rectangles and cuts a new box by them to see what still shows. add()
 * merges entries only where their union is exactly a rectangle, and uncoveredPart() subtracts each
 * entry in turn. Both give up cover rather than overstate it.
 */
#include "engine/render/OccluderSet.h"

#include <algorithm>

namespace kv {

bool PixelBox::intersects(const PixelBox& o) const {
  return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
}

PixelBox OccluderSet::uncoveredPart(const PixelBox& box) const {
  constexpr size_t kMaxPieces = 32;
  std::vector<PixelBox> pieces{box}, next;
  for (const PixelBox& o : m_boxes) {
    next.clear();
    for (const PixelBox& p : pieces) {
      if (!p.intersects(o)) {
        next.push_back(p);
        continue;
      }
      // Up to four pieces around the overlap: below, above, left, right of it.
      if (p.y0 < o.y0) next.push_back({p.x0, p.y0, p.x1, o.y0 - 1});
      if (p.y1 > o.y1) next.push_back({p.x0, o.y1 + 1, p.x1, p.y1});
      // Side pieces keep to the overlap's rows, so pieces stay disjoint: a 0..9 square cut by 3..5
      // leaves rows 0..2, rows 6..9, and columns 0..2 and 6..9 of rows 3..5.
      const int y0 = std::max(p.y0, o.y0), y1 = std::min(p.y1, o.y1);
      if (p.x0 < o.x0) next.push_back({p.x0, y0, o.x0 - 1, y1});
      if (p.x1 > o.x1) next.push_back({o.x1 + 1, y0, p.x1, y1});
    }
    if (next.size() > kMaxPieces) return box;
    pieces.swap(next);
    if (pieces.empty()) return {};
  }
  PixelBox bounds = pieces[0];
  for (const PixelBox& p : pieces) {
    bounds.x0 = std::min(bounds.x0, p.x0);
    bounds.y0 = std::min(bounds.y0, p.y0);
    bounds.x1 = std::max(bounds.x1, p.x1);
    bounds.y1 = std::max(bounds.y1, p.y1);
  }
  return bounds;
}

void OccluderSet::add(PixelBox box) {
  // A grown box may now join an entry already passed, so each merge restarts the scan.
  for (bool joined = true; joined;) {
    joined = false;
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it) {
      const PixelBox& o = *it;
      if (o.contains(box)) return;
      // The + 1 joins touching boxes: rows 0..4 and 5..9 become 0..9.
      const bool sameColumns =
          o.x0 == box.x0 && o.x1 == box.x1 && o.y0 <= box.y1 + 1 && box.y0 <= o.y1 + 1;
      const bool sameRows =
          o.y0 == box.y0 && o.y1 == box.y1 && o.x0 <= box.x1 + 1 && box.x0 <= o.x1 + 1;
      if (box.contains(o) || sameColumns || sameRows) {
        box = {std::min(o.x0, box.x0), std::min(o.y0, box.y0), std::max(o.x1, box.x1),
               std::max(o.y1, box.y1)};
        m_boxes.erase(it);
        joined = true;
        break;
      }
    }
  }
  if (m_boxes.size() < kMaxBoxes) {
    m_boxes.push_back(box);
    return;
  }
  auto smallest =
      std::min_element(m_boxes.begin(), m_boxes.end(),
                       [](const PixelBox& x, const PixelBox& y) { return x.area() < y.area(); });
  if (smallest->area() < box.area()) *smallest = box;
}

}  // namespace kv

// GalleryCapture: draws the editor layer into an off-screen target the way a saved picture
// looks: the screen band between 100 points above the bottom and 80 points below the top,
// enlarged 1.25 times (so the 0.8-scaled canvas lands at one pixel per canvas unit), with the
// watermark in its bottom-right corner. The layer is put back as it was before capture() returns,
// so no frame ever shows it enlarged. Main thread, GL context required.
#pragma once

#include "engine/base/Ref.h"
#include "engine/render/RenderTarget.h"

namespace kv {
class Node;
}

class GalleryCapture {
 public:
  static constexpr float kScale = 1.25f;
  // Screen points left out at the bottom (bottom menu) and at the top (title bar).
  static constexpr float kBandBottom = 100;
  static constexpr float kBandTopCut = 80;
  static constexpr const char* kWatermarkAsset = "copyright.png";
  // Bottom-right corner of the watermark in the layer, before the vertical surplus is taken off.
  static constexpr float kWatermarkRight = 630;
  static constexpr float kWatermarkBottom = 110;
  static constexpr int kWatermarkZOrder = 500;

  // `layer`: the editor layer, its content size the design screen size, at its usual vertical
  // position (the surplus `heightSurplus`). Returns the filled target (rows as on screen), or
  // null with a log line when no target can be made or drawn into. A missing watermark asset
  // is logged and the picture is taken without it.
  static kv::RefPtr<kv::RenderTarget> capture(kv::Node* layer, int heightSurplus);
};

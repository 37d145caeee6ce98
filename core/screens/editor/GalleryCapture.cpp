#include "core/screens/editor/GalleryCapture.h"

#include "core/canvas/ZuRenderManager.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"

namespace {

// The layer's own placement, taken before the capture and put back after it.
struct LayerPose {
  explicit LayerPose(const kv::Node* layer)
      : position(layer->getPosition()),
        anchor(layer->getAnchorPoint()),
        scaleX(layer->getScaleX()),
        scaleY(layer->getScaleY()) {}
  void restore(kv::Node* layer) const {
    layer->setPosition(position);
    layer->setAnchorPoint(anchor);
    layer->setScaleX(scaleX);
    layer->setScaleY(scaleY);
  }
  kv::Vec2 position;
  kv::Vec2 anchor;
  float scaleX, scaleY;
};

kv::RefPtr<kv::Sprite> addWatermark(kv::Node* layer, int heightSurplus) {
  kv::RefPtr<kv::Sprite> mark = kv::Sprite::create(GalleryCapture::kWatermarkAsset);
  if (!mark) {
    kv::log("save: watermark %s missing, saving without it", GalleryCapture::kWatermarkAsset);
    return nullptr;
  }
  mark->setPosition(GalleryCapture::kWatermarkRight,
                    GalleryCapture::kWatermarkBottom - float(heightSurplus));
  mark->setAnchorPoint({1, 0});
  // The watermark is drawn at the canvas's own scale, so it keeps its size against the items.
  mark->setScale(ZuRenderManager::kCanvasScale);
  layer->addChild(mark.get(), GalleryCapture::kWatermarkZOrder);
  return mark;
}

}  // namespace

kv::RefPtr<kv::RenderTarget> GalleryCapture::capture(kv::Node* layer, int heightSurplus) {
  kv::Renderer* renderer = kv::Director::getInstance()->getRenderer();
  if (!layer || !renderer) {
    kv::log("save: nothing to draw with");
    return nullptr;
  }
  const kv::Size screen = layer->getContentSize();
  // A layer of 640 by 960 gives 800 by 975 pixels: 960 less 80 and 100 is 780, times 1.25.
  const int width = int(screen.width * kScale);
  const int height = int((screen.height - kBandTopCut - kBandBottom) * kScale);
  kv::RefPtr<kv::RenderTarget> target = kv::RenderTarget::create(width, height);
  if (!target) return nullptr;

  const LayerPose pose(layer);
  kv::RefPtr<kv::Sprite> mark = addWatermark(layer, heightSurplus);
  layer->setAnchorPoint({0, 0});
  layer->setScale(kScale);
  // A new target starts transparent; what the layer leaves uncovered is saved black.
  const bool drawing = target->begin(*renderer);
  if (drawing) {
    // Whole points, so the canvas edges fall on pixel edges.
    layer->setPositionY(float(int((pose.position.y - kBandBottom) * kScale)));
    layer->visit(*renderer, kv::AffineTransform::identity());
  }
  // Restored before the result of begin() is looked at, so failure and success leave the same
  // layer.
  pose.restore(layer);
  if (drawing) target->end();
  if (mark) layer->removeChild(mark.get());
  if (!drawing) {
    kv::log("save: cannot draw into the picture");
    return nullptr;
  }
  return target;
}

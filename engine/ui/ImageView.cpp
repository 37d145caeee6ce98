/*
 * Shows one picture stretched over the widget's content rectangle. Pictures arrive through
 * loadTexture and setTexture, which offer the picture's size to the widget, or through
 * loadTextureScaledTo, which fixes the size and changes the scale instead.
 */
#include "engine/ui/ImageView.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/WidgetTexture.h"

namespace kv {

RefPtr<ImageView> ImageView::create() {
  return RefPtr<ImageView>(new ImageView());
}

RefPtr<ImageView> ImageView::create(const std::string& name) {
  RefPtr<ImageView> view = create();
  view->loadTexture(name);
  return view;
}

ImageView::ImageView() {
  setSizeFollowsTexture(true);
}

void ImageView::loadTexture(const std::string& name) {
  // The temporary RefPtr lives until the end of this statement, long enough for setTexture to take
  // its own reference.
  setTexture(WidgetTexture::load(name, "widget " + getName()).get());
}

void ImageView::setTexture(Texture2D* texture) {
  markForRedraw();
  m_texture = texture;
  if (m_texture) adaptSizeToTexture(m_texture->getContentSize());
}

bool ImageView::loadTextureScaledTo(const std::string& path, float maxSide) {
  RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(path);
  // Refusing empty pictures here also keeps the division for the scale below from dividing by
  // zero.
  if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
    log("widget %s: cannot show %s", getName().c_str(), path.c_str());
    return false;
  }
  m_texture = texture;
  Node::setContentSize(texture->getContentSize());
  // A 400 by 200 picture with maxSide 100 gets scale 0.25; one whose larger side is 50 is enlarged
  // by 2.
  setScale(maxSide / float(std::max(texture->getPixelsWide(), texture->getPixelsHigh())));
  return true;
}

void ImageView::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  const Size s = getContentSize();
  drawTexture(renderer, nodeToWorld, m_texture.get(), Rect(0, 0, s.width, s.height),
              Rect(0, 0, 1, 1), getColor(), getOpacity());
}

}  // namespace kv

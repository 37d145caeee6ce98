/*
 * Draws a picture cropped to a percentage, taking the same fraction of the widget's width and of
 * the texture so that the picture is not squeezed.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>

namespace kv {

RefPtr<LoadingBar> LoadingBar::create() {
  return RefPtr<LoadingBar>(new LoadingBar());
}

RefPtr<LoadingBar> LoadingBar::create(const std::string& name, int percent) {
  RefPtr<LoadingBar> bar = create();
  bar->loadTexture(name);
  bar->setPercent(percent);
  return bar;
}

LoadingBar::LoadingBar() {
  setSizeFollowsTexture(true);
}

void LoadingBar::loadTexture(const std::string& name) {
  setTexture(loadWidgetTexture(name).get());
}

void LoadingBar::setTexture(Texture2D* texture) {
  holdTexture(m_texture, texture);
}

void LoadingBar::setPercent(int percent) {
  markForRedraw();
  m_percent = std::clamp(percent, 0, 100);
}

void LoadingBar::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  const Size s = getContentSize();
  // At 25 percent and width 200, Left draws x 0 to 50 with texture 0 to 0.25, while Right draws x
  // 150 to 200 with texture 0.75 to 1.
  const float f = float(m_percent) / 100;
  if (m_direction == LoadingBarDirection::Left)
    drawTexture(renderer, nodeToWorld, m_texture.get(), Rect(0, 0, s.width * f, s.height),
                Rect(0, 0, f, 1), getColor(), getOpacity());
  else
    drawTexture(renderer, nodeToWorld, m_texture.get(),
                Rect(s.width * (1 - f), 0, s.width * f, s.height), Rect(1 - f, 0, f, 1), getColor(),
                getOpacity());
}

}  // namespace kv

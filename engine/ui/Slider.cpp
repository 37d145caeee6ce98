/*
 * Keeps one whole-number percent and derives the rest from it: the thumb's centre, the width of
 * the progress picture and the touch area. Code sets the percent silently, while a finger's
 * position is turned into a percent that reaches the listener when it differs from the stored one.
 * Both ways clamp to 0..100, so drawing can use the percent as a fraction without checking it.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Touch.h"

namespace kv {

namespace {
constexpr int kMaxPercent = 100;
}  // namespace

RefPtr<Slider> Slider::create() {
  return RefPtr<Slider>(new Slider());
}

Slider::Slider() {
  setTouchEnabled(true);
  setSizeFollowsTexture(true);
}

void Slider::loadBarTexture(const std::string& name) {
  setBarTexture(loadWidgetTexture(name).get());
}

void Slider::setBarTexture(Texture2D* texture) {
  holdTexture(m_bar, texture);
}

void Slider::loadProgressBarTexture(const std::string& name) {
  m_progress = loadWidgetTexture(name);
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                                  const std::string& disabled) {
  m_thumb = loadWidgetTexture(normal);
  m_thumbPressed = loadWidgetTexture(pressed);
  m_thumbDisabled = loadWidgetTexture(disabled);
}

void Slider::setSlidBallTextures(Texture2D* normal, Texture2D* pressed, Texture2D* disabled) {
  markForRedraw();
  m_thumb = normal;
  m_thumbPressed = pressed;
  m_thumbDisabled = disabled;
}

void Slider::setPercent(int percent) {
  markForRedraw();
  m_percent = std::clamp(percent, 0, kMaxPercent);
}

Vec2 Slider::getThumbCenter() const {
  const Size s = getContentSize();
  return {s.width * float(m_percent) / kMaxPercent, s.height / 2};
}

// Disabled wins over pressed, and a missing picture falls back to the normal one, so the result is
// null only without that too. Hit test and drawing both ask here, which keeps the touch area equal
// to the thumb on screen.
Texture2D* Slider::shownThumb() const {
  if (!isEnabled() && m_thumbDisabled) return m_thumbDisabled.get();
  if (isHighlighted() && m_thumbPressed) return m_thumbPressed.get();
  return m_thumb.get();
}

// The bar, and the thumb where it reaches beyond the bar.
bool Slider::hitTest(Vec2 world) const {
  if (Widget::hitTest(world)) return true;
  Texture2D* thumb = shownThumb();
  if (!thumb) return false;
  const Size t = thumb->getContentSize();
  // At percent 0 the centre lies on the left edge, so a thumb 40 wide covers x from -20 to 20,
  // half of it outside the bar.
  const Vec2 c = getThumbCenter();
  return Rect(c.x - t.width / 2, c.y - t.height / 2, t.width, t.height)
      .containsPoint(convertToNodeSpace(world));
}

void Slider::setPercentFromTouch(Touch* touch) {
  const float width = getContentSize().width;
  // A slider without width would divide by zero below.
  if (width <= 0) return;
  const float x = convertToNodeSpace(touch->getLocation()).x;
  // Rounds to the nearest percent: x 77 on a width of 300 gives 25.67, so 26. A finger dragged
  // past either end stays at 0 or 100.
  const int percent = std::clamp(int(std::lround(x / width * kMaxPercent)), 0, kMaxPercent);
  // Moves within the same percent raise no further event.
  if (percent == m_percent) return;
  m_percent = percent;
  // The listener may drop the last other reference to this slider; this one keeps it alive until
  // the call returns.
  RefPtr<Slider> keep(this);
  if (m_listener) m_listener(this, SliderEventType::PercentChanged);
}

bool Slider::onTouchBegan(Touch* touch) {
  Widget::onTouchBegan(touch);
  setPercentFromTouch(touch);
  return true;
}

void Slider::onTouchMoved(Touch* touch) {
  setPercentFromTouch(touch);
  emitTouchEvent(TouchEventType::Moved);  // the thumb stays pressed while dragged anywhere
}

void Slider::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
  const Size s = getContentSize();
  // Scales the fade by the slider's own opacity: 255 gives 100, 128 gives 50.
  const uint8_t faded = uint8_t(getOpacity() * kDisabledOpacity / 255);
  const uint8_t track = isEnabled() ? getOpacity() : faded;
  drawTexture(renderer, nodeToWorld, m_bar.get(), Rect(0, 0, s.width, s.height), Rect(0, 0, 1, 1),
              getColor(), track);
  const float fraction = float(m_percent) / kMaxPercent;
  // The same fraction cuts target and source, so the picture is uncovered from the left, not
  // squeezed: 25 percent of a 200 wide bar draws 50 points.
  drawTexture(renderer, nodeToWorld, m_progress.get(), Rect(0, 0, s.width * fraction, s.height),
              Rect(0, 0, fraction, 1), getColor(), track);
  if (Texture2D* thumb = shownThumb()) {
    const Size t = thumb->getContentSize();
    const Vec2 c = getThumbCenter();
    // A disabled thumb picture is drawn as it is; without one the thumb fades with the track.
    const bool ownPicture = !isEnabled() && thumb == m_thumbDisabled.get();
    drawTexture(renderer, nodeToWorld, thumb,
                Rect(c.x - t.width / 2, c.y - t.height / 2, t.width, t.height), Rect(0, 0, 1, 1),
                getColor(), isEnabled() || ownPicture ? getOpacity() : faded);
  }
}

}  // namespace kv

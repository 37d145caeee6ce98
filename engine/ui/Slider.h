// Slider: a bar, a progress picture over it from the left up to the percent, and a thumb
// centred on the bar at the percent. Percent 0..100; dragging it (or touching the bar) sets the
// percent from the finger and reports a percent-changed event; setPercent from code reports
// nothing. The bar is stretched to the widget's size; the thumb keeps its own size. Disabled, it
// takes no touch and is drawn faded, with its disabled thumb picture when it has one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/render/Texture2D.h"
#include "engine/ui/Widget.h"

namespace kv {

enum class SliderEventType { PercentChanged };

class Slider : public Widget {
 public:
  // A disabled slider draws its bar and progress at this opacity (of 255), faded.
  static constexpr uint8_t kDisabledOpacity = 100;

  using SliderListener = std::function<void(Slider* sender, SliderEventType type)>;

  static RefPtr<Slider> create();

  void loadBarTexture(const std::string& name);
  void loadProgressBarTexture(const std::string& name);
  // Normal, pressed (while dragged) and disabled thumb; empty names reuse the normal one.
  void loadSlidBallTextures(const std::string& normal, const std::string& pressed,
                            const std::string& disabled);
  void setBarTexture(Texture2D* texture);
  void setProgressBarTexture(Texture2D* texture) {
    m_progress = texture;
    markForRedraw();
  }
  void setSlidBallTextures(Texture2D* normal, Texture2D* pressed, Texture2D* disabled);

  // Clamped to 0..100; no event.
  void setPercent(int percent);
  int getPercent() const { return m_percent; }
  void addEventListener(SliderListener listener) { m_listener = std::move(listener); }

  // Centre of the thumb in the widget's own space.
  Vec2 getThumbCenter() const;

  bool hitTest(Vec2 world) const override;
  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

 protected:
  Slider();

 private:
  void setPercentFromTouch(Touch* touch);
  Texture2D* shownThumb() const;

  RefPtr<Texture2D> m_bar, m_progress, m_thumb, m_thumbPressed, m_thumbDisabled;
  int m_percent = 0;
  SliderListener m_listener;
};

}  // namespace kv

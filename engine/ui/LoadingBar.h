// LoadingBar: a progress bar. Its picture is shown from one end up to the percent (0..100),
// cropped rather than squeezed; the widget takes the picture's size until a size is set.
#pragma once

#include <string>

#include "engine/render/Texture2D.h"
#include "engine/ui/Widget.h"

namespace kv {

enum class LoadingBarDirection { Left, Right };  // the end the bar grows from

class LoadingBar : public Widget {
 public:
  static RefPtr<LoadingBar> create();
  static RefPtr<LoadingBar> create(const std::string& name, int percent = 0);

  void loadTexture(const std::string& name);
  void setTexture(Texture2D* texture);
  Texture2D* getTexture() const { return m_texture.get(); }
  // Clamped to 0..100.
  void setPercent(int percent);
  int getPercent() const { return m_percent; }
  void setDirection(LoadingBarDirection direction) {
    m_direction = direction;
    markForRedraw();
  }
  LoadingBarDirection getDirection() const { return m_direction; }

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

 protected:
  LoadingBar();

 private:
  RefPtr<Texture2D> m_texture;
  int m_percent = 0;
  LoadingBarDirection m_direction = LoadingBarDirection::Left;
};

}  // namespace kv

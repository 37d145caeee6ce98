// Layout: the panel widget. A solid background colour with its own opacity (opacity 0 leaves
// the panel invisible but still touchable when touch is enabled), an optional background
// picture stretched to the panel, optional clipping of its children to its rectangle (GL
// scissor, axis-aligned: rotated panels clip to their bounding box), and the arrangement of its
// widget children: absolute (positions as set), horizontal or vertical linear (in child order,
// with each child's margins and gravity; sizes count with the child's scale).
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Widget.h"

namespace kv {

enum class LayoutType { Absolute, Horizontal, Vertical };

class Layout : public Widget {
 public:
  static RefPtr<Layout> create();

  // ---- background
  // Sets the colour and shows it.
  void setBackGroundColor(Color3B color);
  Color3B getBackGroundColor() const { return m_bgColor; }
  void setBackGroundColorEnabled(bool enabled) {
    m_bgColorEnabled = enabled;
    markForRedraw();
  }
  bool isBackGroundColorEnabled() const { return m_bgColorEnabled; }
  void setBackGroundColorOpacity(uint8_t opacity) {
    m_bgOpacity = opacity;
    markForRedraw();
  }
  uint8_t getBackGroundColorOpacity() const { return m_bgOpacity; }
  // Empty removes the picture; a missing one shows a placeholder and logs.
  void setBackGroundImage(const std::string& name);
  void setBackGroundImageTexture(Texture2D* texture) {
    m_bgImage = texture;
    markForRedraw();
  }
  Texture2D* getBackGroundImageTexture() const { return m_bgImage.get(); }

  // ---- clipping
  void setClippingEnabled(bool enabled) {
    m_clipping = enabled;
    markForRedraw();
  }
  bool isClippingEnabled() const { return m_clipping; }
  // True when this panel clips and the world point lies outside it (its children there are
  // not shown and take no touch).
  bool clipsAway(Vec2 world) const;

  // ---- arrangement. Linear layouts are applied before every draw and hit test, and at once
  // by requestDoLayout().
  void setLayoutType(LayoutType type);
  LayoutType getLayoutType() const { return m_layoutType; }
  void requestDoLayout() { doLayout(); }
  virtual void doLayout();
  void updateLayoutIfNeeded() override;

  void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

 protected:
  Layout();
  void layoutLinear(bool vertical);

 private:
  Color3B m_bgColor{255, 255, 255};
  bool m_bgColorEnabled = false;
  uint8_t m_bgOpacity = 255;
  RefPtr<Texture2D> m_bgImage;
  bool m_clipping = false;
  LayoutType m_layoutType = LayoutType::Absolute;
};

}  // namespace kv

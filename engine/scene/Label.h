// Label: a sprite showing UTF-8 text in a fontconfig font, white glyphs tinted by the sprite
// colour. Rendered at font size x the director's content scale so it is sharp on the frame;
// its content size is in design points. Changes are collected and rendered once, before the
// next draw or when the size is asked for.
#pragma once

#include <string>

#include "engine/render/FontRasterizer.h"
#include "engine/scene/Sprite.h"

namespace kv {

class Label : public Sprite {
 public:
  // `fontName`: a family ("NanumGothic"), "family:style=Bold", a font file, or "null" / "" /
  // anything not installed for the default CJK-capable font. `fontSize` in design points.
  static RefPtr<Label> create(const std::string& utf8, const std::string& fontName, float fontSize);

  void setString(const std::string& utf8);
  const std::string& getString() const { return m_text; }
  void setFontName(const std::string& fontName);
  const std::string& getFontName() const { return m_fontName; }
  void setFontSize(float points);
  float getFontSize() const { return m_fontSize; }
  // Width > 0 wraps lines at that width and makes it the label's width; height > 0 fixes the
  // label's height (text beyond it is clipped). 0 = follow the text.
  void setDimensions(float width, float height);
  Size getDimensions() const { return m_dimensions; }
  void setHorizontalAlignment(TextHAlignment alignment);
  TextHAlignment getHorizontalAlignment() const { return m_hAlign; }
  void setVerticalAlignment(TextVAlignment alignment);
  TextVAlignment getVerticalAlignment() const { return m_vAlign; }
  int getLineCount();

  // Renders pending changes now (drawing and every size query do this by themselves).
  void updateContent();

  void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

 protected:
  Label() = default;
  bool initWithText(const std::string& utf8, const std::string& fontName, float fontSize);

 protected:
  void updateLazyContent() override { updateContent(); }

 private:
  void markDirty() {
    m_dirty = true;
    markForRedraw();
  }

  std::string m_text;
  std::string m_fontName;
  float m_fontSize = 24;
  Size m_dimensions;
  TextHAlignment m_hAlign = TextHAlignment::Left;
  TextVAlignment m_vAlign = TextVAlignment::Top;
  bool m_dirty = true;
  float m_renderedScale = 0;  // content scale the current texture was made for
  int m_lineCount = 0;
};

}  // namespace kv

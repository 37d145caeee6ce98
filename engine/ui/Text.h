// Text: the label widget. UTF-8 text in any script through kv::Label (fontconfig fonts, the
// default CJK-capable font for "null", "" or unknown names), a font size in points, a colour,
// and an optional text area (wrapping width and fixed height) with alignment. The widget's size
// is the text's extent, or the text area when one is set.
#pragma once

#include <string>

#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace kv {

class Text : public Widget {
 public:
  static constexpr float kDefaultFontSize = 24;

  static RefPtr<Text> create();
  static RefPtr<Text> create(const std::string& utf8, const std::string& fontName, float fontSize);

  void setString(const std::string& utf8);
  const std::string& getString() const { return m_label->getString(); }
  void setFontName(const std::string& name);
  const std::string& getFontName() const { return m_label->getFontName(); }
  void setFontSize(float points);
  float getFontSize() const { return m_label->getFontSize(); }
  // The text colour.
  void setColor(Color3B color) override;
  void setOpacity(uint8_t opacity) override;
  // Width > 0 wraps at that width; height > 0 fixes the height. (0, 0) follows the text.
  void setTextAreaSize(Size size);
  Size getTextAreaSize() const { return m_label->getDimensions(); }
  void setTextHorizontalAlignment(TextHAlignment alignment);
  void setTextVerticalAlignment(TextVAlignment alignment);
  Label* getLabel() const { return m_label.get(); }

  void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;

 protected:
  Text();

 private:
  void syncSize();
  RefPtr<Label> m_label;  // a child node
};

}  // namespace kv

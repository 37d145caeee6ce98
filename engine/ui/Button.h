// Button: a picture for each state (normal, pressed while a finger is on it, disabled), an
// optional title label centred on it, and an optional enlargement of its touch area. A touch
// that ends off the button reports cancelled, not ended. Without its own pressed or disabled
// picture the normal one is shown darkened or greyed out.
#pragma once

#include <string>

#include "engine/render/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/ui/Widget.h"

namespace kv {

class Button : public Widget {
 public:
  static constexpr Color3B kPressedTint{170, 170, 170};   // no pressed picture
  static constexpr Color3B kDisabledTint{128, 128, 128};  // no disabled picture
  static constexpr uint8_t kDisabledOpacity = 160;

  static RefPtr<Button> create();
  // Empty names keep the state without a picture of its own. Missing files log and show a
  // placeholder.
  static RefPtr<Button> create(const std::string& normal, const std::string& pressed = "",
                               const std::string& disabled = "");

  void loadTextures(const std::string& normal, const std::string& pressed,
                    const std::string& disabled);
  void loadTextureNormal(const std::string& name);
  void loadTexturePressed(const std::string& name);
  void loadTextureDisabled(const std::string& name);
  void setTextures(Texture2D* normal, Texture2D* pressed, Texture2D* disabled);
  Texture2D* getTextureNormal() const { return m_normal.get(); }
  Texture2D* getTexturePressed() const { return m_pressed.get(); }
  Texture2D* getTextureDisabled() const { return m_disabled.get(); }
  // The picture drawn now.
  Texture2D* getShownTexture() const;

  // Grows the touch area by `points` on every side (0 = the button's own rectangle).
  void setTouchAreaMargin(float points) { m_touchMargin = points; }
  float getTouchAreaMargin() const override { return m_touchMargin; }

  // ---- title
  void setTitleText(const std::string& utf8);
  std::string getTitleText() const { return m_title ? m_title->getString() : std::string(); }
  void setTitleFontName(const std::string& name);
  void setTitleFontSize(float points);
  void setTitleColor(Color3B color);
  Label* getTitleLabel() const { return m_title.get(); }

  void visit(Renderer& renderer, const AffineTransform& parentToWorld) override;
  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

 protected:
  Button();

 private:
  Label* ensureTitle();
  void placeTitle();

  RefPtr<Texture2D> m_normal, m_pressed, m_disabled;
  float m_touchMargin = 0;
  RefPtr<Label> m_title;  // a child node
  std::string m_titleFont;
  float m_titleFontSize = 24;
  Color3B m_titleColor{255, 255, 255};
};

}  // namespace kv

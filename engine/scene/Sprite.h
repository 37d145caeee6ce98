// Sprite: a node that draws one texture as a quad the size of the texture (1 point per pixel),
// tinted by its colour and opacity, with its own program and blend function. A subclass's draw
// step may set uniforms of its program (renderer.setUniformFloat) and reuse drawQuad.
#pragma once

#include <array>
#include <string>

#include "engine/base/Color.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"

namespace kv {

class Sprite : public Node {
 public:
  // Through the texture cache; null and a log line when the file cannot be read.
  static RefPtr<Sprite> create(const std::string& file);
  static RefPtr<Sprite> createWithTexture(Texture2D* texture);
  // An empty sprite: draws nothing until it gets a texture.
  static RefPtr<Sprite> create();

  bool initWithFile(const std::string& file);
  bool initWithTexture(Texture2D* texture);

  // Also sets the content size to the texture's size.
  void setTexture(Texture2D* texture);
  Texture2D* getTexture() const { return m_texture.get(); }
  void setColor(Color3B color);
  Color3B getColor() const { return m_color; }
  void setOpacity(uint8_t opacity);
  uint8_t getOpacity() const { return m_opacity; }
  void setBlendFunc(BlendFunc blend);
  BlendFunc getBlendFunc() const { return m_blend; }
  // Null returns to the default textured program.
  void setShaderProgram(GLProgram* program);
  GLProgram* getShaderProgram() const;

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

 protected:
  Sprite();
  // The standard quad: the content rectangle's corners in world space, the texture, the colour
  // times opacity (premultiplied), the sprite's program and blend function; with fill saving
  // drawn only around the texels that are not wholly transparent.
  void drawQuad(Renderer& renderer, const AffineTransform& nodeToWorld);
  // Corners of the content rectangle in world space: top-left, bottom-left, top-right,
  // bottom-right (the order of drawQuad's strip).
  std::array<Vec2, 4> worldCorners(const AffineTransform& nodeToWorld) const;

 private:
  // The texels the quad covers (pixel units, origin top-left): the whole texture, or with fill
  // saving only those around its not wholly transparent ones; empty when all are transparent.
  // The node keeps its whole content size for hit tests, outlines and saved pictures.
  Rect drawnTexels(const Renderer& renderer) const;

  RefPtr<Texture2D> m_texture;
  RefPtr<GLProgram> m_program;
  Color3B m_color;
  uint8_t m_opacity = 255;
  BlendFunc m_blend = BlendFunc::PREMULTIPLIED;
};

}  // namespace kv

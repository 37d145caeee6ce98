// ImageView: one picture, from the asset folder or a file path, drawn to the widget's size (the
// picture's own size until a size is set). loadTextureScaledTo shows a picture scaled so that
// its larger side becomes a given number of points, the way thumbnails are shown.
#pragma once

#include <string>

#include "engine/render/Texture2D.h"
#include "engine/ui/Widget.h"

namespace kv {

class ImageView : public Widget {
 public:
  static RefPtr<ImageView> create();
  static RefPtr<ImageView> create(const std::string& name);

  // Asset name or file path; a missing file logs and shows a placeholder. Empty clears it.
  void loadTexture(const std::string& name);
  void setTexture(Texture2D* texture);
  Texture2D* getTexture() const { return m_texture.get(); }

  // Loads the picture at its own size and sets the widget's scale to
  // maxSide / max(picture width, picture height). False (and the scale left alone) when the
  // file cannot be read.
  bool loadTextureScaledTo(const std::string& path, float maxSide);

  void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

 protected:
  ImageView();

 private:
  RefPtr<Texture2D> m_texture;
};

}  // namespace kv

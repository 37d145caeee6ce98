/*
 * Draws the running scene, reads the pixels back and saves them, in that order so the picture
 * holds the current state; without a renderer it fails before drawing.
 */
#include "hosts/desktop/Screenshot.h"

#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace kvdesk {

bool takeScreenshot(const std::string& path, std::string& error) {
  kv::Director* d = kv::Director::getInstance();
  if (!d->getRenderer()) {
    error = "no GL view to take a screenshot from";
    return false;
  }
  d->drawScene();
  kv::Image image = d->getRenderer()->readPixels();
  if (!image.saveToPng(path, false)) {
    error = "cannot write screenshot " + path;
    return false;
  }
  return true;
}

}  // namespace kvdesk

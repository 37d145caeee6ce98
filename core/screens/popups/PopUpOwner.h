// PopUpOwner: the screen a popup or the options panel is laid over (the editor), as they see it.
// The owner hands itself to what it opens; nothing below reaches the owner any other way. It
// outlives what it opens: a popup is its child, a screen pushed from one lies over its scene.
#pragma once

#include <string>

class PopUpOwner {
 public:
  // Gives the canvas its touches back, shortly after (the closing touch must not reach it).
  virtual void enableRenderTouch() = 0;
  // Keeps the canvas still under a panel, shortly after.
  virtual void disableTouch() = 0;
  // The string table changed: the owner writes its texts again.
  virtual void chageLanguage() = 0;
  // Opens the shop at the package `packageCode`.
  virtual void adPopUpGoSticker(const std::string& packageCode) = 0;

 protected:
  ~PopUpOwner() = default;
};

// What the canvas tells its owner (the editor screen): the end of every touch and of every
// gesture, the brightness of the item just selected or dragged, and the double tap on a face. The
// owner implements it; the canvas never reaches up to a screen class.
#pragma once

#include <string>

class CanvasListener {
 public:
  virtual ~CanvasListener() = default;
  // After every touch that ends on the canvas: show or hide the tool panels from the selection.
  virtual void showEditorPopup() = 0;
  // An item was selected or dragged; `brightness` is its offset, -0.5 .. +0.5.
  virtual void setFaceProgress(float brightness) = 0;
  // A face was double-tapped: open the face chooser for it. `flag` is always 0.
  virtual void showFacePopUp(int id, const std::string& faceNo, int flag) = 0;
  // The last finger left the canvas: a drag or a turn and scale may have finished (the owner
  // records it for undo when the canvas changed).
  virtual void canvasGestureEnded() {}
};

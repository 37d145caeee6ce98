#include "core/canvas/CanvasState.h"

// The picture counts by identity: the same file read twice is two pictures, as a rewritten
// face file may differ. An animated picture is its player: the texture it shows changes with
// every frame step, which is no edit. The program only follows the picture, so it is not
// compared; a brightness without a program shows nowhere, so it is not compared either.
bool CanvasItemState::operator==(const CanvasItemState& o) const {
  const bool samePicture =
      gifPlayer.get() == o.gifPlayer.get() && (gifPlayer || texture.get() == o.texture.get());
  const bool shaded = program != nullptr;
  return id == o.id && path == o.path && samePicture && anchor == o.anchor &&
         position == o.position && rotation == o.rotation && scaleX == o.scaleX &&
         scaleY == o.scaleY && itemScale == o.itemScale && itemRotation == o.itemRotation &&
         reverse == o.reverse && zOrder == o.zOrder && category == o.category &&
         partner == o.partner && faceNo == o.faceNo && (!shaded || brightness == o.brightness) &&
         touchEnable == o.touchEnable && onlyMove == o.onlyMove && doubleTap == o.doubleTap &&
         shaded == (o.program != nullptr);
}

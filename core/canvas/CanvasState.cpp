#include "core/canvas/CanvasState.h"

// The picture counts by identity: the same file read twice is two pictures, as a rewritten
// face file may differ. The program only follows the picture, so it is not compared.
bool CanvasItemState::operator==(const CanvasItemState& o) const {
  return id == o.id && path == o.path && texture.get() == o.texture.get() && anchor == o.anchor &&
         position == o.position && rotation == o.rotation && scaleX == o.scaleX &&
         scaleY == o.scaleY && itemScale == o.itemScale && itemRotation == o.itemRotation &&
         reverse == o.reverse && zOrder == o.zOrder && category == o.category &&
         partner == o.partner && faceNo == o.faceNo && brightness == o.brightness &&
         touchEnable == o.touchEnable && onlyMove == o.onlyMove && doubleTap == o.doubleTap &&
         (program != nullptr) == (o.program != nullptr);
}

// CanvasDraft: the canvas in progress as a small versioned JSON text (docs/draft.md), so that
// the picture survives the app being closed or killed. It turns a CanvasState into that text and
// reads the text back into a CanvasState without pictures (the caller loads them). Pictures are
// named relative to the storage root or the asset folder; a text of another version, a damaged
// or cut one, one past the size and count limits, or one naming a picture outside both folders
// is refused whole, with the reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/canvas/CanvasState.h"

class CanvasDraft {
 public:
  static constexpr int kVersion = 1;
  static constexpr const char* kFormat = "kelvoria canvas draft";
  // Far above what a canvas holds; a file past these limits is not ours.
  static constexpr size_t kMaxBytes = 1024 * 1024;
  static constexpr size_t kMaxItems = 1000;
  static constexpr size_t kMaxPathBytes = 1024;
  static constexpr size_t kMaxFaceNoBytes = 16;
  static constexpr int kMaxFaceCount = 100;
  // Coordinates, turns and scales beyond this are damage, not editing.
  static constexpr double kMaxMagnitude = 1e6;
  static constexpr int kMaxZOrder = 7;
  static constexpr int kMaxCategory = 8;

  // The two folders a picture may come from, each ending in "/".
  struct Roots {
    std::string storage;
    std::string assets;
  };

  // One item as read: its state (no texture, program or player) and what the caller must load.
  struct Item {
    CanvasItemState state;  // path absolute; empty when the picture was not kept
    bool brightnessShader = false;
  };
  struct Content {
    int faceCount = 1;
    std::string faceNo = "1";
    bool photoFace = false;   // the editor's note that a photo face is shown
    std::vector<Item> items;  // lowest layer first; partners index this list
  };

  // The text of `state`. A picture below neither root is not kept: a face then stands with an
  // empty picture (read back as a face whose photo is gone), any other item is left out.
  static std::string write(const CanvasState& state, const Roots& roots);
  // False with the reason in `error` when the text is refused; `out` is then unspecified.
  static bool read(const std::string& text, const Roots& roots, Content& out, std::string& error);

  // The face layer and its double tap: what the draft keeps as a face.
  static bool isFace(const CanvasItemState& item);
};

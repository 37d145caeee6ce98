// CanvasState: the editor canvas as a small value, for undo and redo. One CanvasItemState per
// item holds what rebuilds it exactly: its picture (the texture itself, shared with the item it
// was taken from, so a restore loads nothing again; an animated item's player likewise), place,
// turn, scales, layer, category, partner, face number, brightness and flags. Selection and
// touch progress are not part of it.
#pragma once

#include <string>
#include <vector>

#include "core/canvas/GIFSprite.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Texture2D.h"

struct CanvasItemState {
  int id = -1;
  std::string path;
  kv::RefPtr<kv::Texture2D> texture;  // shared, never copied
  kv::Vec2 anchor;
  kv::Vec2 position;
  float rotation = 0;            // the sprite's own (a follower's is its leader's)
  float scaleX = 1, scaleY = 1;  // the sprite's own, mirror included
  float itemScale = 1;           // the two-finger scale (magnitude)
  float itemRotation = 0;        // the two-finger turn
  int reverse = 1;               // mirror sign
  int zOrder = 0;
  int category = -1;  // as placed; -1 for items placed without one
  int partner = -1;   // index of the follower in CanvasState::items, -1 for none
  std::string faceNo;
  float brightness = 0;
  bool touchEnable = true;
  bool onlyMove = false;
  bool doubleTap = false;  // opens the face chooser on a double tap
  // The brightness program of a face; shared like the texture. Null: no brightness shader.
  kv::RefPtr<kv::GLProgram> program;
  // The player of an animated item; it goes on playing in the item made again from this state,
  // which shows the player's frame of that moment. Such an item is compared by its player:
  // `texture` is only the frame shown at the capture. Null for a still picture.
  kv::RefPtr<GIFSprite> gifPlayer;

  bool operator==(const CanvasItemState& o) const;
};

struct CanvasState {
  std::vector<CanvasItemState> items;  // lowest layer first, as the canvas keeps them
  int faceCount = 1;                   // faces the body layout was built for
  std::string faceNo = "1";            // face number of the next face placed
  // The editor's own note on the faces, which it fills in when it records the step and applies
  // when it restores it: its face chooser offers to edit a photo face. It is no edit of the
  // picture, so two states that differ only in it are equal.
  bool photoFace = false;

  bool operator==(const CanvasState& o) const {
    return items == o.items && faceCount == o.faceCount && faceNo == o.faceNo;
  }
};

// CanvasDraftKeeper: keeps the editor's canvas as a draft file (CanvasDraft, docs/draft.md) so
// that the picture in progress is there again after the app was closed or killed. A recorded
// edit, undo or redo writes the draft kWriteDelay seconds later (edits in between go into the
// same write); the background and the exit write it at once. The writing runs on a thread of its
// own (CanvasDraftWriter). At the editor's start a draft is read back, its pictures loaded and
// the canvas restored through the undo restore, with a short note on screen.
#pragma once

#include <string>
#include <vector>

#include "core/canvas/CanvasDraft.h"
#include "core/canvas/CanvasDraftWriter.h"
#include "engine/base/Ref.h"

class EditScene;
class ZuSprite;

class CanvasDraftKeeper {
 public:
  static constexpr float kWriteDelay = 1.0f;  // seconds from an edit to its write
  static constexpr float kNoteSeconds = 3.0f;
  static constexpr const char* kWriteTimer = "writeCanvasDraft";
  static constexpr const char* kNoteTimer = "hideCanvasDraftNote";
  static constexpr const char* kFileName = "canvas_draft.json";
  // The note's tag among the editor's children.
  static constexpr int kNoteTag = 1027;

  explicit CanvasDraftKeeper(EditScene& editor) : m_editor(editor) {}

  // Root + "kelvoria/" + kFileName.
  static std::string filePath();
  // The storage root and the asset folder, the two places a kept picture may come from.
  static CanvasDraft::Roots roots();

  // At the editor's start, once the start canvas is the first undo step: the draft, if there is
  // a usable one, becomes the canvas and the step after it.
  void restoreAtStart();
  // The canvas took a new state (an edit recorded, an undo, a redo).
  void canvasChanged();
  // Hands the canvas over for writing now (the exit); returns at once.
  void writeNow();
  // Writes now and returns once the draft is on the disk (the background).
  void keepNow();
  bool isWriting() const { return m_writer.isBusy(); }

 private:
  bool readDraft(CanvasDraft::Content& content) const;
  // The draft's items with their pictures loaded; the sprites that loaded them are kept in
  // `loaded` until the canvas took the state.
  bool loadPictures(const CanvasDraft::Content& content, CanvasState& state,
                    std::vector<kv::RefPtr<ZuSprite>>& loaded) const;
  void showRestoredNote();

  EditScene& m_editor;
  bool m_dirty = false;  // the canvas changed since it was last handed to the writer
  CanvasDraftWriter m_writer;
};

// The editor's side of the canvas draft: what the keeper asks of the editor at the start, and
// what the app's background and exit ask of the keeper.
#include "core/screens/editor/EditScene.h"

void EditScene::restoreDraftCanvas(const CanvasState& state) {
  restoreCanvas(state);
  recordCanvasEdit();
}

void EditScene::keepCanvasDraft() {
  m_draft_keeper.keepNow();
}

bool EditScene::isWritingDraft() const {
  return m_draft_keeper.isWriting();
}

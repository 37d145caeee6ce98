// The editor's undo and redo of the canvas: the two top-bar buttons, the keyboard shortcuts,
// and the steps recorded when an edit finishes (a gesture ends, a tool button or the slider is
// let go, a sticker is placed, a face replaced). Restoring a step never talks to the host.
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/EditScene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

void EditScene::setUpCanvasHistory() {
  m_btn_undo = widget<kv::Button>("btn_undo");
  m_btn_redo = widget<kv::Button>("btn_redo");
  bindButton(m_btn_undo, &EditScene::onClickUndo);
  bindButton(m_btn_redo, &EditScene::onClickRedo);
  // One step per slider drag: the brightness counts once the finger lets go.
  if (kv::Slider* slider = m_tool_panels.getBrightnessSlider()) {
    slider->addTouchEventListener([this](kv::Widget*, kv::TouchEventType type) {
      if (type == kv::TouchEventType::Ended || type == kv::TouchEventType::Cancelled)
        recordCanvasEdit();
    });
  }
  if (m_render_manager) m_canvas_history.reset(captureCanvas());
  updateUndoButtons();
}

void EditScene::recordCanvasEdit() {
  if (!m_render_manager) return;
  if (!m_canvas_history.record(captureCanvas())) return;
  updateUndoButtons();
  m_draft_keeper.canvasChanged();
}

CanvasState EditScene::captureCanvas() const {
  CanvasState state = m_render_manager->captureState();
  state.photoFace = m_face_chooser.isPhotoFace();
  return state;
}

void EditScene::canvasGestureEnded() {
  recordCanvasEdit();
}

void EditScene::undoCanvas() {
  // An edit still unrecorded (a shortcut during a drag) is the step undone first.
  recordCanvasEdit();
  if (const CanvasState* state = m_canvas_history.undo()) {
    restoreCanvas(*state);
    m_draft_keeper.canvasChanged();
  }
}

void EditScene::redoCanvas() {
  if (const CanvasState* state = m_canvas_history.redo()) {
    restoreCanvas(*state);
    m_draft_keeper.canvasChanged();
  }
}

void EditScene::restoreCanvas(const CanvasState& state) {
  if (m_render_manager) m_render_manager->restoreState(state);
  // The chooser offers to edit a photo face only when the restored canvas is one it was offered
  // for: undoing a camera face must not leave "btn_modify" for a photo no longer shown.
  m_face_chooser.setPhotoFace(state.photoFace);
  // Nothing is selected on a restored canvas, so no tool panel has an item to work on.
  ZuRenderManager::SEL_ITEM = -1;
  m_tool_panels.showItemPanel(false);
  m_tool_panels.showFacePanel(false);
  updateBrightnessSlider();
  updateUndoButtons();
}

// Dimmed buttons take no touch: a disabled widget is out of the hit test.
void EditScene::updateUndoButtons() {
  if (m_btn_undo) m_btn_undo->setEnabled(m_canvas_history.canUndo());
  if (m_btn_redo) m_btn_redo->setEnabled(m_canvas_history.canRedo());
}

void EditScene::onClickUndo(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) undoCanvas();
}

void EditScene::onClickRedo(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) redoCanvas();
}

bool EditScene::onKeyDown(const kv::KeyEvent& key) {
  if (!key.ctrl) return false;
  // Under a popup the buttons cannot be reached; neither can their keys.
  if (getChildByTag(kPopUpTag) || m_face_chooser.getPopUp()) return false;
  if (key.key == 'z' && !key.shift) {
    undoCanvas();
    return true;
  }
  if (key.key == 'y' || (key.key == 'z' && key.shift)) {
    redoCanvas();
    return true;
  }
  return false;
}

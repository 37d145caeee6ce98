/*
 * Looks up the widgets of two tool panels, routes their touches and slider moves to the owner, and
 * switches the panels as the selection changes. The other methods work through the raw pointers
 * that build stores, so build has to run first. Each of them skips a null pointer, so a widget the
 * layout lacks, or a call after forget, changes nothing on screen.
 */
#include "core/screens/editor/ToolPanels.h"

#include "core/screens/editor/EditorLayout.h"
#include "core/state/AppLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

namespace {

void showPanel(kv::Widget* panel, bool shown) {
  if (!panel) return;
  panel->setEnabled(shown);
  panel->setVisible(shown);
}

}  // namespace

void ToolPanels::build(const EditorLayout& layout, Owner& owner) {
  m_item_panel = layout.widget<kv::Widget>("panel_item_editor");
  m_face_panel = layout.widget<kv::Widget>("panel_face_editor");
  m_slider_brightness = layout.widget<kv::Slider>("slider_brightness");
  if (m_slider_brightness) {
    // Set before the listener is attached, so the start value cannot reach the owner's
    // sliderEvent.
    m_slider_brightness->setPercent(kBrightnessStart);
    m_slider_brightness->addEventListener([&owner](kv::Slider* sender, kv::SliderEventType type) {
      if (type == kv::SliderEventType::PercentChanged) owner.sliderEvent(sender);
    });
  }
  m_btn_edit_reverse = layout.widget<kv::Button>("btn_edit_reverse");
  m_btn_edit_copy = layout.widget<kv::Button>("btn_edit_copy");
  m_btn_edit_del = layout.widget<kv::Button>("btn_edit_del");
  m_btn_edit_close = layout.widget<kv::Button>("btn_edit_close");
  m_btn_face_close = layout.widget<kv::Button>("btn_face_close");
  m_btn_face_reverse = layout.widget<kv::Button>("btn_face_reverse");
  AppLayout::bindTouches(m_btn_edit_reverse, &owner, &Owner::onClickEditReverse);
  AppLayout::bindTouches(m_btn_edit_copy, &owner, &Owner::onClickEditCopy);
  AppLayout::bindTouches(m_btn_edit_del, &owner, &Owner::onClickEditDelete);
  AppLayout::bindTouches(m_btn_edit_close, &owner, &Owner::onClickEditClose);
  AppLayout::bindTouches(m_btn_face_close, &owner, &Owner::onClickFaceClose);
  AppLayout::bindTouches(m_btn_face_reverse, &owner, &Owner::onClickFaceReverse);
  if (m_btn_face_close) m_btn_face_close->setTouchAreaMargin(kFaceCloseTouchMargin);
}

// The shift is relative to the current position, so a second call moves the panels again: from y
// 100 with a surplus of 60, the first call gives 40, the next -20.
void ToolPanels::keepToBottom(int heightSurplus) {
  for (kv::Widget* panel : {m_item_panel, m_face_panel}) {
    if (!panel) continue;
    panel->setEnabled(false);
    panel->setPositionY(panel->getPositionY() - heightSurplus);
  }
}

// With nothing selected only the panel of the given layer is hidden; the other keeps its state.
void ToolPanels::showFor(bool faceLayer, bool selected) {
  kv::Widget* shown = faceLayer ? m_face_panel : m_item_panel;
  kv::Widget* other = faceLayer ? m_item_panel : m_face_panel;
  showPanel(shown, selected);
  if (selected) showPanel(other, false);
}

void ToolPanels::showItemPanel(bool shown) {
  showPanel(m_item_panel, shown);
}

void ToolPanels::showFacePanel(bool shown) {
  showPanel(m_face_panel, shown);
}

// Only visibility changes here, not the enabled state. The flags are read before hiding and
// written back once `capture` returns, so a panel shown or hidden inside `capture` goes back to
// its earlier visibility.
void ToolPanels::hiddenDuring(const std::function<void()>& capture) {
  const bool itemShown = m_item_panel && m_item_panel->isVisible();
  const bool faceShown = m_face_panel && m_face_panel->isVisible();
  if (m_item_panel) m_item_panel->setVisible(false);
  if (m_face_panel) m_face_panel->setVisible(false);
  capture();
  if (m_item_panel) m_item_panel->setVisible(itemShown);
  if (m_face_panel) m_face_panel->setVisible(faceShown);
}

void ToolPanels::showBrightness(int percent) {
  if (m_slider_brightness) m_slider_brightness->setPercent(percent);
}

void ToolPanels::enableBrightness(bool on) {
  if (m_slider_brightness) m_slider_brightness->setEnabled(on);
}

// Drops the pointers without touching the widgets.
void ToolPanels::forget() {
  m_item_panel = m_face_panel = nullptr;
  m_btn_edit_reverse = m_btn_edit_copy = m_btn_edit_del = m_btn_edit_close = nullptr;
  m_btn_face_close = m_btn_face_reverse = nullptr;
  m_slider_brightness = nullptr;
}

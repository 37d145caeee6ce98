// ToolPanels: the two tool panels over the bottom menu while an item is selected,
// "panel_item_editor" for stickers (mirror, copy, delete, close) and "panel_face_editor" for faces
// (mirror, the brightness slider, close); at most one is shown. Their buttons and the slider hand
// their touches to the owner's handlers (the editor's), which act on the canvas. The panels lie in
// the band a saved picture shows, so they step aside for the capture.
#pragma once

#include <functional>

#include "engine/ui/Widget.h"

namespace kv {
class Button;
class Slider;
}  // namespace kv

class EditorLayout;

class ToolPanels {
 public:
  static constexpr float kFaceCloseTouchMargin = 30;  // points around "btn_face_close"
  static constexpr int kBrightnessStart = 50;         // percent: no brightness offset

  // What the buttons' touches and the slider's moves reach.
  class Owner {
   public:
    virtual void onClickEditReverse(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickEditCopy(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickEditDelete(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickEditClose(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickFaceReverse(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickFaceClose(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void sliderEvent(kv::Slider* sender) = 0;

   protected:
    ~Owner() = default;
  };

  // Looks the panels, their buttons and the slider up and binds them to the owner's handlers;
  // the owner outlives them.
  void build(const EditorLayout& layout, Owner& owner);
  // Off at start, and kept on the bottom edge like the bottom menu.
  void keepToBottom(int heightSurplus);
  // The panel for the selected item's layer, the other one hidden; nothing selected hides it.
  void showFor(bool faceLayer, bool selected);
  void showItemPanel(bool shown);
  void showFacePanel(bool shown);
  // Runs `capture` with both panels hidden and shows them again as they were, in the same frame.
  void hiddenDuring(const std::function<void()>& capture);
  // The slider at the brightness of the selected face.
  void showBrightness(int percent);
  // Off: the slider is dimmed and takes no touch (the panel under it takes it instead).
  void enableBrightness(bool on);
  kv::Slider* getBrightnessSlider() const { return m_slider_brightness; }
  // The widgets are gone (the exit sequence removed them).
  void forget();

 private:
  kv::Widget* m_item_panel = nullptr;
  kv::Button* m_btn_edit_reverse = nullptr;
  kv::Button* m_btn_edit_copy = nullptr;
  kv::Button* m_btn_edit_del = nullptr;
  kv::Button* m_btn_edit_close = nullptr;
  kv::Widget* m_face_panel = nullptr;
  kv::Button* m_btn_face_close = nullptr;
  kv::Button* m_btn_face_reverse = nullptr;
  kv::Slider* m_slider_brightness = nullptr;
};

// AppLayout: what every screen of the app (editor, popups, shop, options) shares when it builds
// itself: the layout file read through kv::ScreenLayout with its "lbl_" labels filled from the
// current string table, buttons that act on touch end, and the vertical surplus of the screen.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/ScreenLayout.h"

class AppLayout {
 public:
  // The height the layout files are made for, the design screen's height.
  static constexpr int kLayoutHeight = 1136;
  // The editor's widgets take touches at priority 0. A popup laid over them must be asked
  // first (lower is first; equal priorities go in order of registration, which would let the
  // editor's buttons answer through the popup).
  static constexpr int kScreenTouchPriority = 0;
  static constexpr int kPopUpTouchPriority = -2;

  // Reads `file` into a new widget layer added to `owner` (anchor (0, 1), position (0, 0)), its
  // labels in the current language; `leaveChildrenOut` as in kv::LayoutReader::widgetFromFile.
  static kv::ScreenLayout load(kv::Node* owner, const std::string& file,
                               int touchPriority = kScreenTouchPriority,
                               const kv::LayoutReader::ChildFilter& leaveChildrenOut = {});
  // A button of the app acts when the touch ends on it.
  static constexpr bool isEnded(kv::TouchEventType type) {
    return type == kv::TouchEventType::Ended;
  }
  // The button `name` below `root` runs `action` when a touch ends on it; a missing button is
  // logged and left out. Returns the button or null.
  static kv::Widget* onEnded(kv::Widget* root, const std::string& name,
                             std::function<void()> action);
  // The button (if any) takes touches and hands every touch event (began, moved, ended,
  // cancelled) to the member `handler` of `screen`, which outlives its widgets.
  template <class Screen>
  static void bindTouches(kv::Widget* button, Screen* screen,
                          void (Screen::*handler)(kv::Widget*, kv::TouchEventType)) {
    if (!button) return;
    button->setTouchEnabled(true);
    button->addTouchEventListener([screen, handler](kv::Widget* sender, kv::TouchEventType type) {
      (screen->*handler)(sender, type);
    });
  }
  // Moves the bottom edge of `panel` down by `surplus` points (up when negative) and keeps its
  // top edge and its children where they are on the screen: a panel laid out to end on the
  // bottom menu of a 1136-point screen ends on it on every height.
  static void reachDown(kv::Widget* panel, int surplus);
  // Grows `panel` upward by `points`, its children staying where they are.
  static void reachUp(kv::Widget* panel, float points);
  // What truncating H leaves of the visible height above the layout (0 up to 1 point): on a
  // 1080 x 1920 frame the screen is 1137.8 points high, H is 1, so 0.8 points remain.
  static float heightRemainder();
  // H: the visible height in design points less 1136, truncated; negative on short screens.
  static int heightSurplus();
};

// A toast of the simulated host: a short text in a dark box low on the screen for a couple of
// seconds, as a phone shows one. It sits in the director's notification slot, so it is drawn
// over whichever screen runs, survives a screen change, takes no touches, and shows in headless
// screenshots as in the window. A new toast replaces the one still shown.
#pragma once

#include <string>

namespace kvdesk {

class HostToast {
 public:
  static constexpr float kSeconds = 2.0f;
  static constexpr const char* kNodeName = "host_toast";

  // False when the text is empty or there is no director to show it.
  static bool show(const std::string& text, float seconds = kSeconds);
  // The toast on screen now, "" when none.
  static std::string shown();
};

}  // namespace kvdesk

// What the simulated host shows when the app hands a phone user over to the host (a gallery, a
// web page, a store page, the app closing): a short dark note at the top of the running scene,
// drawn as part of the scene so that headless screenshots show it as the window does.
#pragma once

#include <string>

namespace kvdesk {

class HostNotice {
 public:
  static constexpr float kSeconds = 2.0f;
  static constexpr const char* kNodeName = "host_notice";

  // The note for a native_order command ("Opening http://...", "Gallery for U123"); empty for a
  // command a phone user would not see.
  static std::string textFor(const std::string& command);

  // Puts `text` over the running scene for `seconds`, in place of a note still shown. False when
  // no scene runs.
  static bool show(const std::string& text, float seconds = kSeconds);
};

}  // namespace kvdesk

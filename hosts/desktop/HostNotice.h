// What the simulated host shows when the app hands a phone user over to the host (a gallery, a
// web page, a store page, the app closing): a short dark note at the top of the running scene,
// drawn as part of the scene so that headless screenshots show it as the window does.
#pragma once

#include <string>

#include "engine/base/Ref.h"

namespace kv {
class Layout;
}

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

  // The host's dark box around white centred `text` of `fontSize` points: as wide as the text
  // and `padding` on each side, the text wrapped to stay within `maxWidth`; anchored at its
  // middle top. The notes and the toasts share it.
  static kv::RefPtr<kv::Layout> box(const std::string& text, float fontSize, float padding,
                                    float maxWidth, bool fullWidth);
};

}  // namespace kvdesk

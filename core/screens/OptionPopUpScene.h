// The options screen's shared state. The screen itself comes later; for now it only owns the
// floating-button flag that the editor reads at start and sends to the host on exit.
#pragma once

class OptionPopUpScene {
 public:
  // True when the user switched the host's floating button off (setting "floating").
  static inline bool m_is_no_floating = false;
};

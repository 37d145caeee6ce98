// KeyEvent: a key pressed on a keyboard (the desktop window, or a phone's hardware keyboard),
// with the modifiers held. Only letter keys are reported: `key` is the lower-case letter.
// The back key has its own path (Director::handleBackKey).
#pragma once

namespace kv {

struct KeyEvent {
  char key = 0;  // 'a'..'z'
  bool ctrl = false;
  bool shift = false;
};

}  // namespace kv

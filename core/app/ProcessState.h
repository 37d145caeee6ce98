// The app's process-wide state in one place: the global values, the screens' static instance
// pointers, the flags and counters the screens keep between each other and the download's
// listeners. A process starts
// with all of it at its load-time values; reset() puts it back there, so that the app can be
// started again in the same process (the desktop app object does it when it boots and when it
// has torn everything down). Call it only while no screen exists.
#pragma once

class ProcessState {
 public:
  ProcessState() = delete;
  static void reset();
};

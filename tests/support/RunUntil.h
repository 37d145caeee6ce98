// Running the app until a condition holds, the same on a fast and a slow machine. While a server
// request or a package download is under way no frame runs: the main thread only takes what the
// workers post (answers, progress), so virtual time (animations, timers) stands still however long
// the answer takes in real time, and the frames a test runs do not depend on the machine's speed.
// Frames run only when nothing outside is pending. The wall-clock limit only keeps a broken run
// from hanging; it is a native measure, stretched under an emulator (support/Emulation.h).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "core/store/ZuHttp.h"
#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "support/Emulation.h"

namespace kvtest {

// Only a run that hangs gets this far: frames are drawn in full and a loaded machine may take
// long over hundreds of them, which must never count as a failure.
constexpr std::chrono::seconds kHangLimit{180};

inline bool outsideWorkPending() {
  return kv::HttpClient::getInstance()->hasPendingWork() || ZuHttp::getInstance()->isDownloading();
}

inline bool runUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds limit = kHangLimit) {
  kv::Director* director = kv::Director::getInstance();
  const auto deadline = std::chrono::steady_clock::now() + realTimeLimit(limit);
  // Whether a frame has run since the last answers were taken: what they started (a new scene,
  // a toast) is on screen only after one.
  bool framed = true;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (outsideWorkPending()) {
      director->getTaskQueue().drain();
      framed = false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      if (director->isEnded()) return done();
      director->mainLoop();
      framed = true;
    }
  }
  if (!framed && !director->isEnded()) director->mainLoop();
  return true;
}

}  // namespace kvtest

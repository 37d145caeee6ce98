/*
 * Supplies frame deltas and wall time from the system clocks or from a counter stepped by hand.
 * Frame time and wall time are kept apart, so changing the wall time never disturbs the deltas.
 */
#include "engine/base/Clock.h"

#include <chrono>

namespace kv {

std::tm Clock::localTime() const {
  std::time_t t = static_cast<std::time_t>(wallMillis() / 1000);
  std::tm out{};
  // The reentrant form fills our own buffer instead of a shared static one.
  localtime_r(&t, &out);
  return out;
}

static double steadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

RealClock::RealClock() : m_last(steadySeconds()) {}

double RealClock::now() const {
  return steadySeconds();
}

double RealClock::tick() {
  double t = steadySeconds();
  double dt = t - m_last;
  // Stores the uncapped time, so a stall's excess is dropped rather than spread over later frames.
  m_last = t;
  // A stall (debugger, suspended window) must not make timers jump by minutes.
  return dt > 0.25 ? 0.25 : dt;
}

int64_t RealClock::wallMillis() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

VirtualClock::VirtualClock(int64_t wallMillisAtStart) : m_wallBase(wallMillisAtStart) {}

double VirtualClock::tick() {
  m_now += kFrameStep;
  return kFrameStep;
}

int64_t VirtualClock::wallMillis() const {
  // Half a second after the base was set, this gives the base plus 500.
  return m_wallBase + static_cast<int64_t>((m_now - m_wallBaseAt) * 1000.0);
}

void VirtualClock::setWallMillis(int64_t ms) {
  m_wallBase = ms;
  m_wallBaseAt = m_now;
}

}  // namespace kv

// The one clock service: every reading of time goes through it (frame delta, timers, debounce,
// request tags, file names). RealClock follows the system; VirtualClock advances a fixed step per
// frame so headless runs and tests are exact and never wait.
#pragma once

#include <cstdint>
#include <ctime>

namespace kv {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic seconds since the clock started.
  virtual double now() const = 0;
  // Called once per frame by the director; returns the frame's delta in seconds.
  virtual double tick() = 0;
  // Wall clock.
  virtual int64_t wallMillis() const = 0;
  int64_t wallSeconds() const { return wallMillis() / 1000; }
  // Local calendar time of wallMillis().
  std::tm localTime() const;
};

class RealClock : public Clock {
 public:
  RealClock();
  double now() const override;
  double tick() override;
  int64_t wallMillis() const override;

 private:
  double m_last;
};

class VirtualClock : public Clock {
 public:
  static constexpr double kFrameStep = 1.0 / 60.0;
  explicit VirtualClock(int64_t wallMillisAtStart = 1767225600000);  // 2026-01-01 00:00 UTC
  double now() const override { return m_now; }
  double tick() override;
  int64_t wallMillis() const override;
  // Moves time forward without a frame (tests).
  void advance(double seconds) { m_now += seconds; }
  void setWallMillis(int64_t ms);

 private:
  double m_now = 0;
  int64_t m_wallBase;
  double m_wallBaseAt = 0;
};

}  // namespace kv

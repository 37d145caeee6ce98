// One keyframed property of an animation element: keys sorted by time, each with the easing of
// the segment that leads into it. Before the first key the first value holds, after the last
// key the last value holds; an empty track has no value of its own.
#pragma once

#include <vector>

#include "engine/anim/AnimationEasing.h"

namespace kv {

class AnimationTrack {
 public:
  struct Key {
    double time;
    float value;
    AnimationEasing::Kind easing;  // of the segment from the previous key to this one
  };

  // Keys must come in non-decreasing time; returns false (key not added) otherwise.
  bool addKey(double time, float value, AnimationEasing::Kind easing);
  bool empty() const { return m_keys.empty(); }
  size_t size() const { return m_keys.size(); }
  // The value at `time`; `fallback` when the track is empty.
  float valueAt(double time, float fallback) const;

 private:
  std::vector<Key> m_keys;
};

}  // namespace kv

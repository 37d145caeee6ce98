/*
 * Keeps keys in time order as they are added, so that sampling can binary-search for the segment
 * around a time.
 */
#include "engine/anim/AnimationTrack.h"

#include <algorithm>

namespace kv {

bool AnimationTrack::addKey(double time, float value, AnimationEasing::Kind easing) {
  // Equal times are accepted: two keys at one time make a jump.
  if (!m_keys.empty() && time < m_keys.back().time) return false;
  m_keys.push_back({time, value, easing});
  return true;
}

float AnimationTrack::valueAt(double time, float fallback) const {
  if (m_keys.empty()) return fallback;
  if (time <= m_keys.front().time) return m_keys.front().value;
  // Together with the check above, this guarantees a key on both sides of `time`, so `next` and
  // `next - 1` are valid.
  if (time >= m_keys.back().time) return m_keys.back().value;
  // First key strictly after `time`: the segment runs from the key before it.
  auto next = std::upper_bound(m_keys.begin(), m_keys.end(), time,
                               [](double t, const Key& k) { return t < k.time; });
  const Key& b = *next;
  const Key& a = *(next - 1);
  const double span = b.time - a.time;
  if (span <= 0) return b.value;
  const float f = AnimationEasing::apply(b.easing, float((time - a.time) / span));
  return a.value + (b.value - a.value) * f;
}

}  // namespace kv

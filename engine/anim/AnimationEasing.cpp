/*
 * Maps curve names to kinds, and a kind plus a segment's progress to the fraction of the value
 * change. AnimationTrack::valueAt calls apply for times between two keys. Nothing here holds
 * state.
 */
#include "engine/anim/AnimationEasing.h"

#include <cmath>
#include <utility>

namespace kv {

namespace {

constexpr float kPi = 3.14159265358979f;
// Overshoot of back_out: about 10 % past the target, the usual "pop".
constexpr float kBackOvershoot = 1.70158f;
// Period of elastic_out in units of the segment.
constexpr float kElasticPeriod = 0.3f;

// Four parabolas joined at height 1. Since n equals d * d, the first reaches 1 at t = 1 / d, where
// the second also starts: 0.25 + 0.75.
float bounceOut(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

std::optional<AnimationEasing::Kind> AnimationEasing::fromName(const std::string& name) {
  static const std::pair<const char*, Kind> kNames[] = {
      {"linear", Kind::Linear},          {"step", Kind::Step},
      {"quad_in", Kind::QuadIn},         {"quad_out", Kind::QuadOut},
      {"quad_in_out", Kind::QuadInOut},  {"cubic_out", Kind::CubicOut},
      {"sine_in_out", Kind::SineInOut},  {"back_out", Kind::BackOut},
      {"elastic_out", Kind::ElasticOut}, {"bounce_out", Kind::BounceOut},
  };
  for (const auto& [n, kind] : kNames) {
    if (name == n) return kind;
  }
  return std::nullopt;
}

float AnimationEasing::apply(Kind kind, float t) {
  if (!(t > 0)) return 0;  // also catches NaN
  // Pins the end exactly: the elastic formula only comes close to 1, and Step would otherwise
  // never leave 0.
  if (t >= 1) return 1;
  switch (kind) {
    case Kind::Linear:
      return t;
    case Kind::Step:
      return 0;
    case Kind::QuadIn:
      return t * t;
    case Kind::QuadOut:
      return t * (2 - t);
    case Kind::QuadInOut:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Kind::CubicOut: {
      const float u = 1 - t;
      return 1 - u * u * u;
    }
    case Kind::SineInOut:
      return 0.5f * (1 - std::cos(kPi * t));
    case Kind::BackOut: {
      const float u = t - 1;
      // At t = 0.5, u is -0.5 and the result about 1.088, already past the target.
      return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
    }
    case Kind::ElasticOut:
      // The quarter-period shift makes the sine -1 at t = 0, so the curve starts at 0.
      return std::pow(2.f, -10 * t) *
                 std::sin((t - kElasticPeriod / 4) * (2 * kPi) / kElasticPeriod) +
             1;
    case Kind::BounceOut:
      return bounceOut(t);
  }
  return t;
}

}  // namespace kv

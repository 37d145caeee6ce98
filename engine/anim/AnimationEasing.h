// Easing curves of the intro animation format: each maps the progress of one keyframe segment
// (0..1) to the fraction of the value change shown at that moment. Names are the format's
// ("linear", "quad_out", "back_out", ...); docs/intro-animation.md lists them.
#pragma once

#include <optional>
#include <string>

namespace kv {

class AnimationEasing {
 public:
  enum class Kind {
    Linear,
    Step,  // holds the previous value until the key is reached
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicOut,
    SineInOut,
    BackOut,
    ElasticOut,
    BounceOut,
  };

  // The curve of a format name; nullopt for a name the format does not know.
  static std::optional<Kind> fromName(const std::string& name);
  // `t` is clamped to 0..1; the result may leave 0..1 in between (back, elastic overshoot) but
  // is exactly 0 at t = 0 and 1 at t = 1.
  static float apply(Kind kind, float t);
};

}  // namespace kv

// The listeners an animation reports to: texture loading (each element picture as the animated
// object loads it), sequences (playback entering a named part of the timeline) and playback (the
// end of a play that does not loop). All have empty defaults; none is owned by the animation.
#pragma once

#include <string>

namespace kv {

class AnimatedObject;

class AnimationTextureLoadDelegate {
 public:
  virtual ~AnimationTextureLoadDelegate() = default;
  // `path` is the picture's asset path; `loaded` is false when it could not be read.
  virtual void onAnimationTextureLoad(const std::string& path, bool loaded) {
    (void)path;
    (void)loaded;
  }
};

class AnimationSequenceDelegate {
 public:
  virtual ~AnimationSequenceDelegate() = default;
  virtual void onAnimationSequenceStart(AnimatedObject* object, const std::string& sequence) {
    (void)object;
    (void)sequence;
  }
};

class AnimationPlaybackDelegate {
 public:
  virtual ~AnimationPlaybackDelegate() = default;
  // Once per play that does not loop, on the frame that reaches the end.
  virtual void onAnimationFinishedPlayDelegate(AnimatedObject* object) { (void)object; }
};

}  // namespace kv

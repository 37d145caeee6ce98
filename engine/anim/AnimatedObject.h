// AnimatedObject: a node that plays an AnimationAsset's timeline. Its content is the stage and its
// anchor the stage's top-left corner (stage y grows downwards), so an object placed at
// (0, stage height) fills the stage from the top of the screen. Time comes from the frame delta of
// the director's clock and is shown in whole frames of the file's frame rate. A play that does not
// loop reports its end once, on the frame that reaches the duration (an empty asset: on the first
// frame after start()), never inside start() itself.
#pragma once

#include <vector>

#include "engine/anim/AnimationAsset.h"
#include "engine/scene/Node.h"

namespace kv {

class Sprite;
class AnimationSequenceDelegate;
class AnimationPlaybackDelegate;

class AnimatedObject : public Node {
 public:
  static RefPtr<AnimatedObject> create(AnimationAsset* asset);

  // Looping is on until switched off.
  void setLooped(bool looped) { m_looped = looped; }
  bool isLooped() const { return m_looped; }
  // Plays from the first frame (again, when it had played before).
  void start();
  // Holds the current frame.
  void stop();
  bool isPlaying() const { return m_playing; }
  // Shows the frame at `seconds` (clamped to the duration) without playing.
  void seekTo(double seconds);
  double getTime() const { return m_time; }
  int getCurrentFrame() const;
  int getFrameCount() const;

  // Not owned; they must outlive the object or be reset to null.
  void setSequenceDelegate(AnimationSequenceDelegate* d) { m_sequenceDelegate = d; }
  void setPlaybackDelegate(AnimationPlaybackDelegate* d) { m_playbackDelegate = d; }

  AnimationAsset* getAsset() const { return m_asset.get(); }
  // The node showing an element, by the element's name (null if none).
  Node* getElementNode(const std::string& name) const;

  ~AnimatedObject() override;

 protected:
  AnimatedObject() = default;

 private:
  bool initWithAsset(AnimationAsset* asset);
  void update(float dt);
  // Poses every element for the frame that `seconds` falls in.
  void showTime(double seconds);
  void reportSequences(double from, double to);
  void finish();

  RefPtr<AnimationAsset> m_asset;
  std::vector<RefPtr<Node>> m_elementNodes;  // parallel to the asset's elements
  bool m_looped = true;
  bool m_playing = false;
  bool m_freshStart = false;  // the next frame is the first of a play
  double m_time = 0;          // playback time of the current frame
  double m_elapsed = 0;       // time since start (or the last loop), unquantised
  AnimationSequenceDelegate* m_sequenceDelegate = nullptr;
  AnimationPlaybackDelegate* m_playbackDelegate = nullptr;
};

}  // namespace kv

// AnimationAsset: a parsed intro animation file (our own JSON timeline, docs/intro-animation.md):
// frame rate, duration, stage size, named pictures beside the file, named sequences and elements
// with keyframed tracks. A missing or corrupt file logs one line and gives an empty asset whose
// objects end at once, so that nothing waiting for the end can hang.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/anim/AnimationTrack.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace kv {

class AnimatedObject;
class AnimationTextureLoadDelegate;

class AnimationAsset : public Ref {
 public:
  static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
  static constexpr size_t kMaxElements = 256;
  static constexpr size_t kMaxKeysPerTrack = 4096;
  static constexpr double kMaxDurationSeconds = 600;
  static constexpr double kMinFrameRate = 1, kMaxFrameRate = 240;

  // The animated properties, in the order of the tracks of an element.
  enum Property { X, Y, Scale, ScaleX, ScaleY, Rotation, Alpha, kPropertyCount };

  struct Element {
    std::string name;
    std::string image;  // asset path of the picture ("" for a text element)
    std::string text;   // UTF-8; drawn with a label when `image` is empty
    std::string font;
    float fontSize = 0;
    float textWidth = 0;  // wrap width in stage points; 0 = one line per "\n"
    Color3B color{255, 255, 255};
    int z = 0;
    Vec2 anchor{0.5f, 0.5f};
    std::array<AnimationTrack, kPropertyCount> tracks;
  };

  struct Sequence {
    std::string name;
    double start = 0, end = 0;
  };

  // Reads the file through the file utilities (asset name or absolute path). The texture-load
  // delegate (not owned, may be null) hears of every picture the asset's objects load.
  static RefPtr<AnimationAsset> create(const std::string& path,
                                       AnimationTextureLoadDelegate* textureDelegate = nullptr);
  // Parses a file's text; `path` names the file in log lines and locates its pictures.
  static RefPtr<AnimationAsset> createWithText(const std::string& text, const std::string& path,
                                               AnimationTextureLoadDelegate* textureDelegate);

  // A new animated object showing this timeline, at its first frame, not playing.
  RefPtr<AnimatedObject> createObject();

  bool isValid() const { return m_valid; }
  const std::string& getPath() const { return m_path; }
  double getFrameRate() const { return m_frameRate; }
  double getDuration() const { return m_duration; }
  Size getStageSize() const { return m_stage; }
  const std::vector<Element>& getElements() const { return m_elements; }
  const std::vector<Sequence>& getSequences() const { return m_sequences; }
  AnimationTextureLoadDelegate* getTextureLoadDelegate() const { return m_textureDelegate; }

  // Property names as written in the file ("x", "scale_x", ...).
  static const char* propertyName(Property p);
  static float propertyDefault(Property p);

 private:
  AnimationAsset() = default;
  bool parse(const std::string& text, std::string& error);

  bool m_valid = false;
  std::string m_path;
  double m_frameRate = 60;
  double m_duration = 0;
  Size m_stage;
  std::vector<Element> m_elements;
  std::vector<Sequence> m_sequences;
  AnimationTextureLoadDelegate* m_textureDelegate = nullptr;
};

}  // namespace kv

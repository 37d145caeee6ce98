// The animated object through the director on a headless frame: pictures and texts are posed
// frame by frame from their tracks, a play that does not loop reports its end exactly once when
// the virtual clock reaches the duration, and a missing or corrupt file still reports its end
// (on the first frame) so that whoever waits for it never hangs.
#include <gtest/gtest.h>

#include "engine/anim/AnimatedObject.h"
#include "engine/anim/AnimationAsset.h"
#include "engine/anim/AnimationDelegates.h"
#include "engine/base/Log.h"
#include "tests/anim/AnimTestSupport.h"

namespace kv {
namespace {

using animtest::pixelAt;

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kBlack{0, 0, 0, 255};

// Takes all three delegate roles and stores what it hears, so a test can check counts and order.
// endFrame keeps the frame of the latest end only.
struct Recorder : AnimationPlaybackDelegate,
                  AnimationSequenceDelegate,
                  AnimationTextureLoadDelegate {
  int ends = 0;
  unsigned long endFrame = 0;
  std::vector<std::string> sequences;
  std::vector<std::pair<std::string, bool>> textures;
  void onAnimationFinishedPlayDelegate(AnimatedObject*) override {
    ++ends;
    endFrame = Director::getInstance()->getFrameCount();
  }
  void onAnimationSequenceStart(AnimatedObject*, const std::string& name) override {
    sequences.push_back(name);
  }
  void onAnimationTextureLoad(const std::string& path, bool loaded) override {
    textures.emplace_back(path, loaded);
  }
};

class AnimatedObjectTest : public animtest::AnimTest {
 protected:
  // A 40 x 40 red square gliding from stage (100, 100) to (500, 100) in 1 s, fading in over
  // the first half; stage y 100 is world y 1036 with the object at (0, 1136).
  std::string writeGlide(const std::string& extraElements = "") {
    // Only red.png is written. The "gone" image names a file that does not exist, so each glide
    // also exercises a missing picture.
    animtest::writeSolidPng(dir.file("red.png"), 40, 40, kRed);
    const std::string path = dir.file("glide.gaf");
    // The extra elements are spliced in before the closing brackets, so a non-empty argument must
    // start with a comma.
    animtest::writeText(path, R"({
      "format": "kelvoria-animation", "version": 1, "frame_rate": 60, "duration": 1.0,
      "stage": [640, 1136], "images": {"red": "red.png", "gone": "missing.png"},
      "sequences": [{"name": "first", "start": 0, "end": 0.5},
                    {"name": "second", "start": 0.5, "end": 1}],
      "elements": [
        {"name": "square", "image": "red", "z": 2,
         "tracks": {"x": [[0, 100], [1, 500]], "y": [[0, 100]],
                    "alpha": [[0, 0], [0.5, 1]]}},
        {"name": "ghost", "image": "gone"})" +
                                  extraElements + "]}");
    return path;
  }
  RefPtr<AnimatedObject> place(const std::string& path, Recorder* recorder, bool looped) {
    // The recorder is given to the asset at creation because picture loading is reported from
    // there; the two other delegates are set on the object.
    auto asset = AnimationAsset::create(path, recorder);
    auto object = asset->createObject();
    object->setPosition(0, 1136);
    scene->addChild(object, 100);
    // Started before looping and the delegates are set, so an end reported from inside start()
    // would be missed. The tests rely on the end coming from a later frame.
    object->start();
    object->setLooped(looped);
    object->setSequenceDelegate(recorder);
    object->setPlaybackDelegate(recorder);
    return object;
  }
  animtest::TempDir dir;
};

TEST_F(AnimatedObjectTest, MidAnimationFramePixels) {
  Recorder recorder;
  // Silences the expected message about the missing picture, and only while the asset loads.
  setLogToStderr(false);
  auto object = place(writeGlide(), &recorder, false);
  setLogToStderr(true);
  // The x track runs 400 points in one second, so half a second adds 200 to the starting 100.
  frames(30);  // 0.5 s: the square is at stage x 300, fully opaque
  EXPECT_EQ(object->getCurrentFrame(), 30);
  Image image = frame();
  EXPECT_RGB_NEAR(pixelAt(image, 300, 1036), kRed, 2);
  EXPECT_RGB_NEAR(pixelAt(image, 100, 1036), kBlack, 2) << "it left its start";
  // The square reaches 20 points either side of its centre, so world y 980 lies well below its
  // lower edge at 1016.
  EXPECT_RGB_NEAR(pixelAt(image, 300, 980), kBlack, 2) << "40 points high around y 1036";

  frames(15);  // 0.75 s: stage x 400
  image = frame();
  EXPECT_RGB_NEAR(pixelAt(image, 400, 1036), kRed, 2);
  // At stage x 400 the square spans 380 to 420, so 330 must be black.
  EXPECT_RGB_NEAR(pixelAt(image, 330, 1036), kBlack, 2);
}

TEST_F(AnimatedObjectTest, AlphaTrackFades) {
  Recorder recorder;
  auto object = place(writeGlide(), &recorder, false);
  // Alpha climbs from 0 to 1 in 0.5 s, so at 0.25 s it is one half: red 255 over black gives about
  // 128. The tolerance of 6 allows for rounding in the blend.
  frames(15);  // 0.25 s: half faded in, at stage x 200
  const Color4B c = pixelAt(frame(), 200, 1036);
  EXPECT_NEAR(c.r, 128, 6);
  EXPECT_EQ(c.g, 0);
}

TEST_F(AnimatedObjectTest, MissingPictureLeavesItsElementEmptyAndTellsTheDelegate) {
  Recorder recorder;
  LogCapture capture;
  auto object = place(writeGlide(), &recorder, false);
  // One report per picture, the good one first. The failed one must not stop the asset, so the
  // ghost element still gets a node.
  ASSERT_EQ(recorder.textures.size(), 2u);
  EXPECT_TRUE(recorder.textures[0].second);
  EXPECT_FALSE(recorder.textures[1].second);
  EXPECT_NE(object->getElementNode("ghost"), nullptr);
  EXPECT_TRUE(capture.contains("missing.png"));
}

TEST_F(AnimatedObjectTest, EndReportedOnceAfterTheDuration) {
  Recorder recorder;
  auto object = place(writeGlide(), &recorder, false);
  // Taken after start() but before any frame has run, as the base for the frame count below.
  const unsigned long startFrame = director->getFrameCount();
  frames(59);
  EXPECT_EQ(recorder.ends, 0) << "not before one second";
  EXPECT_TRUE(object->isPlaying());
  frames(1);
  EXPECT_EQ(recorder.ends, 1) << "on the 60th frame of 1/60 s";
  // The count read inside the delegate during the 60th frame is still 59 above the start, as that
  // frame is not yet counted.
  EXPECT_EQ(recorder.endFrame, startFrame + 59);
  EXPECT_FALSE(object->isPlaying());
  // Two more seconds, long enough for a second end to show up if the play restarted or reported
  // again.
  frames(120);
  EXPECT_EQ(recorder.ends, 1) << "only once";
  // The last frame stays on screen.
  EXPECT_RGB_NEAR(pixelAt(frame(), 500, 1036), kRed, 2);
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), recorder.sequences);
}

TEST_F(AnimatedObjectTest, LoopedPlayNeverEndsAndRestartsItsSequences) {
  Recorder recorder;
  auto object = place(writeGlide(), &recorder, true);
  // 150 frames are 2.5 s: two whole loops and half of a third. The third has just reached 0.5 s,
  // so "second" has started three times and the current frame is 30, not 150.
  frames(150);
  EXPECT_EQ(recorder.ends, 0);
  EXPECT_TRUE(object->isPlaying());
  EXPECT_EQ((std::vector<std::string>{"first", "second", "first", "second", "first", "second"}),
            recorder.sequences);
  EXPECT_EQ(object->getCurrentFrame(), 30);
}

TEST_F(AnimatedObjectTest, StartAgainPlaysAgain) {
  Recorder recorder;
  auto object = place(writeGlide(), &recorder, false);
  // Ten frames past the end, so start() is called on a play that has already finished.
  frames(70);
  ASSERT_EQ(recorder.ends, 1);
  object->start();
  // Rewinds at once, without waiting for a frame; the next end then needs the full 60 frames
  // again.
  EXPECT_EQ(object->getCurrentFrame(), 0);
  frames(60);
  EXPECT_EQ(recorder.ends, 2);
}

TEST_F(AnimatedObjectTest, AnObjectOutsideTheRunningSceneWaits) {
  Recorder recorder;
  auto asset = AnimationAsset::create(writeGlide(), nullptr);
  auto object = asset->createObject();
  object->setLooped(false);
  object->setPlaybackDelegate(&recorder);
  object->start();
  // Twice the duration passes while the object has no parent. Its time must not run, or the end
  // would already have been reported.
  frames(120);
  EXPECT_EQ(recorder.ends, 0);
  scene->addChild(object);
  // Exactly one duration after joining the scene: the play begins from its start, with none of the
  // waiting time counted.
  frames(60);
  EXPECT_EQ(recorder.ends, 1);
}

TEST_F(AnimatedObjectTest, TextElementDrawsWithALabel) {
  Recorder recorder;
  auto object = place(writeGlide(R"(, {"name": "hello", "text": "HELLO", "font_size": 60,
      "color": "#00FF00", "tracks": {"x": [[0, 320]], "y": [[0, 600]]}})"),
                      &recorder, false);
  frames(2);
  const Image image = frame();
  int green = 0;
  // The label sits at stage y 600, which is world y 1136 - 600 = 536, and the scanned box
  // surrounds that point. The red square is near y 1036, far outside it.
  for (int x = 200; x < 440; ++x) {
    for (int y = 500; y < 570; ++y) {
      const Color4B c = pixelAt(image, x, y);
      // Strong green with little red counts only clear glyph pixels. The test asks for an amount,
      // not a shape, so it does not depend on exact glyph outlines.
      if (c.g > 150 && c.r < 80) ++green;
    }
  }
  EXPECT_GT(green, 200) << "green glyphs around world (320, 536)";
}

TEST_F(AnimatedObjectTest, MissingOrCorruptFileEndsOnTheFirstFrame) {
  animtest::writeText(dir.file("corrupt.gaf"), "{\"format\": \"kelvoria-animation\", \"vers");
  // The length is given because the data contains NUL bytes; built from a bare literal, the string
  // would stop at the first one. The twelfth byte is the literal's own terminator.
  animtest::writeText(dir.file("binary.gaf"), std::string("\x89PNG\r\n\x1a\n\0\0\0", 12));
  for (const std::string& path :
       {dir.file("nowhere.gaf"), dir.file("corrupt.gaf"), dir.file("binary.gaf")}) {
    Recorder recorder;
    LogCapture capture;
    auto object = place(path, &recorder, false);
    EXPECT_FALSE(object->getAsset()->isValid()) << path;
    // Even a failed load must wait for a frame, since place() sets the playback delegate only
    // after start().
    EXPECT_EQ(recorder.ends, 0) << path << ": never inside start(), before the delegate is set";
    frames(1);
    EXPECT_EQ(recorder.ends, 1) << path;
    frames(5);
    EXPECT_EQ(recorder.ends, 1) << path;
    EXPECT_TRUE(capture.contains("animation " + path)) << path;
    // The recorder dies at the end of this pass while the scene would keep the object, and the
    // next pass runs more frames.
    object->removeFromParent();
  }
}

TEST_F(AnimatedObjectTest, DelegateMayRemoveTheObject) {
  struct Remover : AnimationPlaybackDelegate {
    int ends = 0;
    void onAnimationFinishedPlayDelegate(AnimatedObject* o) override {
      ++ends;
      // With the scene as only owner, this drops the last reference while the object is still
      // reporting its end, so the code that called the delegate must cope with that.
      o->removeFromParent();
    }
  } remover;
  auto asset = AnimationAsset::create(writeGlide(), nullptr);
  AnimatedObject* object = nullptr;
  {
    auto created = asset->createObject();
    scene->addChild(created);  // the scene is the only owner
    // A raw pointer on purpose: a RefPtr kept here would hold the object alive and hide the case
    // under test. It must not be used once the frames below have run.
    object = created.get();
  }
  object->setLooped(false);
  object->setPlaybackDelegate(&remover);
  object->start();
  // Goes 20 frames past the end, so frames also run after the object has been removed.
  frames(80);
  EXPECT_EQ(remover.ends, 1);
  EXPECT_EQ(scene->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace kv

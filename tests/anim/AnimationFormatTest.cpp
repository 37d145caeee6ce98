// The animation file reader and its curves: easing end points, keyframe interpolation, what a
// valid file yields, and that every kind of broken or hostile file gives an empty asset with one
// log line instead of a half-read timeline.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/AnimationAsset.h"
#include "engine/anim/AnimationEasing.h"
#include "engine/anim/AnimationTrack.h"
#include "engine/base/Log.h"

namespace kv {
namespace {

using Kind = AnimationEasing::Kind;

// A name maps to a kind through fromName and the kind is evaluated by apply. The lookup result is
// asserted before it is dereferenced, because an unknown name gives an empty result.
TEST(AnimationEasing, EveryCurveStartsAtZeroAndEndsAtOne) {
  const char* names[] = {"linear",    "step",        "quad_in",  "quad_out",    "quad_in_out",
                         "cubic_out", "sine_in_out", "back_out", "elastic_out", "bounce_out"};
  for (const char* name : names) {
    const auto kind = AnimationEasing::fromName(name);
    ASSERT_TRUE(kind) << name;
    EXPECT_FLOAT_EQ(AnimationEasing::apply(*kind, 0), 0) << name;
    EXPECT_FLOAT_EQ(AnimationEasing::apply(*kind, 1), 1) << name;
    EXPECT_FLOAT_EQ(AnimationEasing::apply(*kind, -3), 0) << name << " clamps below";
    EXPECT_FLOAT_EQ(AnimationEasing::apply(*kind, 7), 1) << name << " clamps above";
    // NaN is neither below 0 nor above 1, so a clamp built from plain comparisons would let it
    // through. The rule is that it counts as the start of the curve.
    EXPECT_FLOAT_EQ(AnimationEasing::apply(*kind, NAN), 0) << name << " NaN";
  }
  // Lookup is case sensitive and has no default curve. The file reader depends on this to refuse a
  // key whose easing name is unknown.
  EXPECT_FALSE(AnimationEasing::fromName("Linear"));
  EXPECT_FALSE(AnimationEasing::fromName(""));
}

TEST(AnimationEasing, CurveShapes) {
  EXPECT_FLOAT_EQ(AnimationEasing::apply(Kind::Linear, 0.25f), 0.25f);
  // Step holds the start value for the whole segment and jumps only when t reaches 1.
  EXPECT_FLOAT_EQ(AnimationEasing::apply(Kind::Step, 0.99f), 0);
  // At half time an "in" curve lags behind the straight line, an "out" curve leads it, and
  // "in_out" crosses it exactly.
  EXPECT_LT(AnimationEasing::apply(Kind::QuadIn, 0.5f), 0.5f);
  EXPECT_GT(AnimationEasing::apply(Kind::QuadOut, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(AnimationEasing::apply(Kind::QuadInOut, 0.5f), 0.5f);
  // The pop: back_out overshoots its target before settling.
  float peak = 0;
  // Samples run from 0.01 to 0.99, since both end points are already pinned to 0 and 1. A peak
  // above 1.05 means apply must limit its input but not its output.
  for (int i = 1; i < 100; ++i)
    peak = std::max(peak, AnimationEasing::apply(Kind::BackOut, i / 100.f));
  EXPECT_GT(peak, 1.05f);
  // Bounce never overshoots.
  for (int i = 1; i < 100; ++i)
    EXPECT_LE(AnimationEasing::apply(Kind::BounceOut, i / 100.f), 1.0f + 1e-6f);
}

TEST(AnimationTrack, ValuesBetweenAndBeyondKeys) {
  AnimationTrack track;
  // The second argument is the value returned when the track has no keys. The table below passes
  // -1 instead, a value no key holds, so a wrong fallback would show up.
  EXPECT_FLOAT_EQ(track.valueAt(1, 42), 42) << "empty track falls back";
  ASSERT_TRUE(track.addKey(1, 10, Kind::Linear));
  ASSERT_TRUE(track.addKey(2, 20, Kind::Linear));
  // Equal times are accepted and both keys stay. Just before 2 the value still heads for 20 (19.99
  // at 1.999), and from 2 on the later key's 50 counts.
  ASSERT_TRUE(track.addKey(2, 50, Kind::Linear));  // a jump at t = 2
  // The easing belongs to the key being approached. Between t = 2 and t = 4 this key's Step holds
  // 50, so t = 3 gives 50, where a linear segment would give 25.
  ASSERT_TRUE(track.addKey(4, 0, Kind::Step));
  // A refused key must leave the track as it was, which the values at 3 and 3.99 below confirm.
  EXPECT_FALSE(track.addKey(3, 0, Kind::Linear)) << "keys going back in time are refused";
  struct Case {
    double t;
    float value;
  };
  // Outside the keys the nearest end value holds: 10 before the first key, 0 after the last.
  // Between them, 1.5 is halfway from 10 to 20 and gives 15.
  const Case cases[] = {{0, 10}, {1, 10},    {1.5, 15}, {1.999, 19.99f}, {2, 50},
                        {3, 50}, {3.99, 50}, {4, 0},    {100, 0}};
  for (const Case& c : cases)
    EXPECT_NEAR(track.valueAt(c.t, -1), c.value, 1e-3) << "t=" << c.t;
}

// Holds one element with tracks, one with only a picture and one with text. The broken file test
// also uses its first 120 characters as a file cut short.
constexpr const char* kValid = R"({
  "format": "kelvoria-animation", "version": 1, "frame_rate": 30, "duration": 1.5,
  "stage": [640, 1136],
  "images": {"dot": "dot.png", "deep": "pics/dot.png"},
  "sequences": [{"name": "in", "start": 0, "end": 0.5}],
  "elements": [
    {"name": "a", "image": "dot", "z": 3, "anchor": [0, 1],
     "tracks": {"x": [[0, 1], [1, 2, "back_out"]], "alpha": [[0, 0.5]]}},
    {"name": "b", "image": "deep"},
    {"name": "t", "text": "hi", "font_size": 20, "color": "#ff8000", "width": 300}
  ]
})";

TEST(AnimationAsset, ReadsAValidFile) {
  auto asset = AnimationAsset::createWithText(kValid, "anims/x/intro.gaf", nullptr);
  ASSERT_TRUE(asset->isValid());
  EXPECT_DOUBLE_EQ(asset->getFrameRate(), 30);
  EXPECT_DOUBLE_EQ(asset->getDuration(), 1.5);
  EXPECT_EQ(asset->getStageSize().height, 1136);
  ASSERT_EQ(asset->getElements().size(), 3u);
  const auto& a = asset->getElements()[0];
  // "dot" is a key of the images table. Its file name is joined to the folder part of the path
  // given to createWithText, so the element ends up with a full path.
  EXPECT_EQ(a.image, "anims/x/dot.png") << "pictures sit beside the file";
  EXPECT_EQ(asset->getElements()[1].image, "anims/x/pics/dot.png");
  EXPECT_EQ(a.z, 3);
  EXPECT_EQ(a.anchor.y, 1);
  // A track the file does not mention stays empty and is no error. An empty track yields the
  // caller's fallback value.
  EXPECT_EQ(a.tracks[AnimationAsset::X].size(), 2u);
  EXPECT_TRUE(a.tracks[AnimationAsset::Y].empty());
  const auto& t = asset->getElements()[2];
  EXPECT_EQ(t.text, "hi");
  // In "#ff8000" the middle pair of digits is green, so 80 in hexadecimal is expected.
  EXPECT_EQ(t.color.g, 0x80);
  EXPECT_EQ(t.textWidth, 300);
  ASSERT_EQ(asset->getSequences().size(), 1u);
  EXPECT_EQ(asset->getSequences()[0].name, "in");
}

TEST(AnimationAsset, BrokenFilesGiveAnEmptyAssetAndALogLine) {
  // The object is left open on purpose. Each case appends its own fields and the closing brace, so
  // it cannot fail merely for lack of a good header.
  const std::string head =
      R"({"format": "kelvoria-animation", "version": 1, "frame_rate": 60, "duration": 2, )";
  struct Case {
    const char* name;
    std::string text;
  };
  // Track cases carry a text and font size 9, so the element itself is acceptable and only the
  // track is at fault. 1e300 is a finite number, so a test for infinity alone would not refuse it;
  // the duration needs an upper bound. The 100000 open brackets must be refused by a depth limit,
  // not by recursing until the stack runs out.
  const Case cases[] = {
      {"empty", ""},
      {"not json", "GAF\x01\x02\x03"},
      {"cut short", std::string(kValid).substr(0, 120)},
      {"array", "[1, 2]"},
      {"other format", R"({"format": "gaf", "version": 1})"},
      {"newer version", R"({"format": "kelvoria-animation", "version": 2})"},
      {"no frame rate", R"({"format": "kelvoria-animation", "version": 1, "duration": 1,
                            "elements": []})"},
      {"zero frame rate", R"({"format": "kelvoria-animation", "version": 1, "frame_rate": 0,
                              "duration": 1, "elements": []})"},
      {"negative duration", R"({"format": "kelvoria-animation", "version": 1, "frame_rate": 60,
                                "duration": -1, "elements": []})"},
      {"endless duration", R"({"format": "kelvoria-animation", "version": 1, "frame_rate": 60,
                               "duration": 1e300, "elements": []})"},
      {"no elements", head + "\"images\": {}}"},
      {"image outside the folder", head + R"("images": {"p": "../secret.png"}, "elements": []})"},
      {"absolute image", head + R"("images": {"p": "/etc/passwd"}, "elements": []})"},
      {"unlisted image", head + R"("elements": [{"image": "nope"}])"},
      {"element without content", head + R"("elements": [{"name": "x"}])"},
      {"text without size", head + R"("elements": [{"text": "a"}])"},
      {"huge font", head + R"("elements": [{"text": "a", "font_size": 1e9}])"},
      {"bad colour", head + R"("elements": [{"text": "a", "font_size": 9, "color": "red"}])"},
      {"unknown track", head + R"("elements": [{"text": "a", "font_size": 9,
                                               "tracks": {"skew": [[0, 1]]}}])"},
      {"unknown easing", head + R"("elements": [{"text": "a", "font_size": 9,
                                                "tracks": {"x": [[0, 1], [1, 2, "wobble"]]}}])"},
      {"keys out of order", head + R"("elements": [{"text": "a", "font_size": 9,
                                                   "tracks": {"x": [[1, 1], [0, 2]]}}])"},
      {"negative key time", head + R"("elements": [{"text": "a", "font_size": 9,
                                                   "tracks": {"x": [[-1, 1]]}}])"},
      {"key not a pair", head + R"("elements": [{"text": "a", "font_size": 9,
                                                "tracks": {"x": [[0]]}}])"},
      {"key value text", head + R"("elements": [{"text": "a", "font_size": 9,
                                                "tracks": {"x": [[0, "1"]]}}])"},
      {"empty track", head + R"("elements": [{"text": "a", "font_size": 9,
                                             "tracks": {"x": []}}])"},
      {"sequence backwards", head + R"("sequences": [{"name": "s", "start": 2, "end": 1}],
                                       "elements": []})"},
      // Strict JSON: what a lenient reader would let through is refused.
      {"comment", head + "// intro\n\"elements\": []}"},
      {"trailing comma", head + R"("elements": [],})"},
      {"text after the object", head + R"("elements": []} {})"},
      {"version not an integer", R"({"format": "kelvoria-animation", "version": 1.0,
                                     "frame_rate": 60, "duration": 1, "elements": []})"},
      {"nesting beyond any file", head + "\"elements\": " + std::string(100000, '[')},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps a line logged by an earlier case from satisfying the check
    // below.
    LogCapture capture;
    auto asset = AnimationAsset::createWithText(c.text, "gaf/intro.gaf", nullptr);
    // Failure is reported through isValid on a real object, not through a null pointer, so callers
    // may query the asset either way.
    EXPECT_FALSE(asset->isValid()) << c.name;
    EXPECT_TRUE(asset->getElements().empty()) << c.name << ": nothing half-read stays";
    // Most cases state a duration of 2 before the faulty part, so 0 shows that header values are
    // not kept after a later failure.
    EXPECT_EQ(asset->getDuration(), 0) << c.name;
    EXPECT_TRUE(capture.contains("animation gaf/intro.gaf: ")) << c.name;
  }
}

TEST(AnimationAsset, TooManyKeysIsRefused) {
  std::string keys;
  // The loop includes the limit itself, which makes one key too many. All keys sit at time 0,
  // which is a legal order, so only their number can be refused.
  for (size_t i = 0; i <= AnimationAsset::kMaxKeysPerTrack; ++i)
    keys += (i ? "," : "") + std::string("[0, 1]");
  const std::string text =
      R"({"format": "kelvoria-animation", "version": 1, "frame_rate": 60, "duration": 2,
          "elements": [{"text": "a", "font_size": 9, "tracks": {"x": [)" +
      keys + "]}}]}";
  LogCapture capture;
  EXPECT_FALSE(AnimationAsset::createWithText(text, "big.gaf", nullptr)->isValid());
  // The message is checked too, since a slip in the assembled text would also make the asset
  // invalid.
  EXPECT_TRUE(capture.contains("too many keys"));
}

}  // namespace
}  // namespace kv

// Which way palette textures draw: the trials alternate (the GPU pass first), three a way, and
// the way with the lower median cost per pixel stays, the GPU pass on a tie; one slow trial does
// not decide, trials after the decision change nothing, and a forced way needs no trials.
#include <gtest/gtest.h>

#include "engine/render/PalettePathChoice.h"

namespace kvtest {
namespace {

using kv::PalettePath;
using kv::PalettePathChoice;

struct TrialCase {
  const char* name;
  double gpu[3], cpu[3];  // ns per pixel, in the order they were measured
  PalettePath chosen;
};

const TrialCase kTrialCases[] = {
    {"software rasterizer: the CPU way is faster", {17, 15, 16}, {2.3, 2.4, 2.2}, PalettePath::Cpu},
    {"a GPU: the pass is faster", {0.4, 0.5, 0.45}, {2, 2.1, 1.9}, PalettePath::Gpu},
    {"a slow first pass (a shader compiled) does not decide",
     {40, 1, 1.1},
     {1.5, 1.6, 1.4},
     PalettePath::Gpu},
    {"a tie keeps the GPU pass", {2, 2, 2}, {2, 2, 2}, PalettePath::Gpu},
};

TEST(PalettePathChoiceTest, TrialsAlternateAndTheLowerMedianStays) {
  for (const TrialCase& c : kTrialCases) {
    SCOPED_TRACE(c.name);
    PalettePathChoice choice;
    for (int t = 0; t < PalettePathChoice::kTrials; ++t) {
      ASSERT_FALSE(choice.isDecided());
      ASSERT_EQ(choice.next(), PalettePath::Gpu) << "trial " << t;
      choice.record(PalettePath::Gpu, c.gpu[t]);
      ASSERT_EQ(choice.next(), PalettePath::Cpu) << "trial " << t;
      choice.record(PalettePath::Cpu, c.cpu[t]);
    }
    ASSERT_TRUE(choice.isDecided());
    EXPECT_EQ(choice.next(), c.chosen);
    // Later costs, however far off, change nothing.
    choice.record(c.chosen, 1000);
    EXPECT_EQ(choice.next(), c.chosen);
  }
}

TEST(PalettePathChoiceTest, AForcedWayNeedsNoTrials) {
  for (PalettePath way : {PalettePath::Gpu, PalettePath::Cpu}) {
    PalettePathChoice choice;
    choice.force(way);
    EXPECT_TRUE(choice.isDecided());
    EXPECT_EQ(choice.next(), way);
    EXPECT_EQ(choice.trialMedian(way), -1);
  }
}

}  // namespace
}  // namespace kvtest

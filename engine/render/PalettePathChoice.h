// PalettePathChoice: which way palette textures turn colour indices into pixels on one GL
// context, the GPU lookup pass or a CPU table lookup with an RGBA upload. Both give the same
// bytes; which is faster depends on the GPU (a software rasterizer runs the pass on CPU threads,
// at several times the cost of the lookup loop). So it is measured: the first draws are trials
// that alternate the two ways, each timed until the GPU has finished it, and once each way has
// kTrials the one with the lower median cost per pixel is used from then on (the GPU pass on a
// tie). One choice is shared by every palette texture of a renderer.
#pragma once

#include <array>
#include <optional>
#include <vector>

namespace kv {

enum class PalettePath { Gpu, Cpu };

class PalettePathChoice {
 public:
  // Three a way, so that one slow trial (a shader compiled on its first use, a busy machine)
  // does not decide.
  static constexpr int kTrials = 3;

  // The way the next draw goes: the decided one, else the way with fewer trials (the GPU first).
  PalettePath next() const;
  bool isDecided() const { return m_decided.has_value(); }
  // A trial's cost; decides once both ways have kTrials. Ignored once decided.
  void record(PalettePath path, double nanosecondsPerPixel);
  // Decided by hand, with no trials (checks and benchmarks that hold the two ways side by side).
  void force(PalettePath path) { m_decided = path; }
  // The median of a way's trials, -1 without any.
  double trialMedian(PalettePath path) const;

 private:
  std::array<std::vector<double>, 2> m_trials;
  std::optional<PalettePath> m_decided;
};

}  // namespace kv

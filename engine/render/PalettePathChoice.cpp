/*
 * Times two ways of drawing against each other and settles on one. The caller asks next(), draws
 * that way and hands the cost to record(), which fills one list per way and fixes the choice once
 * both are full.
 */
#include "engine/render/PalettePathChoice.h"

#include <algorithm>

namespace kv {

namespace {

size_t slotOf(PalettePath path) {
  return path == PalettePath::Gpu ? 0 : 1;
}

}  // namespace

PalettePath PalettePathChoice::next() const {
  if (m_decided) return *m_decided;
  return m_trials[slotOf(PalettePath::Cpu)].size() < m_trials[slotOf(PalettePath::Gpu)].size()
             ? PalettePath::Cpu
             : PalettePath::Gpu;
}

void PalettePathChoice::record(PalettePath path, double nanosecondsPerPixel) {
  if (m_decided) return;
  std::vector<double>& trials = m_trials[slotOf(path)];
  // Extra trials of a full way are dropped while the other catches up.
  if (trials.size() < size_t(kTrials)) trials.push_back(nanosecondsPerPixel);
  if (m_trials[0].size() < size_t(kTrials) || m_trials[1].size() < size_t(kTrials)) return;
  m_decided = trialMedian(PalettePath::Cpu) < trialMedian(PalettePath::Gpu) ? PalettePath::Cpu
                                                                            : PalettePath::Gpu;
}

double PalettePathChoice::trialMedian(PalettePath path) const {
  // Works on a copy because nth_element reorders it; three values give index 1, the middle.
  std::vector<double> values = m_trials[slotOf(path)];
  if (values.empty()) return -1;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

}  // namespace kv

// The goal table of `./dev bench`: every benchmark program adds the rows it measures (what, ours,
// the peer or limit it is held against, their ratio, the goal) to one table file, which `./dev
// bench` prints once all programs ran. Run on its own, a program prints its rows when it ends.
#pragma once

#include <string>
#include <vector>

namespace kvbench {

// Which way a ratio must lie from its goal.
enum class Goal { AtMost, AtLeast };

struct Row {
  std::string what;  // "extraction vs bsdtar, pictures pack"
  std::string ours;  // "41.2 ms"
  std::string peer;  // "45.0 ms (bsdtar)" or "limit 150 MB"
  double ratio = 0;  // ours / peer, or peer / ours where higher is better: as `what` says
  Goal goal = Goal::AtMost;
  double goalRatio = 1;
};

bool holds(const Row& row);

// Appends the row to the file named by KELVORIA_BENCH_TABLE, or keeps it to be printed by
// printRows() when the variable is not set.
void addRow(const Row& row);

// Prints the rows kept by addRow() (none when the table file is in use).
void printRows();

// The middle of the measured values (-1 when there are none): robust against a round that
// the machine's load slowed.
double median(std::vector<double> values);

// The number of rounds a program runs: --rounds=N on its command line, else `fallback`.
int roundsOption(int argc, char** argv, int fallback);

// "12.3 ms" style texts with a unit.
std::string format(double value, const char* unit, int decimals = 2);

}  // namespace kvbench

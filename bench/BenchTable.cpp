/*
 * Turns measured rows into tab-separated lines and judges each against its goal. The environment,
 * read on every add, decides whether a row is appended to a file or kept in a process-wide list.
 * Printing leaves that list filled, so a second call would repeat it.
 */
#include "bench/BenchTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kvbench {
namespace {

std::vector<Row>& keptRows() {
  static std::vector<Row> rows;
  return rows;
}

std::string goalText(const Row& row) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %.2f",
                row.goal == Goal::AtMost ? "<=" : ">=", row.goalRatio);
  return text;
}

// Tabs separate the fields: no field holds one.
std::string line(const Row& row) {
  char ratio[32];
  std::snprintf(ratio, sizeof ratio, "%.2f", row.ratio);
  return row.what + "\t" + row.ours + "\t" + row.peer + "\t" + ratio + "\t" + goalText(row) + "\t" +
         (holds(row) ? "holds" : "MISSED");
}

}  // namespace

bool holds(const Row& row) {
  // Compares the unrounded ratio, equality included: 1.151 against at most 1.15 misses, though
  // both print as 1.15.
  return row.goal == Goal::AtMost ? row.ratio <= row.goalRatio : row.ratio >= row.goalRatio;
}

void addRow(const Row& row) {
  const char* table = std::getenv("KELVORIA_BENCH_TABLE");
  // An empty variable counts as unset.
  if (!table || !*table) {
    keptRows().push_back(row);
    return;
  }
  if (FILE* f = std::fopen(table, "a")) {
    std::fprintf(f, "%s\n", line(row).c_str());
    std::fclose(f);
  }
}

void printRows() {
  if (keptRows().empty()) return;
  std::printf("\nwhat\tours\tpeer or limit\tratio\tgoal\n");
  for (const Row& row : keptRows())
    std::printf("%s\n", line(row).c_str());
}

std::string format(double value, const char* unit, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
  return text;
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  // An even count takes the upper middle, without averaging: 1, 2, 3, 4 gives 3.
  return values[values.size() / 2];
}

int roundsOption(int argc, char** argv, int fallback) {
  int rounds = fallback;
  for (int i = 1; i < argc; ++i) {
    // The last option wins; zero, negative or non-numeric text becomes 1 round.
    if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
  }
  return rounds;
}

}  // namespace kvbench

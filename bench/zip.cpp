// Package extraction speed: ZuHttp::extractZip against `unzip -o -q` and `bsdtar -xf` on the same
// generated package archive (a few hundred pictures of 20-200 KB in a package tree), as
// throughput, followed by the ratios. Reports only; nothing is gated on the numbers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "bench/BenchTable.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "tests/net/ZipFixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPictures = 300;
constexpr size_t kMinPicture = 20 * 1024;
constexpr size_t kMaxPicture = 200 * 1024;

// Memory-backed when the machine has it: disk write-back would otherwise decide the numbers.
// KELVORIA_BENCH_DIR picks another folder (for example one on the disk).
fs::path scratchRoot() {
  if (const char* dir = std::getenv("KELVORIA_BENCH_DIR")) return dir;
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::temp_directory_path();
}

struct Package {
  fs::path dir;
  fs::path archive;
  int64_t bytes = 0;  // unpacked size
  Package() {
    dir = scratchRoot() / ("kelvoria-bench-zip-" + std::to_string(getpid()));
    fs::create_directories(dir);
    archive = dir / "package.zip";
    // Picture-like content: mostly noise (pictures are compressed already) with some flat runs.
    std::mt19937 random(309);
    std::uniform_int_distribution<size_t> size(kMinPicture, kMaxPicture);
    std::vector<nettest::ZipEntry> entries;
    for (int i = 0; i < kPictures; ++i) {
      std::string data(size(random), '\0');
      for (size_t k = 0; k < data.size(); ++k) {
        data[k] = (k / 512) % 4 == 0 ? '\x7f' : static_cast<char>(random() & 0xff);
      }
      bytes += static_cast<int64_t>(data.size());
      const std::string name = ".package/author" + std::to_string(i % 3) + "/pkg" +
                               std::to_string(i % 7) + "/" + std::to_string(i % 5) + "/item_" +
                               std::to_string(i) + ".png";
      entries.push_back({name, std::move(data), false});
    }
    if (!nettest::writeZip(archive.string(), entries)) std::fprintf(stderr, "cannot write zip\n");
  }
  ~Package() { fs::remove_all(dir); }
  fs::path target(const char* tool) const {
    fs::path t = dir / tool;
    fs::create_directories(t);
    return t;
  }
};

Package& package() {
  static Package p;
  return p;
}

void runTool(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
  state.SetBytesProcessed(state.iterations() * package().bytes);
}

void BM_ExtractZip(benchmark::State& state) {
  const std::string target = package().target("extractZip").string();
  for (auto _ : state)
    ZuHttp::extractZip(package().archive.string(), target);
  state.SetBytesProcessed(state.iterations() * package().bytes);
}

void BM_UnzipCommand(benchmark::State& state) {
  runTool(state, "unzip -o -q " + package().archive.string() + " -d " +
                     package().target("unzip").string());
}

void BM_BsdtarCommand(benchmark::State& state) {
  runTool(state, "bsdtar -xf " + package().archive.string() + " -C " +
                     package().target("bsdtar").string());
}

// Medians of several runs: the tools share the machine's CPU and file system with everything else.
constexpr int kRepetitions = 5;
constexpr double kMinSeconds = 1.0;
BENCHMARK(BM_ExtractZip)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(kMinSeconds)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_UnzipCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(kMinSeconds)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BsdtarCommand)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(kMinSeconds)
    ->Repetitions(kRepetitions)
    ->ReportAggregatesOnly(true);

// Prints the usual table and keeps each benchmark's time per run for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred) {
        times[r.run_name.function_name] = r.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kv::setLogToStderr(false);
  std::printf("package: %d pictures, %.1f MB unpacked\n", kPictures, package().bytes / 1e6);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  // Throughput ratio: the peer's time over ours, so that higher is better.
  auto row = [&](const char* peer, const char* what, double goal) {
    auto a = t.find("BM_ExtractZip"), b = t.find(peer);
    if (a == t.end() || b == t.end() || a->second <= 0) return;
    kvbench::addRow({what, kvbench::format(a->second, "ms"), kvbench::format(b->second, "ms"),
                     b->second / a->second, kvbench::Goal::AtLeast, goal});
  };
  row("BM_BsdtarCommand", "extraction vs bsdtar, pictures pack", 1.0);
  row("BM_UnzipCommand", "extraction vs unzip, pictures pack", 1.0);
  kvbench::printRows();
  benchmark::Shutdown();
  return 0;
}

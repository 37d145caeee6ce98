// Package extraction speed on three generated packs (pictures, text, stored; tools/zip-fixtures):
// ZuZipExtractor against bsdtar reading 4 KB blocks (`bsdtar -x -b 8`), `unzip` on the pictures
// pack, and a bare minizip loop that inflates in 4096-byte reads without writing anything. Every
// unpack gets a fresh target folder (made and removed outside the timing); peers are spawned
// directly, no shell in between. Medians of interleaved rounds; the ratios are the peer's time
// over ours (higher is better). --rounds=N sets the number of rounds.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "bench/BenchProcess.h"
#include "bench/BenchTable.h"
#include "core/store/ZuZipExtractor.h"
#include "engine/base/Log.h"
#include "tools/zip-fixtures/ZipPacks.h"

namespace fs = std::filesystem;
using kvzip::PackKind;

namespace {

constexpr int kEntries = 300;
constexpr size_t kMinEntry = 20 * 1024;
constexpr size_t kMaxEntry = 200 * 1024;
constexpr size_t kPeerReadBytes = 4096;

struct Pack {
  PackKind kind;
  fs::path dir;
  fs::path archive;
  int64_t bytes = 0;  // unpacked size
  int targets = 0;

  explicit Pack(PackKind k) : kind(k) {
    dir = kvbench::scratchRoot() /
          ("kelvoria-bench-zip-" + std::to_string(getpid()) + "-" + kvzip::packName(k));
    fs::create_directories(dir);
    archive = dir / "package.zip";
    const auto entries = kvzip::packEntries(kind, kEntries, kMinEntry, kMaxEntry, bytes);
    if (!kvzip::writeZip(archive.string(), entries)) std::fprintf(stderr, "cannot write zip\n");
  }
  ~Pack() { fs::remove_all(dir); }
  // A folder nobody wrote into yet.
  fs::path freshTarget() {
    fs::path t = dir / ("target-" + std::to_string(targets++));
    fs::create_directories(t);
    return t;
  }
};

Pack& pack(PackKind kind) {
  static std::array<Pack, 3> packs{Pack(PackKind::Pictures), Pack(PackKind::Text),
                                   Pack(PackKind::Stored)};
  return packs[static_cast<size_t>(kind)];
}

using Clock = std::chrono::steady_clock;

// One timed unpack into a fresh folder (made and removed untimed); milliseconds, or -1 on failure.
double timeUnpack(Pack& p, const std::function<bool(const fs::path& target)>& unpack) {
  const fs::path target = p.freshTarget();
  const auto start = Clock::now();
  const bool ok = unpack(target);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  fs::remove_all(target);
  return ok ? ms : -1;
}

bool extractor(const Pack& p, const fs::path& target) {
  ZuZipExtractor extractor;
  extractor.setRequiredPrefix(".package/");
  extractor.extract(p.archive.string(), target.string());
  return extractor.complete();
}

bool bsdtar(const Pack& p, const fs::path& target) {
  return kvbench::runProgram(
      {"bsdtar", "-x", "-b", "8", "-f", p.archive.string(), "-C", target.string()});
}

bool unzip(const Pack& p, const fs::path& target) {
  return kvbench::runProgram({"unzip", "-o", "-q", p.archive.string(), "-d", target.string()});
}

// The least any minizip unpacker does: every entry opened, inflated in 4096-byte reads (CRC
// checked at the end) and closed; nothing written.
bool minizipNoWrite(const Pack& p, const fs::path&) {
  std::vector<char> block(kPeerReadBytes);
  unzFile zip = unzOpen64(p.archive.string().c_str());
  if (!zip) return false;
  bool ok = true;
  for (int step = unzGoToFirstFile(zip); step == UNZ_OK && ok; step = unzGoToNextFile(zip)) {
    ok = unzOpenCurrentFile(zip) == UNZ_OK;
    int n = 0;
    while (ok && (n = unzReadCurrentFile(zip, block.data(), kPeerReadBytes)) > 0)
      benchmark::DoNotOptimize(block.data());
    ok = ok && n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
  }
  unzClose(zip);
  return ok;
}

struct Contender {
  const char* name;
  bool (*unpack)(const Pack&, const fs::path&);
  bool picturesOnly = false;
};

const Contender kContenders[] = {{"ours", extractor},
                                 {"bsdtar 4 KB blocks", bsdtar},
                                 {"minizip 4 KB no-write loop", minizipNoWrite},
                                 {"unzip", unzip, true}};

// Rounds in which every contender runs once, one after the other: the machine's load drifts over
// seconds, so ours and the peers see the same load; each figure is the median of its rounds.
constexpr int kRounds = 9;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = kvbench::roundsOption(argc, argv, kRounds);
  kv::setLogToStderr(false);
  const PackKind kinds[] = {PackKind::Pictures, PackKind::Text, PackKind::Stored};
  std::map<std::string, std::map<std::string, double>> times;  // pack -> contender -> ms
  for (PackKind kind : kinds) {
    Pack& p = pack(kind);
    const std::string packName = kvzip::packName(kind);
    std::printf("%s pack: %d entries, %.1f MB unpacked, %.1f MB archive\n", packName.c_str(),
                kEntries, p.bytes / 1e6, static_cast<double>(fs::file_size(p.archive)) / 1e6);
    std::map<std::string, std::vector<double>> runs;
    for (int round = 0; round < rounds; ++round) {
      for (const Contender& c : kContenders) {
        if (c.picturesOnly && kind != PackKind::Pictures) continue;
        const double ms =
            timeUnpack(p, [&](const fs::path& target) { return c.unpack(p, target); });
        if (ms < 0) {
          std::printf("  %s failed\n", c.name);
          continue;
        }
        runs[c.name].push_back(ms);
      }
    }
    for (const auto& [name, ms] : runs) {
      const double m = kvbench::median(ms);
      times[packName][name] = m;
      std::printf("  %-28s %8.2f ms median of %zu, %7.1f MB/s\n", name.c_str(), m, ms.size(),
                  p.bytes / 1e3 / m);
    }
  }
  // Throughput ratio: the peer's time over ours, so that higher is better.
  auto row = [&](const std::string& peer, PackKind kind, double goal) {
    const auto& t = times[kvzip::packName(kind)];
    auto a = t.find("ours"), b = t.find(peer);
    if (a == t.end() || b == t.end() || a->second <= 0) return;
    kvbench::addRow({"extraction vs " + peer + ", " + kvzip::packName(kind) + " pack",
                     kvbench::format(a->second, "ms"), kvbench::format(b->second, "ms"),
                     b->second / a->second, kvbench::Goal::AtLeast, goal});
  };
  for (PackKind kind : kinds)
    row("bsdtar 4 KB blocks", kind, 1.0);
  for (PackKind kind : kinds)
    row("minizip 4 KB no-write loop", kind, 0.8);
  row("unzip", PackKind::Pictures, 1.0);
  kvbench::printRows();
  return 0;
}

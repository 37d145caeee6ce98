// Package extraction speed on three generated packs (pictures, text, stored; tools/zip-fixtures):
// ZuZipExtractor against bsdtar reading 4 KB blocks (`bsdtar -x -b 8`), `unzip` on the pictures
// pack, and a bare minizip loop that inflates in 4096-byte reads without writing anything. Every
// unpack gets a fresh target folder (made and removed outside the timing); peers are spawned
// directly, no shell in between. Each round runs every contender once on every core and once
// pinned to two cores (ours and the spawned peers alike, each on the two fastest cores just before
// it starts); speed figures are medians of the rounds, wall time and CPU time (user + system of
// this process and its children) per unpack. The speed ratios are the peer's time over ours
// (higher is better); the CPU ratios ours over bsdtar's, each the least CPU time of its rounds.
// --rounds=N sets the number of rounds; --only=NAME runs only the contenders whose names start
// with NAME (for a profile of one of them, e.g. `perf record ... --only=ours`).
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// One unpack into a fresh folder (made and removed outside the measuring).
kvbench::Cost unpackCost(Pack& p, const std::function<bool(const fs::path& target)>& unpack) {
  const fs::path target = p.freshTarget();
  const kvbench::Cost cost = kvbench::measure([&] { return unpack(target); });
  fs::remove_all(target);
  return cost;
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
// seconds, so ours and the peers see the same load.
constexpr int kRounds = 9;

}  // namespace

int main(int argc, char** argv) {
  const int rounds = kvbench::roundsOption(argc, argv, kRounds);
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--only=", 7) == 0) only = argv[i] + 7;
  }
  kv::setLogToStderr(false);
  const PackKind kinds[] = {PackKind::Pictures, PackKind::Text, PackKind::Stored};
  const std::vector<kvbench::Cores> cores = kvbench::coreRounds();
  // pack + cores -> contender -> its costs over the rounds
  std::map<std::string, std::map<std::string, kvbench::CostRuns>> costs;
  for (PackKind kind : kinds) {
    Pack& p = pack(kind);
    const std::string packName = kvzip::packName(kind);
    std::printf("%s pack: %d entries, %.1f MB unpacked, %.1f MB archive\n", packName.c_str(),
                kEntries, p.bytes / 1e6, static_cast<double>(fs::file_size(p.archive)) / 1e6);
    for (int round = 0; round < rounds; ++round) {
      for (const kvbench::Cores& c : cores) {
        for (const Contender& contender : kContenders) {
          if (contender.picturesOnly && kind != PackKind::Pictures) continue;
          if (std::strncmp(contender.name, only.c_str(), only.size()) != 0) continue;
          const kvbench::Cost cost = kvbench::onCores(c, [&] {
            return unpackCost(p,
                              [&](const fs::path& target) { return contender.unpack(p, target); });
          });
          if (cost.wallMs < 0) {
            std::printf("  %s failed\n", contender.name);
            continue;
          }
          costs[packName + c.name][contender.name].add(cost);
        }
      }
    }
    for (const kvbench::Cores& c : cores) {
      for (const auto& [name, r] : costs[packName + c.name]) {
        const kvbench::Cost m = r.median();
        std::printf("  %-40s %8.2f ms %8.2f ms CPU, median of %zu, %7.1f MB/s; least %.2f ms CPU\n",
                    (name + c.name).c_str(), m.wallMs, m.cpuMs, r.wall.size(),
                    p.bytes / 1e3 / m.wallMs, r.leastCpu());
      }
    }
  }
  // Ours and the peer's costs in one pack and core round; false when either did not run.
  auto find = [&](PackKind kind, const char* coreName, const std::string& peer,
                  const kvbench::CostRuns*& a, const kvbench::CostRuns*& b) {
    const auto& t = costs[std::string(kvzip::packName(kind)) + coreName];
    auto x = t.find("ours");
    auto y = t.find(peer);
    if (x == t.end() || y == t.end()) return false;
    a = &x->second;
    b = &y->second;
    return a->median().wallMs > 0 && b->median().cpuMs > 0;
  };
  // Throughput ratio: the peer's time over ours, so that higher is better.
  auto row = [&](const std::string& peer, PackKind kind, const kvbench::Cores& c, double goal) {
    const kvbench::CostRuns *oursRuns = nullptr, *peerRuns = nullptr;
    if (!find(kind, c.name, peer, oursRuns, peerRuns)) return;
    const kvbench::Cost a = oursRuns->median(), b = peerRuns->median();
    kvbench::addRow({"extraction vs " + peer + c.name + ", " + kvzip::packName(kind) + " pack",
                     kvbench::costText(a.wallMs, a.cpuMs), kvbench::costText(b.wallMs, b.cpuMs),
                     b.wallMs / a.wallMs, kvbench::Goal::AtLeast, goal});
  };
  // CPU ratio: ours over the peer's, each the least of its rounds, so that lower is better.
  auto cpuRow = [&](PackKind kind, const kvbench::Cores& c) {
    const kvbench::CostRuns *oursRuns = nullptr, *peerRuns = nullptr;
    if (!find(kind, c.name, "bsdtar 4 KB blocks", oursRuns, peerRuns)) return;
    const kvbench::Cost a = oursRuns->median(), b = peerRuns->median();
    const double ours = oursRuns->leastCpu(), peer = peerRuns->leastCpu();
    kvbench::addRow(
        {std::string("CPU-seconds per unpack vs bsdtar") + c.name + ", " + kvzip::packName(kind) +
             " pack",
         kvbench::format(ours, "ms CPU") + " (median " + kvbench::format(a.cpuMs, "ms") + ")",
         kvbench::format(peer, "ms CPU") + " (median " + kvbench::format(b.cpuMs, "ms") + ")",
         ours / peer, kvbench::Goal::AtMost, 1.0});
  };
  const kvbench::Cores& all = cores[0];
  const kvbench::Cores& two = cores[1];
  for (PackKind kind : kinds)
    row("bsdtar 4 KB blocks", kind, all, 1.0);
  for (PackKind kind : kinds)
    row("bsdtar 4 KB blocks", kind, two, 1.5);
  for (PackKind kind : kinds)
    cpuRow(kind, all);
  for (PackKind kind : kinds)
    cpuRow(kind, two);
  for (PackKind kind : kinds)
    row("minizip 4 KB no-write loop", kind, all, 0.8);
  row("unzip", PackKind::Pictures, all, 1.0);
  kvbench::printRows();
  return 0;
}

// Download and unpack of a package of about 100 MB from the local content server on loopback:
// ZuHttp's download (its two GETs, the archive written under its working name, unpacked, the
// marker written, progress posted to the main-thread queue) against `curl -o FILE` followed by
// `bsdtar -x -b 8` of that file, both spawned directly (no shell). Every run gets fresh folders
// (made and removed outside the timing); rounds interleave ours and the peer so both see the same
// machine load, and each figure is the median of its rounds. --rounds=N sets their number.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchProcess.h"
#include "bench/BenchTable.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/base/TaskQueue.h"
#include "engine/scene/Director.h"
#include "tools/content-server/ContentServer.h"
#include "tools/zip-fixtures/ZipPacks.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kEntries = 600;
constexpr size_t kMinEntry = 100 * 1024;
constexpr size_t kMaxEntry = 340 * 1024;
constexpr int kRounds = 5;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Setup {
  fs::path dir;
  fs::path archive;
  int64_t unpacked = 0;
  std::unique_ptr<kvserver::ContentServer> server;
  std::string url;
  int runs = 0;

  bool start() {
    dir = kvbench::scratchRoot() / ("kelvoria-bench-download-" + std::to_string(getpid()));
    fs::create_directories(dir / "files" / "p");
    std::ofstream(dir / "catalogue.json") << "{}";
    archive = dir / "files" / "p" / "package.zip";
    if (!kvzip::writeZip(archive.string(), kvzip::packEntries(kvzip::PackKind::Pictures, kEntries,
                                                              kMinEntry, kMaxEntry, unpacked))) {
      std::fprintf(stderr, "cannot write the package\n");
      return false;
    }
    kvserver::ContentServer::Options options;
    options.root = dir.string();
    server = std::make_unique<kvserver::ContentServer>(options);
    std::string error;
    if (!server->start(error)) {
      std::fprintf(stderr, "content server: %s\n", error.c_str());
      return false;
    }
    url = server->baseUrl() + "/files/p/package.zip";
    return true;
  }
  ~Setup() {
    if (server) server->stop();
    fs::remove_all(dir);
  }
  fs::path freshFolder() {
    fs::path f = dir / ("run-" + std::to_string(runs++));
    fs::create_directories(f);
    return f;
  }
};

// Ours, as the shop runs it: the download thread fetches and unpacks, the main thread runs the
// posted progress and completion. Returns the time, or -1 when the package did not install.
double runOurs(Setup& s, int& progressPosts) {
  const fs::path root = s.freshFolder();
  fs::create_directories(root / "kelvoria");
  ZuGlobalVal::LOCAl_PATH = root.string() + "/";
  bool installed = false;
  progressPosts = 0;
  ZuHttp* http = ZuHttp::getInstance();
  http->setDownloadHandlers([&](int, double) { ++progressPosts; },
                            [&](bool ok) { installed = ok; });
  kv::TaskQueue& queue = kv::Director::getInstance()->getTaskQueue();
  const auto start = Clock::now();
  http->downloadStickerFile(s.url, -1, (root / "kelvoria" / "package.zip").string());
  while (http->isDownloading()) {
    if (queue.drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double ms = msSince(start);
  http->setDownloadHandlers(nullptr, nullptr);
  fs::remove_all(root);
  return installed ? ms : -1;
}

double runPeer(Setup& s) {
  const fs::path root = s.freshFolder();
  const std::string file = (root / "package.zip").string();
  fs::create_directories(root / "kelvoria");
  const auto start = Clock::now();
  const bool ok = kvbench::runProgram({"curl", "-s", "-f", "-o", file, s.url}) &&
                  kvbench::runProgram(
                      {"bsdtar", "-x", "-b", "8", "-f", file, "-C", (root / "kelvoria").string()});
  const double ms = msSince(start);
  fs::remove_all(root);
  return ok ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = kvbench::roundsOption(argc, argv, kRounds);
  kv::setLogToStderr(false);
  Setup setup;
  if (!setup.start()) return 1;
  std::printf("package: %d entries, %.1f MB archive, %.1f MB unpacked\n", kEntries,
              static_cast<double>(fs::file_size(setup.archive)) / 1e6, setup.unpacked / 1e6);
  std::vector<double> ours, peer;
  int posts = 0;
  for (int round = 0; round < rounds; ++round) {
    const double a = runOurs(setup, posts);
    const double b = runPeer(setup);
    if (a < 0) std::printf("  ours failed\n");
    if (b < 0) std::printf("  curl + bsdtar failed\n");
    if (a >= 0) ours.push_back(a);
    if (b >= 0) peer.push_back(b);
  }
  const double a = kvbench::median(ours), b = kvbench::median(peer);
  std::printf("  ours            %8.1f ms median of %zu (%d progress posts)\n", a, ours.size(),
              posts);
  std::printf("  curl + bsdtar   %8.1f ms median of %zu\n", b, peer.size());
  if (a > 0 && b > 0) {
    kvbench::addRow({"download + unpack of 100 MB vs curl + bsdtar", kvbench::format(a, "ms"),
                     kvbench::format(b, "ms"), a / b, kvbench::Goal::AtMost, 1.1});
  }
  kvbench::printRows();
  ZuHttp::getInstance()->stopDownload();
  return 0;
}

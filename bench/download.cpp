// Download and unpack of a package of about 100 MB from the local content server on loopback:
// ZuHttp's download (its two GETs, the archive written under its working name, unpacked, the
// marker written, progress posted to the main-thread queue) against `curl -o FILE` followed by
// `bsdtar -x -b 8` of that file, both spawned directly (no shell). Every run gets fresh folders
// (made and removed outside the timing); each round runs ours and the peer on every core and then
// both pinned to two cores, each to the two fastest just before it starts (the content server's
// threads, started before, stay unpinned: it stands for the network). Figures are medians of the
// rounds: wall time, and CPU time (user + system of this process, the server's share included for
// both sides, and of its children).
// --rounds=N sets their number.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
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

namespace {

constexpr int kEntries = 600;
constexpr size_t kMinEntry = 100 * 1024;
constexpr size_t kMaxEntry = 340 * 1024;
constexpr int kRounds = 5;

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

// The app's main thread sleeps until a post wakes it (the window waits for events, and a post
// sends one); this one does the same rather than polling the queue.
std::mutex g_postedMutex;
std::condition_variable g_postedSignal;
bool g_posted = false;

void wakeOnPost() {
  {
    std::lock_guard<std::mutex> lock(g_postedMutex);
    g_posted = true;
  }
  g_postedSignal.notify_one();
}

void waitForPost() {
  std::unique_lock<std::mutex> lock(g_postedMutex);
  g_postedSignal.wait_for(lock, std::chrono::milliseconds(100), [] { return g_posted; });
  g_posted = false;
}

// Ours, as the shop runs it: the download thread fetches and unpacks, the main thread runs the
// posted progress and completion.
kvbench::Cost runOurs(Setup& s, int& progressPosts) {
  const fs::path root = s.freshFolder();
  fs::create_directories(root / "kelvoria");
  ZuGlobalVal::LOCAl_PATH = root.string() + "/";
  bool installed = false;
  progressPosts = 0;
  ZuHttp* http = ZuHttp::getInstance();
  http->setDownloadHandlers([&](int, double) { ++progressPosts; },
                            [&](bool ok) { installed = ok; });
  kv::TaskQueue& queue = kv::Director::getInstance()->getTaskQueue();
  queue.setWakeHandler(wakeOnPost);
  const kvbench::Cost cost = kvbench::measure([&] {
    http->downloadStickerFile(s.url, -1, (root / "kelvoria" / "package.zip").string());
    while (http->isDownloading()) {
      if (queue.drain() == 0) waitForPost();
    }
    return true;
  });
  http->setDownloadHandlers(nullptr, nullptr);
  queue.setWakeHandler(nullptr);
  fs::remove_all(root);
  return installed ? cost : kvbench::Cost{};
}

kvbench::Cost runPeer(Setup& s) {
  const fs::path root = s.freshFolder();
  const std::string file = (root / "package.zip").string();
  fs::create_directories(root / "kelvoria");
  const kvbench::Cost cost = kvbench::measure([&] {
    return kvbench::runProgram({"curl", "-s", "-f", "-o", file, s.url}) &&
           kvbench::runProgram(
               {"bsdtar", "-x", "-b", "8", "-f", file, "-C", (root / "kelvoria").string()});
  });
  fs::remove_all(root);
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = kvbench::roundsOption(argc, argv, kRounds);
  kv::setLogToStderr(false);
  Setup setup;
  if (!setup.start()) return 1;
  std::printf("package: %d entries, %.1f MB archive, %.1f MB unpacked\n", kEntries,
              static_cast<double>(fs::file_size(setup.archive)) / 1e6, setup.unpacked / 1e6);
  const std::vector<kvbench::Cores> cores = kvbench::coreRounds();
  std::vector<kvbench::CostRuns> ours(cores.size()), peer(cores.size());
  int posts = 0;
  for (int round = 0; round < rounds; ++round) {
    for (size_t c = 0; c < cores.size(); ++c) {
      const kvbench::Cost a = kvbench::onCores(cores[c], [&] { return runOurs(setup, posts); });
      const kvbench::Cost b = kvbench::onCores(cores[c], [&] { return runPeer(setup); });
      if (a.wallMs < 0) std::printf("  ours failed\n");
      if (b.wallMs < 0) std::printf("  curl + bsdtar failed\n");
      if (a.wallMs >= 0) ours[c].add(a);
      if (b.wallMs >= 0) peer[c].add(b);
    }
  }
  // Ours over the peer's time: lower is better.
  const double goals[] = {1.1, 0.6};
  for (size_t c = 0; c < cores.size(); ++c) {
    const kvbench::Cost a = ours[c].median(), b = peer[c].median();
    std::printf("  ours%-12s     %8.1f ms %8.1f ms CPU, median of %zu (%d progress posts)\n",
                cores[c].name, a.wallMs, a.cpuMs, ours[c].wall.size(), posts);
    std::printf("  curl + bsdtar%-12s%8.1f ms %8.1f ms CPU, median of %zu\n", cores[c].name,
                b.wallMs, b.cpuMs, peer[c].wall.size());
    if (a.wallMs > 0 && b.wallMs > 0) {
      kvbench::addRow({std::string("download + unpack of 100 MB vs curl + bsdtar") + cores[c].name,
                       kvbench::costText(a.wallMs, a.cpuMs), kvbench::costText(b.wallMs, b.cpuMs),
                       a.wallMs / b.wallMs, kvbench::Goal::AtMost, goals[c]});
    }
  }
  kvbench::printRows();
  ZuHttp::getInstance()->stopDownload();
  return 0;
}

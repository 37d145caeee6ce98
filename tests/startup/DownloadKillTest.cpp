// A package download killed at every stage through the real runner and the content server: while
// the archive arrives (sent slowly), while it unpacks, while its files move into the package tree
// and right after the marker is written. After a restart of the runner nothing counts as installed
// that is not whole, the package tree holds the package whole or nothing of it, and the working
// files of the killed download are gone.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>

#include "net/NetTestSupport.h"
#include "support/Emulation.h"
#include "support/HeadlessTestSupport.h"
#include "tools/content-server/ContentServer.h"
#include "tools/zip-fixtures/ZipFixtures.h"

namespace {

namespace fs = std::filesystem;
using nettest::readFile;
using nettest::writeFile;

constexpr int kEntries = 2000;
constexpr size_t kEntryBytes = 1000;
constexpr long kArchiveBytesPerSecond = 2'000'000;
constexpr const char* kArchive = "pk_kill.zip";
constexpr const char* kPackageFolder = "kelvoria/.package/kill/pk_kill/00";
constexpr const char* kStagedFolder = "kelvoria/.pk_kill.zip.stage/.package/kill/pk_kill/00";
// A hang guard only: the kill point is normally reached within seconds.
const auto kRunLimit = kvtest::realTimeLimit(std::chrono::seconds(180));

enum class Stage { Transfer, Unpack, Move, Marker };

struct KillPoint {
  Stage stage;
  double value;  // share of the archive received, entries unpacked, or entries moved in
};

const char* stageName(Stage stage) {
  switch (stage) {
    case Stage::Transfer:
      return "Transfer";
    case Stage::Unpack:
      return "Unpack";
    case Stage::Move:
      return "Move";
    case Stage::Marker:
      break;
  }
  return "Marker";
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// KillPoint; without it a failure would print the raw bytes of the struct.
void PrintTo(const KillPoint& p, std::ostream* os) {
  *os << stageName(p.stage) << " " << p.value;
}

std::string entryName(int i) {
  return ".package/kill/pk_kill/00/item_" + std::to_string(i);
}
// The letter changes with the index (entry 0 is all "a", entry 27 all "b"), so data written under
// a neighbour's name is noticed as well as a short file.
std::string entryData(int i) {
  return std::string(kEntryBytes, static_cast<char>('a' + i % 26));
}

// Starts the runner on `script`; returns its pid.
pid_t startRunner(const fs::path& temp, const std::string& actionUrl, const fs::path& script) {
  const std::string runner = KELVORIA_BINARY_DIR "/kelvoria";
  const std::string data = (temp / "data").string();
  const std::string hostLog = (temp / "host.log").string();
  const std::string output = (temp / "runner.out").string();
  const kvtest::ProgramLine line(runner, {"--headless", "--data", data, "--server", actionUrl,
                                          "--host-log", hostLog, "--script", script.string()});
  // Opened before the fork, for the same reason the command line is made before it.
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const pid_t pid = fork();
  if (pid == 0) {
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    line.exec();
    _exit(127);
  }
  if (out >= 0) close(out);
  return pid;
}

// The folder may not exist yet and changes while the runner unpacks into it. The error_code forms
// turn a missing folder into 0 and end the count early on a failure, instead of throwing.
int unpackedEntries(const fs::path& folder) {
  std::error_code error;
  int n = 0;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    ++n;
  return n;
}

class DownloadKillTest : public ::testing::TestWithParam<KillPoint> {};

}  // namespace

TEST_P(DownloadKillTest, NothingIsInstalledThatIsNotWholeAfterARestart) {
  if (!kv::HeadlessGLView::create(64, 64)) GTEST_SKIP() << "no headless GL (EGL) on this machine";
  ASSERT_TRUE(fs::exists(KELVORIA_BINARY_DIR "/kelvoria")) << "build the whole tree";
  kvtest::TempDir temp;
  const fs::path root = temp.path / "server";
  writeFile(root / "catalogue.json",
            R"({"format": 1, "files_path": "/sticker309/files/", "user": {"code": "U1",
            "nickname": "K"}, "notice_no": 0, "notices": [], "ads": [], "banners": [],
            "packages": [{"code": "pk_kill.zip", "title": "Kill", "subtitle": "Sub",
            "type": "body", "category": "top", "flag": "", "price": 0, "downloads": 1,
            "icon": "icons/none.png", "preview": "previews/none.png",
            "archive": "a/pk_kill.zip"}]})");
  std::vector<kvzip::ZipEntry> entries;
  for (int i = 0; i < kEntries; ++i)
    entries.push_back({entryName(i), entryData(i), true});
  const fs::path served = root / "files" / "a" / kArchive;
  fs::create_directories(served.parent_path());
  ASSERT_TRUE(kvzip::writeZip(served.string(), entries));
  const auto archiveBytes = static_cast<double>(fs::file_size(served));

  kvserver::ContentServer::Options options;
  options.root = root.string();
  options.faults.add(kvserver::FaultRule{kvserver::FaultRule::Kind::Rate,
                                         std::string("*/") + kArchive, kArchiveBytesPerSecond});
  kvserver::ContentServer server(options);
  std::string error;
  ASSERT_TRUE(server.start(error)) << error;

  // To the shop, the first row, its download; then the runner stays until it is killed. An idle
  // ends as soon as no answer is pending: its bound only keeps a loaded machine from cutting the
  // start-up short, so it is generous.
  const std::string toTheShop =
      "wait 2.5\nidle 60\nwait 0.5\ntap btn_close\nwait 0.5\ntap btn_shop\nidle 60\nwait 1\n";
  writeFile(temp.path / "download.txt",
            toTheShop + "down 0 320 486\nup 0 320 486\nidle 60\nwait 1\ntap btn_download\n" +
                "idle 60\nwait 6000\n");
  // The help was closed for good on the first start: the restart goes straight to the shop.
  writeFile(temp.path / "restart.txt",
            "wait 2.5\nidle 60\nwait 0.5\ntap btn_shop\nidle 60\nwait 1\n");

  const fs::path home = temp.path / "data" / "kelvoria";
  const fs::path partial = home / (std::string(".") + kArchive + ".part");
  const fs::path marker = home / kArchive;
  const KillPoint point = GetParam();
  auto reached = [&] {
    if (fs::exists(marker)) return true;  // the last stage: later ones count as reached
    switch (point.stage) {
      case Stage::Transfer: {
        std::error_code e;
        const auto size = fs::file_size(partial, e);
        return !e && static_cast<double>(size) >= point.value * archiveBytes;
      }
      case Stage::Unpack:
        return unpackedEntries(temp.path / "data" / kStagedFolder) +
                   unpackedEntries(temp.path / "data" / kPackageFolder) >=
               point.value;
      case Stage::Move:
        return unpackedEntries(temp.path / "data" / kPackageFolder) >= point.value;
      case Stage::Marker:
        return false;
    }
    return false;
  };

  const pid_t pid = startRunner(temp.path, server.actionUrl(), temp.path / "download.txt");
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  bool killed = false;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (reached()) {
      kill(pid, SIGKILL);
      killed = true;
      std::error_code e;
      const auto received = fs::file_size(partial, e);
      std::printf(
          "killed with %lld archive bytes of %.0f, %d entries unpacked, %d moved in, "
          "marker %s\n",
          e ? -1LL : static_cast<long long>(received), archiveBytes,
          unpackedEntries(temp.path / "data" / kStagedFolder),
          unpackedEntries(temp.path / "data" / kPackageFolder),
          fs::exists(marker) ? "written" : "absent");
      break;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (!killed) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  ASSERT_TRUE(killed) << "the download did not reach its kill point\n"
                      << readFile(temp.path / "runner.out");

  // The next start clears the working files; the marker stands only for a whole package.
  const pid_t again = startRunner(temp.path, server.actionUrl(), temp.path / "restart.txt");
  ASSERT_GT(again, 0);
  waitpid(again, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFile(temp.path / "runner.out");
  for (const auto& e : fs::directory_iterator(home)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name != std::string(".") + kArchive + ".part" &&
                name != std::string(".") + kArchive + ".marker" &&
                name != std::string(".") + kArchive + ".stage")
        << "leftover " << name;
  }
  if (!fs::exists(marker)) {
    EXPECT_EQ(unpackedEntries(temp.path / "data" / kPackageFolder), 0)
        << "a package that is not installed left files in the tree";
  }
  if (fs::exists(marker)) {
    EXPECT_EQ(readFile(marker), "0");
    for (int i = 0; i < kEntries; ++i) {
      ASSERT_EQ(readFile(temp.path / "data" / kPackageFolder / ("item_" + std::to_string(i))),
                entryData(i))
          << "installed but entry " << i << " is not whole";
    }
  }
  if (point.stage == Stage::Marker) {
    EXPECT_TRUE(fs::exists(marker)) << "a written marker stays";
  }
  if (point.stage == Stage::Move) {
    EXPECT_TRUE(fs::exists(marker)) << "an install killed while moving in is finished";
  }
}

INSTANTIATE_TEST_SUITE_P(
    KillRuns, DownloadKillTest,
    ::testing::Values(KillPoint{Stage::Transfer, 0.0}, KillPoint{Stage::Transfer, 0.1},
                      KillPoint{Stage::Transfer, 0.2}, KillPoint{Stage::Transfer, 0.3},
                      KillPoint{Stage::Transfer, 0.4}, KillPoint{Stage::Transfer, 0.5},
                      KillPoint{Stage::Transfer, 0.6}, KillPoint{Stage::Transfer, 0.7},
                      KillPoint{Stage::Transfer, 0.8}, KillPoint{Stage::Transfer, 0.95},
                      KillPoint{Stage::Unpack, 1}, KillPoint{Stage::Unpack, 200},
                      KillPoint{Stage::Unpack, 400}, KillPoint{Stage::Unpack, 700},
                      KillPoint{Stage::Unpack, 1000}, KillPoint{Stage::Unpack, 1300},
                      KillPoint{Stage::Unpack, 1600}, KillPoint{Stage::Unpack, 1900},
                      KillPoint{Stage::Unpack, 1999}, KillPoint{Stage::Move, 1},
                      KillPoint{Stage::Move, 1000}, KillPoint{Stage::Marker, 0}),
    [](const auto& info) {
      const KillPoint& p = info.param;
      return std::string(stageName(p.stage)) + "_" +
             std::to_string(static_cast<int>(p.value * (p.stage == Stage::Transfer ? 100 : 1)));
    });

// Package downloads through the content server: two plain GETs, progress in order before the
// end, unpacking below root + "kelvoria" under a working name, the marker written only when every
// entry unpacked, the host delivering the archive itself, and failing transfers or bad archives
// that leave nothing behind and are not reported as installed.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include <sys/resource.h>

#include "core/bridge/HostBackend.h"
#include "core/bridge/HostBridge.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "core/store/ZuStorage.h"
#include "engine/base/Log.h"
#include "net/NetTestSupport.h"
#include "tools/zip-fixtures/ZipFixtures.h"

using namespace nettest;
using namespace kvzip;
using kvserver::FaultRule;

namespace {

// A host that delivers the archive itself: it stores `archive` at the path it is given.
class ObbHost : public HostBackend {
 public:
  explicit ObbHost(std::string archive) : m_archive(std::move(archive)) {}
  // Not copyable, because the bridge is given the address of one object and the test reads the
  // recorded calls from that same object.
  ObbHost(const ObbHost&) = delete;
  HostCallResult callStatic(const std::string& name, const std::string&,
                            const std::vector<std::string>& args) override {
    // Other host calls get a default result and are not recorded, so a test that counts calls
    // counts requests for the archive alone.
    if (name != "androidObb") return {};
    calls.push_back(args);
    // The second argument is the path to store at. A call with another number of arguments is
    // still recorded, so it fails the comparison in the test instead of reading past the end of
    // the vector.
    if (args.size() == 2) writeFile(args[1], m_archive);
    return {true, "", true};
  }
  std::vector<std::vector<std::string>> calls;

 private:
  std::string m_archive;
};

// Every file or folder directly in `folder` whose name starts with "." but the package tree: the
// working names of a download and its install.
std::vector<std::string> hiddenEntries(const fs::path& folder) {
  std::vector<std::string> out;
  // Looks at one level only, and throws when the folder is missing, so the tests create or fill it
  // first.
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // The package tree has a dotted name too but is meant to stay. A directory entry has a name of
    // at least one character, so reading the first one is within bounds.
    if (name[0] == '.' && name != ".package") out.push_back(name);
  }
  return out;
}

// Every file below `folder` with its bytes, and every folder ("name/" -> "").
std::map<std::string, std::string> treeOf(const fs::path& folder) {
  // The map is sorted by path, so two snapshots compare equal whatever order the file system lists
  // its entries in.
  std::map<std::string, std::string> out;
  // A missing folder gives the same empty map as an empty one, so comparing with an empty map
  // accepts either.
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string rel = e.path().lexically_relative(folder).string();
    if (e.is_directory()) {
      // The slash keeps an empty folder "a/" apart from an empty file "a", so a stray folder left
      // by a failed install shows up in a comparison.
      out[rel + "/"] = "";
    } else {
      out[rel] = readFile(e.path());
    }
  }
  return out;
}

// What the two download handlers have reported since the last reset. The handlers write to the
// fixture's one member, so a test with a table of cases assigns a fresh Events at the start of
// each case, or the reports of the case before would be counted again.
struct Events {
  std::vector<std::pair<int, double>> progress;
  std::vector<bool> finished;
  // Set by the progress handler when a finish was recorded before it ran. It stays set until the
  // whole struct is replaced.
  bool progressAfterFinish = false;
};

// Gives each test its own folder and points the process-wide download state at it: the path
// global, the handlers of the ZuHttp singleton and the host backend. These outlive a test, so what
// a test sets here has to be undone before the next one runs.
class DownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root.path / "kelvoria");
    ZuGlobalVal::LOCAl_PATH = root.path.string() + "/";
    // Both handlers capture the fixture, so they have to be taken out again before it is
    // destroyed.
    ZuHttp::getInstance()->setDownloadHandlers(
        [this](int bytes, double total) {
          if (!events.finished.empty()) events.progressAfterFinish = true;
          events.progress.emplace_back(bytes, total);
        },
        [this](bool installed) { events.finished.push_back(installed); });
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, possibly with a download still running. It is
    // stopped first, while the fixture's events and folder still exist, and only then are the
    // handlers and the global path cleared.
    ZuHttp::getInstance()->stopDownload();
    ZuHttp::getInstance()->setDownloadHandlers(nullptr, nullptr);
    HostBridge::setBackend(nullptr);
    ZuGlobalVal::LOCAl_PATH.clear();
  }
  // Serves a package archive at /files/a/pk.zip.
  std::string writePackage(ServerFixture& fixture) {
    // The path below the server's folder mirrors the address: files/a/pk.zip on disk is served as
    // /files/a/pk.zip.
    const fs::path archive = fixture.dir.path / "files" / "a" / "pk.zip";
    fs::create_directories(archive.parent_path());
    EXPECT_TRUE(
        writeZip(archive.string(), {{".package/auth/pk/icon", "ICON"},
                                    {".package/auth/pk/00/icon_1", std::string(70000, 'i')}}));
    // The size of the finished zip, not of its entries, because progress counts the bytes
    // transferred.
    archiveSize = fs::file_size(archive);
    return fixture.server->baseUrl() + "/files/a/pk.zip";
  }
  // Runs the queued main-thread work until the download is over. False means it was still running
  // when the wait gave up, so callers assert on the result before they look at files or events.
  bool waitFinished() {
    return drainUntil([] { return !ZuHttp::getInstance()->isDownloading(); });
  }
  // The path handed to the download. After a successful install it holds the marker "0" and not
  // the archive, so its mere existence means that the package is installed.
  fs::path archivePath() const { return root.path / "kelvoria" / "pk.zip"; }
  fs::path installedIcon() const { return root.path / "kelvoria/.package/auth/pk/icon"; }

  TempDir root;
  Events events;
  // Set by writePackage, and 0 in tests that build their own archive.
  uintmax_t archiveSize = 0;
};

}  // namespace

TEST_F(DownloadTest, FetchesWithTwoPlainGetsReportsProgressAndUnpacks) {
  ServerFixture fixture;
  const std::string url = writePackage(fixture);
  // Has to exist before the download starts, since the line it looks for is logged while the
  // download runs.
  kv::LogCapture log;
  ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
  EXPECT_TRUE(ZuHttp::getInstance()->isDownloading());
  ASSERT_TRUE(waitFinished());

  ASSERT_EQ(events.finished, std::vector<bool>{true});
  // How many depends on how fast the archive came; the install is the same either way.
  EXPECT_TRUE(log.contains("entries unpacked while downloading: "));
  EXPECT_FALSE(events.progressAfterFinish);
  uintmax_t received = 0;
  for (const auto& [bytes, total] : events.progress) {
    // Each report carries the bytes since the one before, not a running sum, so only their total
    // can be compared with the archive's size.
    received += static_cast<uintmax_t>(bytes);
    EXPECT_EQ(total, static_cast<double>(archiveSize));
  }
  EXPECT_EQ(received, archiveSize);
  EXPECT_EQ(readFile(installedIcon()), "ICON");
  EXPECT_EQ(fs::file_size(root.path / "kelvoria/.package/auth/pk/00/icon_1"), 70000u);
  // The archive was fetched and unpacked under a working name; only the marker is left.
  EXPECT_EQ(readFile(archivePath()), "0");
  EXPECT_TRUE(hiddenEntries(root.path / "kelvoria").empty());
  EXPECT_FALSE(ZuHttp::getInstance()->hasDownloadThread()) << "joined when it ended";

  const auto requests = fixture.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& r : requests) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/files/a/pk.zip");
    EXPECT_EQ(r.header("CMD"), "<missing>");  // no command headers on archive transfers
  }
}

TEST_F(DownloadTest, WithoutLengthTheTotalIsMinusOne) {
  kvserver::FaultRules faults;
  // A chunked answer carries no Content-Length, so the size is unknown until the body ends, and
  // each report has to say so.
  ASSERT_TRUE(faults.add(FaultRule::Kind::Chunked, "/files/a/*"));
  ServerFixture fixture(faults);
  ZuHttp::getInstance()->downloadStickerFile(writePackage(fixture), -1, archivePath().string());
  ASSERT_TRUE(waitFinished());
  ASSERT_EQ(events.finished, std::vector<bool>{true});
  ASSERT_FALSE(events.progress.empty());
  for (const auto& p : events.progress)
    EXPECT_EQ(p.second, -1.0);
  EXPECT_EQ(readFile(installedIcon()), "ICON");
}

// A package of several megabytes arrives in hundreds of blocks; the screen is told only when the
// bar can move: with a length once per whole percent, without one once per megabyte, always
// adding up to the whole archive and never after the end.
TEST_F(DownloadTest, ProgressReportsAreCoalescedAndEndAtTheWholeArchive) {
  struct Case {
    const char* name;
    bool chunked;
  };
  const Case cases[] = {{"with a length", false}, {"without a length (chunked)", true}};
  // The fixed seed gives the same bytes on every run. Random bytes hardly compress, so the 6291456
  // bytes of noise keep the archive at about that size and the transfer long enough to be cut into
  // many blocks.
  std::mt19937 random(7);
  std::string noise(6 << 20, '\0');
  for (char& c : noise)
    c = static_cast<char>(random() & 0xff);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = Events();
    // The case before left its marker and files here. Without a clean folder the second case could
    // pass on the first one's install.
    fs::remove_all(root.path / "kelvoria");
    fs::create_directories(root.path / "kelvoria");
    kvserver::FaultRules faults;
    if (c.chunked) {
      ASSERT_TRUE(faults.add(FaultRule::Kind::Chunked, "/files/a/*"));
    }
    ServerFixture fixture(faults);
    const fs::path archive = fixture.dir.path / "files" / "a" / "big.zip";
    fs::create_directories(archive.parent_path());
    ASSERT_TRUE(writeZip(archive.string(), {{".package/auth/pk/icon", "ICON"},
                                            {".package/auth/pk/noise.bin", noise, true}}));
    const uintmax_t size = fs::file_size(archive);
    ZuHttp::getInstance()->downloadStickerFile(fixture.server->baseUrl() + "/files/a/big.zip", -1,
                                               archivePath().string());
    ASSERT_TRUE(waitFinished());
    ASSERT_EQ(events.finished, std::vector<bool>{true});
    EXPECT_FALSE(events.progressAfterFinish);
    ASSERT_FALSE(events.progress.empty());

    uintmax_t received = 0;
    // Starts below zero so that a first report which still rounds down to 0 percent counts as a
    // move.
    int shown = -1;  // the percent the detail screen's bar would show
    for (const auto& [bytes, total] : events.progress) {
      EXPECT_GT(bytes, 0);
      received += static_cast<uintmax_t>(bytes);
      if (c.chunked) {
        EXPECT_EQ(total, -1.0);
        // Without a total there is no percentage to compute; the number of reports is bounded
        // after the loop instead.
        continue;
      }
      EXPECT_EQ(total, static_cast<double>(size));
      // The cast cuts off the fraction: of 6300000 bytes, 62999 received give 0 and 63000 give 1.
      // Two reports in a row with the same whole percent therefore fail the next check.
      const int percent = static_cast<int>(static_cast<double>(received) / total * 100.0);
      EXPECT_GT(percent, shown) << "a report that does not move the bar";
      shown = percent;
    }
    EXPECT_EQ(received, size);
    if (c.chunked) {
      // One report for each full step and one for the rest: an archive of two and a half steps may
      // give at most 2 + 1 = 3 reports.
      EXPECT_LE(events.progress.size(), size / ZuHttp::kProgressStepBytes + 1);
    } else {
      EXPECT_EQ(shown, 100);
      // The whole percents from 0 to 100 are 101 values, and each may be reported once.
      EXPECT_LE(events.progress.size(), 101u);
    }
    EXPECT_EQ(fs::file_size(root.path / "kelvoria/.package/auth/pk/noise.bin"), noise.size());
  }
}

TEST_F(DownloadTest, TheHostDeliveringTheArchiveSkipsTheTransfer) {
  ServerFixture fixture;
  const std::string url = writePackage(fixture);
  // Read back from the server's folder so that the cases can hand over the very archive the
  // address names, whole or cut. The server must still see no request, which shows that the bytes
  // came from the host.
  const std::string zip = readFile(fixture.dir.path / "files" / "a" / "pk.zip");
  struct Case {
    const char* name;
    std::string delivered;
    bool installed;
    bool installedBefore;  // an earlier install of the package, marker and files
  };
  const std::vector<Case> cases = {
      {"a whole archive installs", zip, true, false},
      {"a body that is no zip leaves nothing at the marker", "<html>error</html>", false, false},
      {"a cut archive leaves nothing at the marker", zip.substr(0, zip.size() / 2), false, false},
      {"a whole archive installs again", zip, true, true},
      {"a broken one keeps the earlier install", zip.substr(0, zip.size() / 2), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = Events();
    fs::remove_all(root.path / "kelvoria");
    fs::create_directories(root.path / "kelvoria");
    if (c.installedBefore) {
      // An earlier install is imitated by its two traces, the marker and an icon with other bytes,
      // so that afterwards old and new can be told apart.
      writeFile(archivePath(), "0");
      writeFile(installedIcon(), "OLD ICON");
    }
    // Lives for one case only, while the bridge keeps being asked through its address. The backend
    // is therefore reset at the end of the loop body, before this object goes.
    ObbHost host(c.delivered);
    HostBridge::setBackend(&host);
    ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
    ASSERT_TRUE(waitFinished());
    ASSERT_EQ(host.calls.size(), 1u);
    // The host is handed the package's own path, as a phone host expects.
    EXPECT_EQ(host.calls[0], (std::vector<std::string>{url, archivePath().string()}));
    // Comparing the whole vector also checks that the end was reported exactly once.
    EXPECT_EQ(events.finished, std::vector<bool>{c.installed});
    EXPECT_TRUE(events.progress.empty());
    EXPECT_TRUE(fixture.requests().empty());
    if (c.installed) {
      EXPECT_EQ(readFile(installedIcon()), "ICON");
    } else if (c.installedBefore) {
      EXPECT_EQ(readFile(installedIcon()), "OLD ICON");
    } else {
      // Checks the folder and not just the icon, so an empty folder left by a failed unpacking
      // fails too.
      EXPECT_FALSE(fs::exists(root.path / "kelvoria/.package/auth"));
    }
    // Only a marker stands at the package's path, and only for an installed package.
    EXPECT_EQ(fs::exists(archivePath()), c.installed || c.installedBefore);
    if (fs::exists(archivePath())) {
      EXPECT_EQ(readFile(archivePath()), "0");
    }
    EXPECT_TRUE(hiddenEntries(root.path / "kelvoria").empty());
    HostBridge::setBackend(nullptr);
  }
}

TEST_F(DownloadTest, FailedTransfersAndBadArchivesLeaveNothingAndAreNotInstalled) {
  using Serve = std::function<void(const fs::path& archive)>;
  const Serve noZip = [](const fs::path& archive) { writeFile(archive, "<html>oops</html>"); };
  // A zip keeps its central directory at the end, so the first half alone has local entries but no
  // directory to confirm them.
  const Serve halfZip = [](const fs::path& archive) {
    fs::resize_file(archive, fs::file_size(archive) / 2);
  };
  // The entry is written so that its text stands unchanged in the archive and can be found there.
  // Flipping one bit turns "ICON" into "ICOn"; the length stays the same, so only the checksum can
  // tell.
  const Serve badCrc = [](const fs::path& archive) {
    ASSERT_TRUE(writeZip(archive.string(), {{".package/auth/pk/icon", "ICON-DATA-CRC", true}}));
    std::string data = readFile(archive);
    data[data.find("ICON-DATA-CRC") + 3] ^= 0x20;
    writeFile(archive, data);
  };
  const Serve onlyOutside = [](const fs::path& archive) {
    ASSERT_TRUE(writeZip(archive.string(), {{"auth/pk/icon", "ICON"}, {"other.zip", "0"}}));
  };
  const Serve onlyFolders = [](const fs::path& archive) {
    ASSERT_TRUE(writeZip(archive.string(), {{".package/auth/", ""}, {".package/auth/pk/", ""}}));
  };
  // Holds one good entry beside two outside the tree. The names are chosen to do visible harm if
  // they were unpacked: history_body.txt already exists in the target folder, and other.zip would
  // look like the marker of another package.
  const Serve outsideOnly = [](const fs::path& archive) {
    ASSERT_TRUE(writeZip(
        archive.string(),
        {{".package/auth/pk/icon", "ICON"}, {"history_body.txt", "FORGED"}, {"other.zip", "0"}}));
  };
  struct Case {
    const char* name;
    // Without a kind the server answers normally and the fault lies in the archive itself, which
    // the serve function rewrites after writePackage has made a good one.
    std::optional<FaultRule::Kind> kind;
    const char* arg;
    Serve serve;
    size_t requests;  // the first request's failure ends the download
    bool installed;
  };
  // The request counts tell where a download ends. A status or a dropped connection already fails
  // the first request, so there is one. A cut body or a bad archive gets past it and fails on the
  // second, so there are two.
  const std::vector<Case> cases = {
      {"status 404", FaultRule::Kind::Status, "/files/a/*=404", nullptr, 1, false},
      {"status 500", FaultRule::Kind::Status, "/files/a/*=500", nullptr, 1, false},
      {"body cut", FaultRule::Kind::Cut, "/files/a/*=100", nullptr, 2, false},
      {"connection dropped", FaultRule::Kind::Drop, "/files/a/*", nullptr, 1, false},
      {"status 200 with an error page", std::nullopt, "", noZip, 2, false},
      {"status 200 with half an archive", std::nullopt, "", halfZip, 2, false},
      {"an entry failing its CRC", std::nullopt, "", badCrc, 2, false},
      {"entries outside the package tree are skipped", std::nullopt, "", outsideOnly, 2, true},
      {"an archive of entries outside the tree installs nothing", std::nullopt, "", onlyOutside, 2,
       false},
      {"an archive of folders only installs nothing", std::nullopt, "", onlyFolders, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = Events();
    fs::remove_all(root.path / "kelvoria");
    fs::create_directories(root.path / "kelvoria");
    // Stands for the app's own files beside the package tree. It has to survive each case
    // unchanged, including the one whose archive carries an entry of the same name.
    writeFile(root.path / "kelvoria/history_body.txt", "HISTORY");
    kvserver::FaultRules faults;
    if (c.kind) {
      ASSERT_TRUE(faults.add(*c.kind, c.arg));
    }
    ServerFixture fixture(faults);
    const std::string url = writePackage(fixture);
    if (c.serve) {
      c.serve(fixture.dir.path / "files" / "a" / "pk.zip");
    }
    kv::LogCapture log;
    ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(events.finished, std::vector<bool>{c.installed});
    EXPECT_EQ(fs::exists(archivePath()), c.installed);
    EXPECT_EQ(fs::exists(installedIcon()), c.installed);
    if (!c.installed) {
      EXPECT_EQ(treeOf(root.path / "kelvoria/.package"), (std::map<std::string, std::string>{}));
    }
    EXPECT_TRUE(hiddenEntries(root.path / "kelvoria").empty());
    EXPECT_EQ(readFile(root.path / "kelvoria/history_body.txt"), "HISTORY");
    EXPECT_FALSE(fs::exists(root.path / "kelvoria/other.zip"));
    EXPECT_EQ(fixture.requests().size(), c.requests);
    if (c.kind) {
      EXPECT_TRUE(log.contains("download failed"));
    }
  }
}

// A package installs whole or not at all: an archive with one bad entry, or one that meets a full
// disk, leaves the package tree exactly as it was, an earlier install of the same package (files
// and marker) and the files of other packages untouched.
TEST_F(DownloadTest, AFailedDownloadAgainLeavesTheTreeAsItWas) {
  // Larger than the 20000-byte file limit set below, so that unpacking this entry is what meets
  // the full disk.
  const std::string big(70000, 'n');
  struct Case {
    const char* name;
    std::function<void(const fs::path& archive)> spoil;
    bool fullDisk;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"an entry failing its CRC",
       [](const fs::path& a) {
         std::string data = readFile(a);
         // Turns the "-" after "BAD" (0x2d) into 0x0d. The entry keeps its length, so it unpacks
         // to the end and fails only at the checksum.
         data[data.find("BAD-ENTRY-DATA") + 3] ^= 0x20;
         writeFile(a, data);
       },
       false, "zip entry crc error: .package/auth/pk/zz.bin"},
      {"an unsupported method",
       [](const fs::path& a) {
         // The method is a two-byte little-endian number, so 0c 00 reads as 12, the number in the
         // expected log line. The length is passed along because the zero byte would otherwise end
         // the string. The result 2 stands for the local and the central header, which must agree.
         ASSERT_EQ(patchHeaders(a.string(), ".package/auth/pk/zz.bin", kLocalMethodOffset,
                                kCentralMethodOffset, std::string("\x0c\x00", 2)),
                   2);
       },
       false, "zip entry method 12 not supported"},
      {"an encrypted entry",
       [](const fs::path& a) {
         // Bit 0 of the flags marks an entry as encrypted. It is set in both headers, as the count
         // of 2 confirms.
         ASSERT_EQ(patchHeaders(a.string(), ".package/auth/pk/zz.bin", kLocalFlagOffset,
                                kCentralFlagOffset, std::string("\x01\x00", 2)),
                   2);
       },
       false, "zip entry encrypted"},
      {"a full disk", nullptr, true, "zip entry write error (File too large)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events = Events();
    fs::remove_all(root.path / "kelvoria");
    writeFile(archivePath(), "0");
    writeFile(installedIcon(), "OLD ICON");
    writeFile(root.path / "kelvoria/.package/auth/pk/00/icon_1", "OLD BODY");
    writeFile(root.path / "kelvoria/.package/other/pk2/icon", "OTHER");
    // Taken after the earlier install is laid out and before the download, over the whole folder.
    // The comparison at the end thus covers the marker, the other package and leftover working
    // files at once.
    const auto before = treeOf(root.path / "kelvoria");

    ServerFixture fixture;
    const fs::path served = fixture.dir.path / "files" / "a" / "pk.zip";
    fs::create_directories(served.parent_path());
    // The entry to be spoiled comes last, so good ones precede it. If they went straight into the
    // tree, the new icon or the folder 01, which the old install lacks, would show in the
    // comparison.
    ASSERT_TRUE(writeZip(served.string(), {{".package/auth/pk/icon", "NEW ICON"},
                                           {".package/auth/pk/00/icon_1", big},
                                           {".package/auth/pk/01/icon_1", "NEW SET"},
                                           {".package/auth/pk/zz.bin", "BAD-ENTRY-DATA", true}}));
    if (c.spoil) c.spoil(served);
    const std::string url = fixture.server->baseUrl() + "/files/a/pk.zip";
    // Declared outside the branch so that the host outlives the download that calls it.
    std::optional<ObbHost> host;
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the file size limit. Ignored, it
    // lets the write fail with EFBIG instead, which is the "File too large" in the expected log
    // line.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    if (c.fullDisk) {
      // The host hands the archive over; every write past the limit fails, as on a full disk.
      host.emplace(readFile(served));
      HostBridge::setBackend(&*host);
      struct rlimit small = saved;
      // Only the soft limit is lowered, so the saved one can be put back. The host writes the
      // archive under the same limit, so the archive itself has to stay below 20000 bytes.
      small.rlim_cur = 20000;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    kv::LogCapture log;
    ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
    // Kept in a variable and asserted later: a failed ASSERT would return at once and leave the
    // small limit, the ignored signal and the backend in force for the tests that follow.
    const bool finished = waitFinished();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    HostBridge::setBackend(nullptr);
    ASSERT_TRUE(finished);
    EXPECT_EQ(events.finished, std::vector<bool>{false});
    EXPECT_TRUE(log.contains(c.logged));
    EXPECT_EQ(treeOf(root.path / "kelvoria"), before);
  }
}

TEST_F(DownloadTest, LeftoversOfAnInterruptedDownloadAreRemovedAtTheNext) {
  ServerFixture fixture;
  const std::string url = writePackage(fixture);
  const fs::path home = root.path / "kelvoria";
  // Working names are a dot, the archive's name and an ending. Two belong to another package and
  // one to the very package being fetched, so the sweep may not depend on which package comes
  // next.
  for (const char* name : {".old.zip.part", ".old.zip.marker", ".pk.zip.part"})
    writeFile(home / name, "partial");
  // Not a working name of a download: kept.
  for (const char* name : {"keep.zip", "keep.part", ".part", "history_body.txt"})
    writeFile(home / name, "mine");
  ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
  ASSERT_TRUE(waitFinished());
  EXPECT_EQ(events.finished, std::vector<bool>{true});
  std::vector<std::string> hidden = hiddenEntries(home);
  // The bare ".part" has no archive name between the dot and the ending, so it is the one hidden
  // file that stays.
  EXPECT_EQ(hidden, std::vector<std::string>{".part"});
  for (const char* name : {"keep.zip", "keep.part", "history_body.txt"})
    EXPECT_EQ(readFile(home / name), "mine") << name;
}

// What a killed install left is settled at the next start: a working folder that was still being
// unpacked goes, and the tree never saw it; one that was committed (every entry whole) has its
// files moved in to the end and its marker put in place.
TEST_F(DownloadTest, InstallsAKilledRunLeftAreSettledAtTheNextStart) {
  const fs::path home = root.path / "kelvoria";
  writeFile(home / ".package/other/pk2/icon", "OTHER");
  // Killed while unpacking: no commit mark.
  writeFile(home / ".cut.zip.stage/.package/cut/pk/icon", "TRUNC");
  // Killed while moving in: part of it is in the tree already, the rest still staged.
  writeFile(home / ".moved.zip.stage/commit", "");
  // The staged marker. Finishing the install has to move it to moved.zip, which does not exist
  // yet.
  writeFile(home / ".moved.zip.stage/marker", "0");
  writeFile(home / ".moved.zip.stage/.package/moved/pk/00/icon_1", "BODY");
  writeFile(home / ".package/moved/pk/icon", "ICON");
  // Killed right after its marker moved in.
  writeFile(home / ".done.zip.stage/commit", "");
  // The marker is already in place and the stage holds only its commit mark, so nothing is left to
  // move and just the empty stage has to go.
  writeFile(home / "done.zip", "0");
  kv::LogCapture log;
  // Called directly, with no download around it, so the result is the work of this call alone.
  ZuStorage::getInstance()->removeDownloadLeftovers();
  EXPECT_TRUE(log.contains("removing the install an interrupted run left: cut.zip"));
  EXPECT_TRUE(log.contains("finishing the install an interrupted run left: moved.zip"));
  // Compares the complete tree, which also proves what is absent: the three stage folders, the cut
  // package and a marker for it.
  EXPECT_EQ(treeOf(home), (std::map<std::string, std::string>{
                              {".package/", ""},
                              {".package/moved/", ""},
                              {".package/moved/pk/", ""},
                              {".package/moved/pk/00/", ""},
                              {".package/moved/pk/00/icon_1", "BODY"},
                              {".package/moved/pk/icon", "ICON"},
                              {".package/other/", ""},
                              {".package/other/pk2/", ""},
                              {".package/other/pk2/icon", "OTHER"},
                              {"done.zip", "0"},
                              {"moved.zip", "0"},
                          }));
}

TEST_F(DownloadTest, AnAddressWithoutAnArchiveNameFailsAtOnce) {
  // The address ends in a slash, so it names no file. The result is checked without draining the
  // queue, so the finish has to be reported within the call itself.
  ZuHttp::getInstance()->downloadStickerFile("http://127.0.0.1:9/a/", -1, "");
  EXPECT_EQ(events.finished, std::vector<bool>{false});
  EXPECT_FALSE(ZuHttp::getInstance()->isDownloading());
}

TEST_F(DownloadTest, StopDownloadEndsAStalledTransfer) {
  kvserver::FaultRules faults;
  ASSERT_TRUE(faults.add(FaultRule::Kind::Delay, "/files/a/*=60000"));
  ServerFixture fixture(faults);
  ZuHttp::getInstance()->downloadStickerFile(writePackage(fixture), -1, archivePath().string());
  // Waits until the server has the request, so that the stop meets a transfer under way and not
  // one that has yet to begin.
  ASSERT_TRUE(drainUntil([&] { return !fixture.requests().empty(); }));
  ZuHttp::getInstance()->stopDownload();
  EXPECT_FALSE(ZuHttp::getInstance()->isDownloading());
  // Runs whatever the download had already queued. A stopped download must report no end at all,
  // neither true nor false.
  kv::Director::getInstance()->getTaskQueue().drain();
  EXPECT_TRUE(events.finished.empty());
  EXPECT_FALSE(fs::exists(archivePath()));
}

TEST_F(DownloadTest, ASecondDownloadWhileOneRunsIsIgnored) {
  kvserver::FaultRules faults;
  // The delay of 200 ms keeps the first download busy while the second is asked for.
  ASSERT_TRUE(faults.add(FaultRule::Kind::Delay, "/files/a/*=200"));
  ServerFixture fixture(faults);
  const std::string url = writePackage(fixture);
  kv::LogCapture log;
  ZuHttp::getInstance()->downloadStickerFile(url, -1, archivePath().string());
  // Has a target of its own, so a second download that did run would leave a file that can be told
  // from the first one's.
  ZuHttp::getInstance()->downloadStickerFile(url, -1, (root.path / "kelvoria/other.zip").string());
  EXPECT_TRUE(log.contains("download already running"));
  ASSERT_TRUE(waitFinished());
  EXPECT_EQ(events.finished, std::vector<bool>{true});
  EXPECT_FALSE(fs::exists(root.path / "kelvoria/other.zip"));
}

// Package extraction against a table of small archives built here: the folder rules, repeated
// unpacking, folder-only archives, hostile names, a long name, corrupt data and CRC, a cut
// archive, planted links, unsupported methods, lying sizes, the size limit, entries outside the
// required prefix and a full disk; then batch sizes, more folders than stay open and a full disk
// inside a batch on one, two and every processor. Nothing may appear outside the target, and the
// unpacking is complete only when every entry it had to write was written whole.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "core/store/ZuHttp.h"
#include "core/store/ZuStreamUnpack.h"
#include "core/store/ZuZipExtractor.h"
#include "engine/base/Log.h"
#include "net/NetTestSupport.h"
#include "tools/zip-fixtures/ZipFixtures.h"

using namespace nettest;
using namespace kvzip;

namespace {

// Everything below `root`, as relative paths (folders end with "/").
std::set<std::string> listTree(const fs::path& root) {
  // A link is listed under its bare name: the recursive iterator does not enter linked folders by
  // default, and is_directory() follows links, so the is_symlink() test keeps the slash off. A
  // planted folder link thus shows as "a" and a real folder as "a/". A missing root gives an empty
  // set, where the iterator would throw.
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().lexically_relative(root).string();
    if (e.is_directory() && !e.is_symlink()) rel += "/";
    out.insert(rel);
  }
  return out;
}

// Damages stored data without changing its length, so headers and offsets stay valid and just the
// CRC no longer fits. The text must be stored uncompressed, or it is not found. In the 49-byte
// payload the byte at index 24 changes, 'b' to 'B'.
void flipByteOf(const fs::path& file, const std::string& inside) {
  std::string data = readFile(file);
  const size_t at = data.find(inside);
  ASSERT_NE(at, std::string::npos);
  data[at + inside.size() / 2] ^= 0x20;
  writeFile(file, data);
}

// Overwrites a header field of entry `entry` in both its local and its central header.
void patchHeaders(const fs::path& file, const std::string& entry, size_t localOffset,
                  size_t centralOffset, const std::string& bytes) {
  ASSERT_EQ(kvzip::patchHeaders(file.string(), entry, localOffset, centralOffset, bytes), 2)
      << entry;
}

// Zip header fields are stored lowest byte first: 1000 is 0x3E8 and becomes E8 03 00 00. The
// string is built from four chars, so zero bytes are kept.
std::string le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}

// Unpacks the entries of the whole archive `archive` ahead into the new folder `folder`.
std::unique_ptr<ZuStreamUnpack> unpackAhead(const fs::path& archive, const fs::path& folder) {
  fs::create_directories(folder);
  std::error_code missing;
  const uintmax_t size = fs::file_size(archive, missing);
  auto early = std::make_unique<ZuStreamUnpack>(archive.string(), folder.string(),
                                                ZuZipExtractor::limitFor(missing ? 0 : size));
  EXPECT_TRUE(early->start());
  early->arrived();
  early->finishAll();
  return early;
}

// One row of the table: the archive is written from the entries, prepare may then change it or the
// folders around it, and the remaining fields say what must hold after extraction.
struct ExtractCase {
  const char* name;
  std::vector<ZipEntry> entries;
  // Null when nothing has to be prepared. It runs before the work folder is listed, so what it
  // plants beside the target counts as expected.
  std::function<void(const fs::path& archive, const fs::path& target)> prepare;
  std::set<std::string> tree;                // expected content of the target afterwards
  // Need not cover the whole tree: the row with the 255-byte name checks that the file exists, not
  // what it holds.
  std::map<std::string, std::string> files;  // expected file contents
  std::vector<std::string> logFragments;
  // Stays true when names are skipped, as with "../x" or an overlong name. It is false when an
  // entry that had to be written was not, and for an archive that cannot be opened or has no
  // entries.
  bool complete = true;
  // Empty sets no restriction. The closing slash matters: ".packagex/y" begins with ".package" but
  // not with ".package/".
  std::string prefix;
};

// Runs `run` with the calling thread allowed on its first `count` processors (0: all of them),
// the processors the extractor splits its work over.
void onProcessors(int count, const std::function<void()>& run) {
  cpu_set_t before, fewer;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&fewer);
  int taken = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &fewer);
      ++taken;
    }
  }
  if (count > 0) {
    ASSERT_EQ(sched_setaffinity(0, sizeof fewer, &fewer), 0);
  }
  run();
  sched_setaffinity(0, sizeof before, &before);
}

// Unpacks with every write past 100000 bytes of a file failing, as on a full disk.
void extractOnAFullDisk(ZuZipExtractor& extractor, const fs::path& archive,
                        const fs::path& target) {
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  extractor.extract(archive.string(), target.string());
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
}

// The files below `root` (no folders).
std::set<std::string> filesBelow(const fs::path& root) {
  std::set<std::string> files;
  for (const auto& p : listTree(root))
    if (p.back() != '/') files.insert(p);
  return files;
}

// Runs `unpack` into a fresh target below `dir` on one processor (no worker), two (one) and
// every one there is.
void onEachProcessorCount(const fs::path& dir,
                          const std::function<void(const fs::path& target)>& unpack) {
  for (int processors : {1, 2, 0}) {
    SCOPED_TRACE("processors " + std::to_string(processors));
    const fs::path target = dir / ("target" + std::to_string(processors));
    fs::create_directories(target);
    onProcessors(processors, [&] { unpack(target); });
  }
}

}  // namespace

TEST(ExtractZip, TableOfArchives) {
  const std::string payload = "CRC-PAYLOAD-0123456789-abcdefghijklmnopqrstuvwxyz";
  const std::string longName = std::string(300, 'n') + ".png";
  const std::string bigText(50000, 'q');
  const std::vector<ExtractCase> cases = {
      {"package entries create their folders",
       {{".package/auth/pk/00/icon_1", "ICON1"}, {".package/auth/pk/icon", "ICON"}},
       nullptr,
       {".package/", ".package/auth/", ".package/auth/pk/", ".package/auth/pk/00/",
        ".package/auth/pk/00/icon_1", ".package/auth/pk/icon"},
       {{".package/auth/pk/00/icon_1", "ICON1"}, {".package/auth/pk/icon", "ICON"}},
       {},
       true,
       ""},
      {"unpacking again overwrites",
       {{"auth/pk/icon", "NEW"}},
       [](const fs::path&, const fs::path& target) {
         writeFile(target / "auth/pk/icon", "OLD AND LONGER");
       },
       {"auth/", "auth/pk/", "auth/pk/icon"},
       {{"auth/pk/icon", "NEW"}},
       {},
       true,
       ""},
      {"a lone folder entry creates nothing", {{"folder/", ""}}, nullptr, {}, {}, {}, true, ""},
      {"folder entries before their files",
       {{"a/", ""}, {"a/b/", ""}, {"a/b/c.txt", "C"}},
       nullptr,
       {"a/", "a/b/", "a/b/c.txt"},
       {{"a/b/c.txt", "C"}},
       {},
       true,
       ""},
      {"hostile names are skipped, the rest is unpacked",
       {{"../x", "OUT"},
        {"/abs", "ABS"},
        {"a/../../y", "OUT"},
        {"..\\z", "OUT"},
        {"ok/fine.txt", "FINE"},
        {"..", "OUT"}},
       nullptr,
       {"ok/", "ok/fine.txt"},
       {{"ok/fine.txt", "FINE"}},
       {"zip entry outside the target, skipped: ../x", "skipped: /abs", "skipped: a/../../y"},
       true,
       ""},
      {"a name of 256 bytes or more is skipped, not cut",
       {{longName, "LONG"}, {"short.txt", "S"}},
       nullptr,
       {"short.txt"},
       {{"short.txt", "S"}},
       {"zip entry name too long (304 bytes)"},
       true,
       ""},
      {"a name of 255 bytes is fine",
       {{std::string(255, 'k'), "K"}},
       nullptr,
       {std::string(255, 'k')},
       {},
       {},
       true,
       ""},
      {"a stored entry that fails its CRC is removed",
       {{"bad.bin", payload, true}, {"good.txt", "GOOD"}},
       [&](const fs::path& archive, const fs::path&) { flipByteOf(archive, payload); },
       {"good.txt"},
       {{"good.txt", "GOOD"}},
       {"zip entry crc error: bad.bin"},
       false,
       ""},
      {"a corrupt compressed entry is removed",
       {{"first.txt", "FIRST"}, {"broken.txt", bigText + "unique-tail-marker"}},
       [](const fs::path& archive, const fs::path&) {
         // Garble the middle of the deflate stream of the second entry.
         std::string data = readFile(archive);
         const size_t at = data.find("broken.txt");
         ASSERT_NE(at, std::string::npos);
         for (size_t i = at + 20; i < at + 60 && i < data.size(); ++i)
           data[i] = '\xff';
         writeFile(archive, data);
       },
       {"first.txt"},
       {{"first.txt", "FIRST"}},
       {"broken.txt"},
       false,
       ""},
      {"a cut archive unpacks nothing",
       {{"one.txt", bigText}, {"two.txt", bigText}},
       [](const fs::path& archive, const fs::path&) {
         fs::resize_file(archive, fs::file_size(archive) / 2);
       },
       {},
       {},
       {"zip open error"},
       false,
       ""},
      {"a missing archive unpacks nothing",
       {},
       [](const fs::path& archive, const fs::path&) { fs::remove(archive); },
       {},
       {},
       {"zip open error"},
       false,
       ""},
      {"an archive without entries installs nothing", {}, nullptr, {}, {}, {"pkg.zip"}, false, ""},
      {"a planted link is replaced, not followed",
       {{"link.txt", "THROUGH"}},
       [](const fs::path&, const fs::path& target) {
         writeFile(target.parent_path() / "victim.txt", "SAFE");
         fs::create_symlink(target.parent_path() / "victim.txt", target / "link.txt");
       },
       {"link.txt"},
       {{"link.txt", "THROUGH"}},
       {},
       true,
       ""},
      {"an entry whose folder is a file is logged",
       {{"a", "FILE"}, {"a/b.txt", "B"}},
       nullptr,
       {"a"},
       {{"a", "FILE"}},
       {"zip entry cannot be written"},
       false,
       ""},
      {"a linked folder is not followed",
       {{"a/x.txt", "THROUGH"}, {"ok.txt", "OK"}},
       [](const fs::path&, const fs::path& target) {
         fs::create_directories(target.parent_path() / "elsewhere");
         fs::create_directory_symlink(target.parent_path() / "elsewhere", target / "a");
       },
       {"a", "ok.txt"},
       {{"ok.txt", "OK"}},
       {"zip entry cannot be written (a folder is a link or a file): a/x.txt"},
       false,
       ""},
      {"a linked folder deeper down is not followed",
       {{"p/q/x.txt", "THROUGH"}},
       [](const fs::path&, const fs::path& target) {
         fs::create_directories(target / "p");
         fs::create_directories(target.parent_path() / "elsewhere");
         fs::create_directory_symlink(target.parent_path() / "elsewhere", target / "p/q");
       },
       {"p/", "p/q"},
       {},
       {"a folder is a link"},
       false,
       ""},
      {"a bzip2 entry is not written",
       {{"good.txt", "GOOD"}, {"bz.bin", payload, true}},
       [](const fs::path& archive, const fs::path&) {
         patchHeaders(archive, "bz.bin", 8, 10, std::string("\x0c\x00", 2));
       },
       {"good.txt"},
       {{"good.txt", "GOOD"}},
       {"zip entry method 12 not supported: bz.bin"},
       false,
       ""},
      {"an entry declared larger than its data is removed",
       {{"short.bin", payload, true}},
       [&](const fs::path& archive, const fs::path&) {
         patchHeaders(archive, "short.bin", 22, 24,
                      le32(static_cast<uint32_t>(payload.size() + 10)));
       },
       {},
       {},
       {"zip entry size error"},
       false,
       ""},
      {"an entry whose data would run past the archive's end is removed",
       {{"far.bin", payload, true}, {"after.txt", "A"}},
       [&](const fs::path& archive, const fs::path&) {
         patchHeaders(archive, "far.bin", 18, 20, le32(0x7fffffff));
       },
       {"after.txt"},
       {{"after.txt", "A"}},
       {"zip entry data beyond the archive's end: far.bin"},
       false,
       ""},
      {"a compressed entry cut short is removed",
       {{"cut.txt", bigText}, {"after.txt", "A"}},
       [&](const fs::path& archive, const fs::path&) {
         patchHeaders(archive, "cut.txt", 18, 20, le32(10));
       },
       {"after.txt"},
       {{"after.txt", "A"}},
       {"zip entry read error", "cut.txt"},
       false,
       ""},
      {"a compressed entry inflating past its declared size is removed",
       {{"grow.txt", bigText}, {"after.txt", "A"}},
       [&](const fs::path& archive, const fs::path&) {
         patchHeaders(archive, "grow.txt", 22, 24, le32(1000));
       },
       {"after.txt"},
       {{"after.txt", "A"}},
       {"zip entry larger than declared: grow.txt"},
       false,
       ""},
      {"a name given twice ends with the later entry",
       {{"dup.txt", "FIRST AND LONGER"}, {"other.txt", "O"}, {"dup.txt", "SECOND"}},
       nullptr,
       {"dup.txt", "other.txt"},
       {{"dup.txt", "SECOND"}, {"other.txt", "O"}},
       {},
       true,
       ""},
      {"past 200 times the archive size the unpacking stops",
       {{"small.txt", "S"}, {"bomb.bin", std::string(400000, '\0')}, {"after.txt", "A"}},
       nullptr,
       {"small.txt"},
       {{"small.txt", "S"}},
       {"zip unpack limit of"},
       false,
       ""},
      {"a server package writes only below .package/",
       {{"history_body.txt", "FORGED"},
        {"other.zip", "0"},
        {".packagex/y", "Y"},
        {".package/auth/pk/icon", "ICON"}},
       nullptr,
       {".package/", ".package/auth/", ".package/auth/pk/", ".package/auth/pk/icon"},
       {{".package/auth/pk/icon", "ICON"}},
       {"zip entry outside .package/, skipped: history_body.txt", "skipped: other.zip",
        "skipped: .packagex/y"},
       true,
       ".package/"},
  };

  // Every case also with its entries unpacked ahead, as while the archive arrives: the outcome
  // must be the same.
  for (const auto& c : cases) {
    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ahead ? ", unpacked ahead" : ""));
      TempDir dir;
      const fs::path archive = dir.path / "archives" / "pkg.zip";
      const fs::path work = dir.path / "work";
      const fs::path target = work / "target";
      fs::create_directories(archive.parent_path());
      fs::create_directories(target);
      ASSERT_TRUE(writeZip(archive.string(), c.entries));
      if (c.prepare) c.prepare(archive, target);
      const auto outsideBefore = listTree(work);

      kv::LogCapture log;
      ZuZipExtractor extractor;
      extractor.setRequiredPrefix(c.prefix);
      std::unique_ptr<ZuStreamUnpack> early;
      if (ahead) {
        early = unpackAhead(archive, dir.path / "early");
        extractor.usePrepared(early->folderFd(), &early->entries());
      }
      extractor.extract(archive.string(), target.string());
      EXPECT_EQ(extractor.complete(), c.complete);

      EXPECT_EQ(listTree(target), c.tree);
      for (const auto& [file, content] : c.files)
        EXPECT_EQ(readFile(target / file), content) << file;
      for (const auto& fragment : c.logFragments) {
        EXPECT_TRUE(log.contains(fragment)) << "missing log: " << fragment;
      }
      // Outside the target only what the case itself put there.
      std::set<std::string> outsideAfter;
      for (const auto& p : listTree(work)) {
        if (p.rfind("target/", 0) != 0) outsideAfter.insert(p);
      }
      std::set<std::string> outsideExpected;
      for (const auto& p : outsideBefore) {
        if (p.rfind("target/", 0) != 0) outsideExpected.insert(p);
      }
      EXPECT_EQ(outsideAfter, outsideExpected);
      EXPECT_FALSE(fs::exists(dir.path / "x"));
      EXPECT_FALSE(fs::exists(dir.path / "archives" / "x"));
      if (fs::exists(work / "victim.txt")) {
        EXPECT_FALSE(fs::is_symlink(target / "link.txt"));
        EXPECT_EQ(readFile(work / "victim.txt"), "SAFE");
      }
    }
  }
}

TEST(ExtractZip, AnswersOneWhetherOrNotTheArchiveUnpacks) {
  TempDir dir;
  const fs::path archive = dir.path / "pkg.zip";
  ASSERT_TRUE(writeZip(archive.string(), {{"a.txt", "A"}}));
  // The return value is 1 here and for the missing archive below, so a caller cannot learn from it
  // whether anything was unpacked; complete() tells that.
  EXPECT_EQ(ZuHttp::extractZip(archive.string(), dir.path.string()), 1);
  EXPECT_EQ(readFile(dir.path / "a.txt"), "A");
  EXPECT_EQ(ZuHttp::extractZip((dir.path / "none.zip").string(), dir.path.string()), 1);
}

TEST(ExtractZip, LimitIsTheLowerOf512MegabytesAnd200TimesTheArchive) {
  // 200 times the archive applies up to 2.56 MB: 2 MB gives 400 MB, while 100 MB would give 20000
  // MB and is held at 512 MB. The largest 64-bit size, whose product no longer fits, must give the
  // cap too.
  EXPECT_EQ(ZuZipExtractor::limitFor(1000), 200000u);
  EXPECT_EQ(ZuZipExtractor::limitFor(uint64_t{2} << 20), uint64_t{400} << 20);
  EXPECT_EQ(ZuZipExtractor::limitFor(uint64_t{100} << 20), uint64_t{512} << 20);
  EXPECT_EQ(ZuZipExtractor::limitFor(~uint64_t{0}), uint64_t{512} << 20);
}

// A full disk, as the file-size limit makes every write past it fail: the unpacking stops, the
// partial file goes and the archive does not count as unpacked.
TEST(ExtractZip, AWriteErrorStopsTheUnpacking) {
  TempDir dir;
  const fs::path archive = dir.path / "pkg.zip";
  const fs::path target = dir.path / "target";
  fs::create_directories(target);
  ASSERT_TRUE(writeZip(archive.string(), {{"before.txt", "B"},
                                          {"big.bin", std::string(300000, 'b'), true},
                                          {"after.txt", "A"},
                                          {"later/more.txt", "M"}}));
  kv::LogCapture log;
  ZuZipExtractor extractor;
  extractOnAFullDisk(extractor, archive, target);
  EXPECT_FALSE(extractor.complete());
  EXPECT_TRUE(log.contains("zip entry write error (File too large): big.bin"));
  // The entries behind are not kept (a folder made for one of them may stay, empty).
  EXPECT_EQ(filesBelow(target), std::set<std::string>{"before.txt"});
  EXPECT_EQ(readFile(target / "before.txt"), "B");
}

// The failing write in the middle of a batch, with entries behind it already written by other
// threads: those are removed again, the ones before it stay.
TEST(ExtractZip, AWriteErrorInsideABatchUndoesTheEntriesBehindIt) {
  TempDir dir;
  const fs::path archive = dir.path / "pkg.zip";
  std::vector<ZipEntry> entries;
  std::set<std::string> before;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "f" + std::to_string(i % 3) + "/e" + std::to_string(i) + ".txt";
    entries.push_back({name, i == 20 ? std::string(300000, 'b') : "entry " + std::to_string(i)});
    if (i < 20) before.insert(name);
  }
  ASSERT_TRUE(writeZip(archive.string(), entries));
  onEachProcessorCount(dir.path, [&](const fs::path& target) {
    kv::LogCapture log;
    ZuZipExtractor extractor;
    extractOnAFullDisk(extractor, archive, target);
    EXPECT_FALSE(extractor.complete());
    EXPECT_TRUE(log.contains("zip entry write error (File too large): f2/e20.txt"));
    EXPECT_EQ(filesBelow(target), before);
    EXPECT_EQ(readFile(target / "f1/e19.txt"), "entry 19");
  });
}

// Entries are handed out and taken back in batches: archives of one entry, just under, at and just
// over a batch or the whole queue, unpack whole on one, two and every processor.
TEST(ExtractZip, EveryBatchSizeUnpacksWhole) {
  for (int count : {1, 7, 8, 9, 15, 16, 17, 33}) {
    SCOPED_TRACE("entries " + std::to_string(count));
    TempDir dir;
    const fs::path archive = dir.path / "pkg.zip";
    std::vector<ZipEntry> entries;
    for (int i = 0; i < count; ++i) {
      entries.push_back({"f" + std::to_string(i % 3) + "/e" + std::to_string(i) + ".txt",
                         std::string(size_t(1000 + 997 * i), char('a' + i % 26)), i % 4 == 0});
    }
    ASSERT_TRUE(writeZip(archive.string(), entries));
    onEachProcessorCount(dir.path, [&](const fs::path& target) {
      ZuZipExtractor extractor;
      EXPECT_EQ(extractor.extract(archive.string(), target.string()), count);
      EXPECT_TRUE(extractor.complete());
      for (const auto& e : entries)
        EXPECT_EQ(readFile(target / e.name), e.data) << e.name;
    });
  }
}

// More folders than stay open: the open ones are set aside while queued entries still need them,
// and every entry lands in its own folder. The corrupt entry is queued just before the first
// set is put aside (the 64th open folder comes with entry 32): its file is removed from the right
// folder all the same.
TEST(ExtractZip, MoreFoldersThanStayOpen) {
  TempDir dir;
  const fs::path archive = dir.path / "pkg.zip";
  const std::string corrupt = "d31/e31/f.txt";
  std::vector<ZipEntry> entries;
  std::set<std::string> kept;
  for (int i = 0; i < 150; ++i) {
    const std::string name = "d" + std::to_string(i % 50) + "/e" + std::to_string(i) + "/f.txt";
    entries.push_back(
        {name, "entry " + std::to_string(i) + std::string(size_t(i * 50), 'x'), name == corrupt});
    if (name != corrupt) kept.insert(name);
  }
  ASSERT_TRUE(writeZip(archive.string(), entries));
  flipByteOf(archive, entries[31].data);
  onEachProcessorCount(dir.path, [&](const fs::path& target) {
    kv::LogCapture log;
    ZuZipExtractor extractor;
    extractor.extract(archive.string(), target.string());
    EXPECT_FALSE(extractor.complete());
    EXPECT_TRUE(log.contains("zip entry crc error: " + corrupt));
    EXPECT_EQ(filesBelow(target), kept);
    for (const auto& e : entries) {
      if (e.name != corrupt) {
        EXPECT_EQ(readFile(target / e.name), e.data) << e.name;
      }
    }
  });
}

TEST(ExtractZip, EntryNameSafety) {
  // A ".." counts as a whole path part: "..a/b" and "a/..b" pass, while "a/../b" is refused
  // although it would resolve inside the target. A "." part is accepted, an empty name is not.
  const std::vector<std::pair<std::string, bool>> names = {
      {"a/b.png", true},      {".package/x", true}, {"..a/b", true},     {"a/..b", true},
      {"a/./b", true},        {"../a", false},      {"a/../b", false},   {"a/..", false},
      {"/etc/passwd", false}, {"\\x", false},       {"a\\..\\b", false}, {"", false},
  };
  for (const auto& [name, safe] : names) {
    EXPECT_EQ(ZuZipExtractor::isSafeEntryName(name), safe) << name;
  }
}

namespace {

// One stored entry whose local and central headers give both sizes only in the ZIP64 extra
// field (0xFFFFFFFF in the plain fields), as a ZIP64 writer may do for any entry.
std::string zip64Archive(const std::string& name, const std::string& data, uint32_t crc) {
  std::string out;
  auto put = [&out](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      out += char((value >> (8 * i)) & 0xff);
  };
  auto extra = [&] {
    put(0x0001, 2);
    put(16, 2);
    put(data.size(), 8);  // uncompressed
    put(data.size(), 8);  // compressed (stored)
  };
  put(0x04034b50, 4);
  put(45, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 2);
  put(crc, 4), put(0xffffffff, 4), put(0xffffffff, 4);
  put(name.size(), 2), put(20, 2);
  out += name;
  extra();
  out += data;
  const size_t central = out.size();
  put(0x02014b50, 4);
  put(45, 2), put(45, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 2);
  put(crc, 4), put(0xffffffff, 4), put(0xffffffff, 4);
  put(name.size(), 2), put(20, 2), put(0, 2), put(0, 2), put(0, 2), put(0, 4), put(0, 4);
  out += name;
  extra();
  const size_t centralSize = out.size() - central;
  put(0x06054b50, 4);
  put(0, 2), put(0, 2), put(1, 2), put(1, 2);
  put(centralSize, 4), put(central, 4), put(0, 2);
  return out;
}

}  // namespace

// An entry whose sizes stand only in its ZIP64 field is read with those sizes, not refused with
// a made-up limit; one whose ZIP64 field is missing is refused with a line that says so.
TEST(ExtractZip, AZip64EntryIsReadWithItsOwnSizes) {
  const std::string data = "ZIP64 PAYLOAD 0123456789";
  const uint32_t crc =
      uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
  TempDir dir;
  const fs::path archive = dir.path / "zip64.zip";
  const fs::path target = dir.path / "target";
  fs::create_directories(target);
  writeFile(archive, zip64Archive(".package/auth/pk/icon", data, crc));
  kv::LogCapture log;
  ZuZipExtractor extractor;
  extractor.setRequiredPrefix(".package/");
  extractor.extract(archive.string(), target.string());
  EXPECT_TRUE(extractor.complete()) << (log.lines().empty() ? "" : log.lines().back());
  EXPECT_EQ(readFile(target / ".package/auth/pk/icon"), data);
  // Its local header gives no sizes either: nothing is unpacked ahead of the extraction.
  EXPECT_TRUE(unpackAhead(archive, dir.path / "early")->entries().empty());
}

TEST(ExtractZip, AZip64MarkerWithoutItsFieldIsNamed) {
  std::string bytes = zip64Archive(".package/auth/pk/icon", "DATA", 0);
  // The central record's extra field: its id becomes an unknown one, so no ZIP64 field is left.
  const size_t central = bytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  const size_t extraAt = central + 46 + std::string(".package/auth/pk/icon").size();
  bytes[extraAt] = 0x55;
  TempDir dir;
  const fs::path archive = dir.path / "zip64.zip";
  fs::create_directories(dir.path / "target");
  writeFile(archive, bytes);
  kv::LogCapture log;
  ZuZipExtractor extractor;
  extractor.extract(archive.string(), (dir.path / "target").string());
  EXPECT_FALSE(extractor.complete());
  EXPECT_TRUE(
      log.contains("zip entry ZIP64 sizes missing from its extra field: .package/auth/pk/icon"));
  EXPECT_FALSE(log.contains("unpack limit"));
}

namespace {

const std::vector<ZipEntry> kAheadEntries = {
    {".package/a/text.txt", std::string(150000, 't') + "end of text"},
    {".package/a/stored.bin", std::string(90000, 's'), true},
    {".package/a/empty.txt", ""},
    {".package/a/folder/", ""},
    {".package/a/folder/x.png", "PNG BYTES"},
};

// Copies `from` into the new file `to` in pieces of `piece` bytes (at most `upTo` of them), each
// told to `early` as it lands.
void arriveInPieces(const fs::path& from, const fs::path& to, size_t piece, ZuStreamUnpack& early,
                    size_t upTo = std::string::npos) {
  const std::string bytes = readFile(from).substr(0, upTo);
  std::ofstream out(to, std::ios::binary);
  for (size_t at = 0; at < bytes.size(); at += piece) {
    out.write(bytes.data() + at, static_cast<std::streamsize>(std::min(piece, bytes.size() - at)));
    out.flush();
    early.arrived();
  }
}

// Every file of `folder` with its size.
std::map<std::string, uintmax_t> filesOf(const fs::path& folder) {
  std::map<std::string, uintmax_t> out;
  for (const auto& e : fs::directory_iterator(folder))
    out[e.path().filename().string()] = e.file_size();
  return out;
}

}  // namespace

// The entries are unpacked as the archive grows, and the extraction moves them into place
// instead of unpacking them again (the empty file and the folder are left to it).
TEST(UnpackAhead, EntriesArrivingInPiecesAreTakenNotUnpackedAgain) {
  TempDir dir;
  const fs::path source = dir.path / "source.zip";
  const fs::path archive = dir.path / "arriving.zip";
  const fs::path target = dir.path / "target";
  fs::create_directories(target);
  fs::create_directories(dir.path / "early");
  ASSERT_TRUE(writeZip(source.string(), kAheadEntries));
  ZuStreamUnpack early(archive.string(), (dir.path / "early").string(),
                       ZuZipExtractor::limitFor(fs::file_size(source)));
  ASSERT_TRUE(early.start());
  arriveInPieces(source, archive, 7001, early);
  early.finishAll();
  EXPECT_EQ(early.entries().size(), 3u);

  ZuZipExtractor extractor;
  extractor.setRequiredPrefix(".package/");
  extractor.usePrepared(early.folderFd(), &early.entries());
  EXPECT_EQ(extractor.extract(archive.string(), target.string()), 4);
  EXPECT_TRUE(extractor.complete());
  EXPECT_EQ(extractor.takenPrepared(), 3);
  for (const ZipEntry& e : kAheadEntries) {
    if (e.name.back() == '/') continue;
    EXPECT_EQ(readFile(target / e.name), e.data) << e.name;
  }
  EXPECT_TRUE(filesOf(dir.path / "early").empty());
}

// Stopped half-way, or at the end of a cut archive: what stays in the folder is whole files of
// the entries it lists, nothing in the making.
TEST(UnpackAhead, AStopOrACutArchiveLeavesOnlyWholeFiles) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut archive" : "stopped");
    TempDir dir;
    const fs::path source = dir.path / "source.zip";
    const fs::path archive = dir.path / "arriving.zip";
    fs::create_directories(dir.path / "early");
    ASSERT_TRUE(writeZip(source.string(), kAheadEntries));
    ZuStreamUnpack early(archive.string(), (dir.path / "early").string(),
                         ZuZipExtractor::limitFor(fs::file_size(source)));
    ASSERT_TRUE(early.start());
    // Ends inside the stored entry.
    arriveInPieces(source, archive, 5000, early,
                   readFile(source).find(std::string(100, 's')) + 500);
    if (cut) {
      early.finishAll();
    } else {
      early.stop();
    }
    std::map<std::string, uintmax_t> listed;
    for (const auto& [offset, prepared] : early.entries())
      listed[prepared.file] = prepared.data.declaredSize;
    EXPECT_EQ(filesOf(dir.path / "early"), listed);
    EXPECT_LE(listed.size(), 1u);  // the text entry at most
  }
}

// A prepared file stands only for the same bytes read the same way: another archive with the same
// layout unpacks its own.
TEST(UnpackAhead, APreparedFileIsTakenOnlyForTheSameData) {
  const std::string name = ".package/a/data.bin";
  std::string bytes(90000, '\0');
  uint32_t seed = 7;
  for (char& c : bytes)
    c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24 & 0x3f);
  std::string otherBytes = bytes;
  otherBytes[500] ^= 1;
  const std::vector<std::pair<const char*, ZipEntry>> others = {
      {"other bytes of the same size", {name, otherBytes, true}},
      {"the same bytes deflated", {name, bytes}},
  };
  for (const auto& [what, other] : others) {
    SCOPED_TRACE(what);
    TempDir dir;
    const fs::path first = dir.path / "first.zip";
    const fs::path second = dir.path / "second.zip";
    const fs::path target = dir.path / "target";
    fs::create_directories(target);
    ASSERT_TRUE(writeZip(first.string(), {{name, bytes, true}}));
    ASSERT_TRUE(writeZip(second.string(), {other}));
    auto early = unpackAhead(first, dir.path / "early");
    ASSERT_EQ(early->entries().size(), 1u);
    ZuZipExtractor extractor;
    extractor.usePrepared(early->folderFd(), &early->entries());
    extractor.extract(second.string(), target.string());
    EXPECT_TRUE(extractor.complete());
    EXPECT_EQ(extractor.takenPrepared(), 0);
    EXPECT_TRUE(readFile(target / name) == other.data);
  }
}

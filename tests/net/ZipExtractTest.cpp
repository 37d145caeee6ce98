// Package extraction against a table of small archives built here: the folder rules, repeated
// unpacking, folder-only archives, hostile names, a long name, corrupt data and CRC, a cut
// archive and a planted link. Nothing may appear outside the target; the rest is unpacked.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "core/store/ZuHttp.h"
#include "core/store/ZuZipExtractor.h"
#include "engine/base/Log.h"
#include "net/NetTestSupport.h"
#include "net/ZipFixtures.h"

using namespace nettest;

namespace {

// Everything below `root`, as relative paths (folders end with "/").
std::set<std::string> listTree(const fs::path& root) {
  std::set<std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = e.path().lexically_relative(root).string();
    if (e.is_directory() && !e.is_symlink()) rel += "/";
    out.insert(rel);
  }
  return out;
}

void flipByteOf(const fs::path& file, const std::string& inside) {
  std::string data = readFile(file);
  const size_t at = data.find(inside);
  ASSERT_NE(at, std::string::npos);
  data[at + inside.size() / 2] ^= 0x20;
  writeFile(file, data);
}

struct ExtractCase {
  const char* name;
  std::vector<ZipEntry> entries;
  std::function<void(const fs::path& archive, const fs::path& target)> prepare;
  std::set<std::string> tree;                // expected content of the target afterwards
  std::map<std::string, std::string> files;  // expected file contents
  std::vector<std::string> logFragments;
};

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
       {}},
      {"unpacking again overwrites",
       {{"auth/pk/icon", "NEW"}},
       [](const fs::path&, const fs::path& target) {
         writeFile(target / "auth/pk/icon", "OLD AND LONGER");
       },
       {"auth/", "auth/pk/", "auth/pk/icon"},
       {{"auth/pk/icon", "NEW"}},
       {}},
      {"a lone folder entry creates nothing", {{"folder/", ""}}, nullptr, {}, {}, {}},
      {"folder entries before their files",
       {{"a/", ""}, {"a/b/", ""}, {"a/b/c.txt", "C"}},
       nullptr,
       {"a/", "a/b/", "a/b/c.txt"},
       {{"a/b/c.txt", "C"}},
       {}},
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
       {"zip entry outside the target, skipped: ../x", "skipped: /abs", "skipped: a/../../y"}},
      {"a name of 256 bytes or more is skipped, not cut",
       {{longName, "LONG"}, {"short.txt", "S"}},
       nullptr,
       {"short.txt"},
       {{"short.txt", "S"}},
       {"zip entry name too long (304 bytes)"}},
      {"a name of 255 bytes is fine",
       {{std::string(255, 'k'), "K"}},
       nullptr,
       {std::string(255, 'k')},
       {},
       {}},
      {"a stored entry that fails its CRC is removed",
       {{"bad.bin", payload, true}, {"good.txt", "GOOD"}},
       [&](const fs::path& archive, const fs::path&) { flipByteOf(archive, payload); },
       {"good.txt"},
       {{"good.txt", "GOOD"}},
       {"zip entry crc error: bad.bin"}},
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
       {"broken.txt"}},
      {"a cut archive unpacks nothing",
       {{"one.txt", bigText}, {"two.txt", bigText}},
       [](const fs::path& archive, const fs::path&) {
         fs::resize_file(archive, fs::file_size(archive) / 2);
       },
       {},
       {},
       {"zip open error"}},
      {"a missing archive unpacks nothing",
       {},
       [](const fs::path& archive, const fs::path&) { fs::remove(archive); },
       {},
       {},
       {"zip open error"}},
      {"an archive without entries", {}, nullptr, {}, {}, {"pkg.zip"}},
      {"a planted link is replaced, not followed",
       {{"link.txt", "THROUGH"}},
       [](const fs::path&, const fs::path& target) {
         writeFile(target.parent_path() / "victim.txt", "SAFE");
         fs::create_symlink(target.parent_path() / "victim.txt", target / "link.txt");
       },
       {"link.txt"},
       {{"link.txt", "THROUGH"}},
       {}},
      {"an entry whose folder is a file is logged",
       {{"a", "FILE"}, {"a/b.txt", "B"}},
       nullptr,
       {"a"},
       {{"a", "FILE"}},
       {"zip entry cannot be written"}},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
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
    EXPECT_EQ(ZuHttp::extractZip(archive.string(), target.string()), 1);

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

TEST(ExtractZip, EntryNameSafety) {
  const std::vector<std::pair<std::string, bool>> names = {
      {"a/b.png", true},      {".package/x", true}, {"..a/b", true},     {"a/..b", true},
      {"a/./b", true},        {"../a", false},      {"a/../b", false},   {"a/..", false},
      {"/etc/passwd", false}, {"\\x", false},       {"a\\..\\b", false}, {"", false},
  };
  for (const auto& [name, safe] : names) {
    EXPECT_EQ(ZuZipExtractor::isSafeEntryName(name), safe) << name;
  }
}

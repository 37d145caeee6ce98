// Folder scans of the package tree: which entries count as folders and files, the names that
// are skipped, and an existence test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/store/ZuUtil.h"
#include "engine/base/Log.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own folder tree under the temp directory, built before it and deleted after
// it. The tests scan that tree through ZuUtil, and names() turns the returned full paths into
// sorted bare names, so the order in which entries are read does not matter. The expected lists
// and counts depend on the exact entries made in SetUp, so a change there can alter several tests.
class ZuUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep parallel runs from sharing a tree.
    root = fs::temp_directory_path() /
           ("kv_zuutil_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    for (const char* d :
         {"author", "myadmin2", "summer_deco", "Admin", "_DECO", ".hidden", "admin"})
      fs::create_directories(root / d);
    std::ofstream(root / "readme.txt") << "x";
    std::ofstream(root / "icon") << "x";
    std::ofstream(root / "admin_notes.txt") << "x";  // the name rule is for folders only
    // Neither link appears in the expected lists: a link counts as neither folder nor file,
    // whatever its target.
    fs::create_directory_symlink(root / "author", root / "link_to_author");
    fs::create_symlink(root / "readme.txt", root / "link_to_readme");
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload reports a failed cleanup without throwing.
    fs::remove_all(root, ec);
  }
  std::vector<std::string> names(std::vector<std::string> paths) {
    for (auto& p : paths) {
      EXPECT_EQ(p.rfind(root.string() + "/", 0), 0u) << p;
      p = p.substr(root.string().size() + 1);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  }
  fs::path root;
};

TEST_F(ZuUtilTest, SubFoldersSkipAdminAndDecoCaseSensitively) {
  std::vector<std::string> out;
  ZuUtil::searchSubFolder(out, root.string());
  // "myadmin2" and "summer_deco" are skipped for a lowercase match inside the name, while "Admin"
  // and "_DECO" stay. Sorting is by byte: '.', 'A', '_', 'a'.
  EXPECT_EQ(names(out), (std::vector<std::string>{".hidden", "Admin", "_DECO", "author"}));
}

TEST_F(ZuUtilTest, SubFilesAreRegularFilesOnly) {
  std::vector<std::string> out;
  ZuUtil::searchSubFile(out, root.string());
  EXPECT_EQ(names(out), (std::vector<std::string>{"admin_notes.txt", "icon", "readme.txt"}));
}

TEST_F(ZuUtilTest, ResultsAreAppended) {
  std::vector<std::string> out{"kept"};
  ZuUtil::searchSubFolder(out, (root / "author").string());  // empty folder
  ZuUtil::searchSubFile(out, root.string());
  // One kept entry, none from the empty folder and three files give 4.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], "kept");
}

TEST_F(ZuUtilTest, UnopenableFolderLogsAndLeavesTheList) {
  struct Case {
    const char* name;
    fs::path folder;
  };
  const Case cases[] = {{"missing", root / "nope"}, {"a file", root / "readme.txt"}, {"empty", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> out{"kept"};
    kv::LogCapture log;
    ZuUtil::searchSubFolder(out, c.folder.string());
    ZuUtil::searchSubFile(out, c.folder.string());
    EXPECT_EQ(out, std::vector<std::string>{"kept"});
    // One line from each of the two scans; the capture is new for each case.
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_TRUE(log.contains("dir close"));
  }
}

TEST_F(ZuUtilTest, IsExistFile) {
  EXPECT_TRUE(ZuUtil::isExistFile((root / "readme.txt").string()));
  // Folders count as existing too, with or without a trailing slash.
  EXPECT_TRUE(ZuUtil::isExistFile((root / "author").string()));
  EXPECT_TRUE(ZuUtil::isExistFile((root / "author/").string()));
  EXPECT_FALSE(ZuUtil::isExistFile((root / "nope").string()));
  EXPECT_FALSE(ZuUtil::isExistFile((root / "readme.txt/below").string()));
  EXPECT_FALSE(ZuUtil::isExistFile(""));
}

}  // namespace

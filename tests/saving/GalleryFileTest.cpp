// Picture names from the local time, numbered names within one second, the hidden temporary
// name, and placing a finished file without replacing anything.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/screens/editor/GalleryFile.h"
#include "engine/base/Log.h"

namespace {

namespace fs = std::filesystem;

// Checks GalleryFile in two stages: the name tests compare pure string results and touch no disk,
// while the GalleryCommit fixture runs commit on real files in a scratch folder. There a test
// fills some or all of the candidate names, writes the temporary file, calls commit and compares
// the returned path with what is on disk. An empty returned path means failure.
std::tm localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so January 2026 is stored as 126 and 0.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(GalleryFileName, FollowsTheLocalCalendarZeroPadded) {
  struct Case {
    std::tm time;
    const char* name;
  };
  const Case cases[] = {
      {localTime(2026, 1, 2, 3, 4, 5), "sticker_gallery/2026-01-02_03-04-05.png"},
      {localTime(1999, 12, 31, 23, 59, 59), "sticker_gallery/1999-12-31_23-59-59.png"},
      {localTime(2030, 10, 10, 0, 0, 0), "sticker_gallery/2030-10-10_00-00-00.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GalleryFile::relativeName(c.time), c.name);
}

TEST(GalleryFileName, NumberedAndTemporaryNamesStayInTheFolder) {
  const std::string path = "/sd/sticker_gallery/2026-01-02_03-04-05.png";
  // Number 1 is the plain name itself; a suffix appears only from 2 on.
  EXPECT_EQ(GalleryFile::numberedName(path, 1), path);
  EXPECT_EQ(GalleryFile::numberedName(path, 2), "/sd/sticker_gallery/2026-01-02_03-04-05_2.png");
  EXPECT_EQ(GalleryFile::numberedName(path, 12), "/sd/sticker_gallery/2026-01-02_03-04-05_12.png");
  EXPECT_EQ(GalleryFile::temporaryPath(path), "/sd/sticker_gallery/.2026-01-02_03-04-05.png.part");
  // Numbered names sort after the plain one, in the order they were made.
  EXPECT_LT(path, GalleryFile::numberedName(path, 2));
}

class GalleryCommit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir = fs::temp_directory_path() / ("kv_gallery_file_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    finalPath = (dir / "2026-01-02_03-04-05.png").string();
    tempPath = GalleryFile::temporaryPath(finalPath);
  }
  void TearDown() override { fs::remove_all(dir); }
  static void write(const std::string& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and
    // closed before commit looks at the file.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir;
  std::string finalPath, tempPath;
};

TEST_F(GalleryCommit, TakesTheFirstFreeNameAndKeepsEveryEarlierFile) {
  write(finalPath, "first");
  write(GalleryFile::numberedName(finalPath, 2), "second");
  write(tempPath, "third");
  // Numbers 1 and 2 are taken, so the search ends at 3.
  EXPECT_EQ(GalleryFile::commit(tempPath, finalPath), GalleryFile::numberedName(finalPath, 3));
  EXPECT_EQ(read(finalPath), "first");
  EXPECT_EQ(read(GalleryFile::numberedName(finalPath, 2)), "second");
  EXPECT_EQ(read(GalleryFile::numberedName(finalPath, 3)), "third");
  EXPECT_FALSE(fs::exists(tempPath));
}

TEST_F(GalleryCommit, NoFreeNameLeavesNoTemporaryFile) {
  // The bound is inclusive: one name left free would let commit succeed.
  for (int n = 1; n <= GalleryFile::kMaxNamesPerSecond; ++n)
    write(GalleryFile::numberedName(finalPath, n), "taken");
  write(tempPath, "new");
  kv::LogCapture log;
  EXPECT_EQ(GalleryFile::commit(tempPath, finalPath), "");
  EXPECT_TRUE(log.contains("no free name"));
  EXPECT_FALSE(fs::exists(tempPath));
  EXPECT_EQ(read(finalPath), "taken");
}

TEST_F(GalleryCommit, MissingTemporaryFileFails) {
  kv::LogCapture log;
  // Nothing was written to tempPath, so there is no file to place.
  EXPECT_EQ(GalleryFile::commit(tempPath, finalPath), "");
  EXPECT_FALSE(fs::exists(finalPath));
}

}  // namespace

// Saves killed half-way: the hidden temporary pictures they leave in the gallery folder are
// removed when the real runner starts again, and nothing else there is touched (other hidden
// files, names that only look alike, folders and links under our names).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "core/screens/editor/GalleryFile.h"
#include "engine/render/Image.h"
#include "hosts/headless/HeadlessGLView.h"
#include "support/Emulation.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using kvtest::TempDir;

// The saving child of killDuringSave is this same program started anew, not a bare fork: the
// writer deflates on threads of its own, and under qemu-user a forked copy of a program that
// has threads cannot start new ones. With this variable set to "SIDE PATH" the program saves a
// noise picture of SIDE x SIDE pixels to PATH before its tests would run, and waits to be killed.
constexpr const char* kSaveChildVariable = "KELVORIA_TEST_SAVE_CHILD";

[[maybe_unused]] const bool kSaveChild = [] {
  const char* job = std::getenv(kSaveChildVariable);
  if (!job) return false;
  int side = 0;
  char path[4096] = {};
  if (std::sscanf(job, "%d %4095[^\n]", &side, path) != 2 || side <= 0) _exit(2);
  std::vector<uint8_t> pixels(size_t(side) * size_t(side) * 4);
  std::mt19937 noise(7);  // noise compresses slowly: the write takes a while
  for (uint8_t& p : pixels)
    p = uint8_t(noise());
  kv::Image image;
  if (image.initWithRGBA(pixels.data(), side, side)) image.saveToPng(path, false);
  for (;;)
    pause();
}();

TEST(GalleryLeftoverName, OnlyTheSaversOwnTemporaryNames) {
  struct Case {
    const char* name;
    bool leftover;
  };
  const std::vector<Case> cases = {
      {".2026-03-04_05-06-07.png.part", true},
      {".2026-03-04_05-06-07.png.part.tmp", true},
      {"2026-03-04_05-06-07.png", false},
      {"2026-03-04_05-06-07.png.part", false},
      {".2026-03-04_05-06-07.png", false},
      {".2026-03-04_05-06-07_2.png.part", false},
      {".2026-03-04_05-06-0x.png.part", false},
      {".2026-03-04_05-06-07.png.part.bak", false},
      {".2026-03-04_05-06-07.png.part.tmp.tmp", false},
      {".x2026-03-04_05-06-07.png.part", false},
      {".nomedia", false},
      {".part", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GalleryFile::isLeftoverName(c.name), c.leftover) << '"' << c.name << '"';
  }
  // The names the saver really uses are among them.
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 4, t.tm_hour = 5, t.tm_min = 6, t.tm_sec = 7;
  const std::string temp = GalleryFile::temporaryPath("/sd/" + GalleryFile::relativeName(t));
  EXPECT_TRUE(GalleryFile::isLeftoverName(fs::path(temp).filename().string()));
}

// Starts saving a `side` x `side` picture under `tempPath` in a child process that never places
// it, and kills the child once the save has written anything. Depending on how far the writer
// got, the temporary picture or the writer's own temporary file is left; both are leftovers.
void killDuringSave(const std::string& tempPath, int side) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string job = std::to_string(side) + " " + tempPath;
  const kvtest::ProgramLine line(self, {});
  // The child inherits the job through its environment, set before the fork: the child itself
  // only execs.
  setenv(kSaveChildVariable, job.c_str(), 1);
  const pid_t child = fork();
  if (child == 0) {
    line.exec();
    _exit(127);
  }
  unsetenv(kSaveChildVariable);
  ASSERT_GE(child, 0);
  const auto deadline =
      std::chrono::steady_clock::now() + kvtest::realTimeLimit(std::chrono::seconds(30));
  while (!fs::exists(tempPath + ".tmp") && !fs::exists(tempPath) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

bool anyLeftover(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (GalleryFile::isLeftoverName(entry.path().filename().string()) &&
        fs::is_regular_file(fs::symlink_status(entry.path())))
      return true;
  }
  return false;
}

TEST(GalleryLeftovers, AKilledSaveLeavesNothingOnceTheRunnerStartsAgain) {
  if (!kv::HeadlessGLView::create(64, 64)) GTEST_SKIP() << "no headless GL (EGL) on this machine";
  const std::string runner = KELVORIA_BINARY_DIR "/kelvoria";
  ASSERT_TRUE(fs::exists(runner)) << "missing " << runner << " (build the whole tree)";
  TempDir temp;
  const fs::path data = temp.path / "data";
  const fs::path gallery = data / GalleryFile::kFolder;
  fs::create_directories(gallery);

  // Two saves killed in different seconds: one small (likely finished, not placed), one large
  // (likely killed inside the writer).
  std::tm t{};
  t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 4, t.tm_hour = 5, t.tm_min = 6;
  for (int side : {8, 1500}) {
    t.tm_sec = side % 60;
    const std::string finalPath = data.string() + "/" + GalleryFile::relativeName(t);
    killDuringSave(GalleryFile::temporaryPath(finalPath), side);
  }
  ASSERT_TRUE(anyLeftover(gallery));

  // What is not ours stays, whatever it is called.
  const fs::path outside = temp.path / "outside.png";
  std::ofstream(outside) << "not in the gallery";
  const std::vector<fs::path> kept = {
      gallery / "2026-03-04_05-06-07.png",
      gallery / ".nomedia",
      gallery / ".2026-03-04_05-06-07.png.part.bak",
      gallery / "2026-03-04_05-06-07.png.part",
  };
  for (const fs::path& file : kept)
    std::ofstream(file) << "kept";
  const fs::path folderNamedLikeOne = gallery / ".2026-03-04_05-06-09.png.part";
  fs::create_directories(folderNamedLikeOne);
  const fs::path linkNamedLikeOne = gallery / ".2026-03-04_05-06-10.png.part";
  fs::create_symlink(outside, linkNamedLikeOne);

  const fs::path script = temp.path / "script.txt";
  std::ofstream(script) << "wait 0.2\n";
  const std::string command = kvtest::programCommand(runner) + " --headless --data " +
                              data.string() + " --server http://127.0.0.1:9/action --script " +
                              script.string() + " > " + (temp.path / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);

  EXPECT_FALSE(anyLeftover(gallery));
  for (const fs::path& file : kept)
    EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::is_directory(folderNamedLikeOne));
  EXPECT_TRUE(fs::is_symlink(linkNamedLikeOne));
  EXPECT_TRUE(fs::exists(outside));
}

}  // namespace

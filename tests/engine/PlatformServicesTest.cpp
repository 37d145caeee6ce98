/*
 * Checks the engine's base and platform services on their own, with no scene or GL: the singleton
 * slot, the settings store, file access, the task queue shared between threads, the virtual clock
 * and log capture. The settings store, the file utilities and the counted service's slot are
 * shared by the whole process, so a test that uses them destroys the instance or puts the old path
 * back before it ends. Files are written only below temporary folders.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/base/TaskQueue.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Settings.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using kvtest::TempDir;

// A service that records its life and what the slot showed while it ended.
struct CountedService {
  static inline int alive = 0;
  static inline bool slotEmptyWhileEnding = false;
  int value;
  explicit CountedService(int v = 0) : value(v) { ++alive; }
  ~CountedService() {
    --alive;
    // Asks the slot from inside the destructor: null here means the slot was cleared before the
    // instance was ended, so code running during the teardown cannot fetch a dying object.
    slotEmptyWhileEnding = kv::Singleton<CountedService>::existing() == nullptr;
  }
};

TEST(SingletonTest, MadeOnFirstUseEndedOnlyByItsOwner) {
  using Slot = kv::Singleton<CountedService>;
  EXPECT_EQ(Slot::existing(), nullptr);
  CountedService* first = Slot::get();
  EXPECT_EQ(Slot::get(), first);
  EXPECT_EQ(CountedService::alive, 1);
  // A replacement ends the old instance before the new one takes its place.
  CountedService* second = Slot::replace(7);
  EXPECT_EQ(second->value, 7);
  EXPECT_EQ(CountedService::alive, 1);
  // A count of 1 would also result if the new instance were made first; this flag is what shows
  // that the slot was already empty when the old one ended.
  EXPECT_TRUE(CountedService::slotEmptyWhileEnding);
  // The replacement has set the flag, so it is cleared to make the check after destroy() prove
  // something of its own.
  CountedService::slotEmptyWhileEnding = false;
  Slot::destroy();
  EXPECT_EQ(CountedService::alive, 0);
  EXPECT_TRUE(CountedService::slotEmptyWhileEnding);
  EXPECT_EQ(Slot::existing(), nullptr);
  Slot::destroy();  // nothing to end: no effect
  EXPECT_EQ(CountedService::alive, 0);
}

TEST(SettingsStore, PersistsAcrossInstancesOnlyAfterFlush) {
  TempDir dir;
  std::string file = (dir.path / "settings.kv").string();
  // Drops an instance left by an earlier test, whose values in memory would otherwise answer the
  // reads below.
  kv::Settings::destroyInstance();
  kv::Settings* s = kv::Settings::getInstance();
  s->setFilePath(file);
  EXPECT_FALSE(s->getBoolForKey("terms", false));
  EXPECT_EQ(s->getIntegerForKey("count", 7), 7);
  s->setBoolForKey("terms", true);
  s->setIntegerForKey("count", -42);
  // The equals sign, line break and percent sign would clash with a file of key=value lines unless
  // the store escapes them.
  s->setStringForKey("name=odd\nkey", "한국어 = 100%\n");
  kv::Settings::destroyInstance();  // not flushed: lost

  s = kv::Settings::getInstance();
  s->setFilePath(file);
  EXPECT_FALSE(s->getBoolForKey("terms", false));
  s->setBoolForKey("terms", true);
  s->setIntegerForKey("count", -42);
  s->setStringForKey("name=odd\nkey", "한국어 = 100%\n");
  ASSERT_TRUE(s->flush());
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  kv::Settings::destroyInstance();

  s = kv::Settings::getInstance();
  s->setFilePath(file);
  EXPECT_TRUE(s->getBoolForKey("terms", false));
  EXPECT_EQ(s->getIntegerForKey("count", 0), -42);
  EXPECT_EQ(s->getStringForKey("name=odd\nkey"), "한국어 = 100%\n");
  // A key stored with one type does not read as another.
  EXPECT_EQ(s->getIntegerForKey("terms", 5), 5);
  kv::Settings::destroyInstance();
}

// Without a file of its own the store follows the writable path: a folder handed over after the
// first read is where the next read and write go, never a mix of the two.
TEST(SettingsStore, FollowsTheWritablePath) {
  TempDir first, second;
  kv::FileUtils* files = kv::FileUtils::getInstance();
  const std::string saved = files->getWritablePath();
  kv::Settings::destroyInstance();
  kv::Settings* s = kv::Settings::getInstance();

  files->setWritablePath(first.path.string());
  s->setBoolForKey("terms", true);
  ASSERT_TRUE(s->flush());
  files->setWritablePath(second.path.string());
  // The same instance had "terms" set to true a moment ago; false shows that the move to the
  // second folder also dropped the values held in memory.
  EXPECT_FALSE(s->getBoolForKey("terms", false));
  s->setBoolForKey("edit_help", true);
  ASSERT_TRUE(s->flush());
  EXPECT_EQ(s->getFilePath(), (second.path / "settings.kv").string());
  EXPECT_TRUE(fs::exists(second.path / "settings.kv"));

  files->setWritablePath(first.path.string());
  EXPECT_TRUE(s->getBoolForKey("terms", false));
  EXPECT_FALSE(s->getBoolForKey("edit_help", false));
  kv::Settings::destroyInstance();
  files->setWritablePath(saved);
}

TEST(SettingsStore, CorruptFileMeansDefaults) {
  TempDir dir;
  std::string file = (dir.path / "settings.kv").string();
  // The fourth body has a well-formed "b terms=1" before its bad line, yet "terms" must still read
  // false: one bad line discards the whole file, not just itself.
  const char* bodies[] = {"",
                          "garbage\n",
                          "kelvoria-settings 1\nb terms\n",
                          "kelvoria-settings 1\nb terms=1\nx bad=1\n",
                          "kelvoria-settings 1\ns k=%G0\n",
                          "\xff\xfe\x00\x01"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    { std::ofstream(file) << body; }
    kv::LogCapture logs;
    kv::Settings::destroyInstance();
    kv::Settings* s = kv::Settings::getInstance();
    s->setFilePath(file);
    EXPECT_FALSE(s->getBoolForKey("terms", false));
    // A default of true tells the caller's default apart from a fixed false.
    EXPECT_TRUE(s->getBoolForKey("floating", true));
    kv::Settings::destroyInstance();
  }
}

TEST(FileUtilsTest, ResolvesReadsAndWritesAtomically) {
  TempDir dir;
  kv::FileUtils* fu = kv::FileUtils::getInstance();
  std::string oldRoot = fu->getAssetRoot();
  fu->setAssetRoot(dir.path.string());
  EXPECT_EQ(fu->fullPathForFilename("png/a.png"), dir.path.string() + "/png/a.png");
  EXPECT_EQ(fu->fullPathForFilename("/abs/b"), "/abs/b");

  std::string sub = (dir.path / "x/y").string();
  ASSERT_TRUE(fu->createDirectories(sub));
  std::string file = sub + "/data.bin";
  // The zeros in the middle of the file and at its end would be lost if the data were handled as a
  // C string.
  const uint8_t bytes[] = {0, 1, 2, 255, 0};
  ASSERT_TRUE(fu->writeDataToFile(file, bytes, sizeof bytes, true));
  // The file was written by absolute path; the relative name finds it because the asset root is
  // now the temporary folder.
  EXPECT_TRUE(fu->isFileExist("x/y/data.bin"));
  EXPECT_TRUE(fu->isDirectoryExist("x/y"));
  EXPECT_FALSE(fu->isFileExist("x/y"));
  EXPECT_EQ(fu->getDataFromFile(file), std::vector<uint8_t>(bytes, bytes + sizeof bytes));

  kv::LogCapture logs;
  EXPECT_TRUE(fu->getDataFromFile("missing.bin").empty());
  EXPECT_TRUE(logs.contains("missing.bin"));
  // Writing does not create missing parent folders; it reports failure instead.
  EXPECT_FALSE(fu->writeStringToFile(dir.path.string() + "/no/such/dir/f", "x", true));
  fu->setAssetRoot(oldRoot);
}

TEST(TaskQueueTest, TasksFromManyThreadsRunInPostingOrderPerThread) {
  kv::TaskQueue queue;
  constexpr int kThreads = 4, kPerThread = 500;
  // Sized before the threads start and filled only by tasks, which run on the draining thread, so
  // it needs no lock.
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> ran{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        queue.post([&, t, i] {
          seen[t].push_back(i);
          ++ran;
        });
    });
  // Drain while they post, like frames do.
  while (ran < kThreads * kPerThread)
    queue.drain();
  // All 2000 tasks (4 x 500) have run by now, but a thread may still be returning from its last
  // post, and the queue must outlive it.
  for (auto& th : threads)
    th.join();
  queue.drain();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread));
    // Only the order within one thread is checked; how the threads interleave is left open.
    for (int i = 0; i < kPerThread; ++i)
      ASSERT_EQ(seen[t][i], i);
  }
  // A task posted by a task waits for the next drain.
  int later = 0;
  queue.post([&] {
    queue.post([&] { later = 2; });
    later = 1;
  });
  queue.drain();
  // Had the first drain also run the nested task, this would already be 2.
  EXPECT_EQ(later, 1);
  queue.drain();
  EXPECT_EQ(later, 2);
}

TEST(ClockTest, VirtualClockStepsAndWallTimeFollows) {
  kv::VirtualClock clock(1000000);
  EXPECT_DOUBLE_EQ(clock.tick(), 1.0 / 60.0);
  // With the tick above this makes 60 ticks of 1/60 s, so one second: the wall time goes from
  // 1000000 to 1001000 ms.
  for (int i = 0; i < 59; ++i)
    clock.tick();
  EXPECT_NEAR(clock.now(), 1.0, 1e-9);
  EXPECT_EQ(clock.wallMillis(), 1001000);
  clock.setWallMillis(5000);
  clock.advance(0.25);
  EXPECT_EQ(clock.wallMillis(), 5250);
  // Whole seconds, rounded down: 5250 ms gives 5.
  EXPECT_EQ(clock.wallSeconds(), 5);
}

TEST(LogTest, OneLinePerEventToSinks) {
  kv::LogCapture logs;
  kv::log("result %s %d", "ok", 3);
  kv::log("trailing newline\n");
  auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "result ok 3");
  EXPECT_EQ(lines[1], "trailing newline");
  // Long enough to show that a message is not cut to a small fixed buffer.
  std::string big(5000, 'x');
  kv::log("%s", big.c_str());
  EXPECT_EQ(logs.lines().back().size(), 5000u);
}

}  // namespace

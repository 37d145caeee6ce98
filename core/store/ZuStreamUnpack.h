// ZuStreamUnpack: unpacks a package archive while it is still arriving, so that little is left to
// do once its last byte is in. A few threads (one per core it may run on, at most four) follow the
// archive file as it grows, entry by entry through the local headers, and unpack the entries'
// data, each into a file of its own in a working folder, named after the data's place in the
// archive and checked against the sizes and CRC its local header declares.
//
// Nothing here decides what is installed or where: the extraction still walks the central
// directory with all its checks, and takes a prepared file only for an entry whose data place,
// method, sizes and CRC are the same (ZuZipExtractor::usePrepared); a file it does not take goes
// with the working folder. The unpacking stops at the first entry it cannot follow (sizes only
// after the data, ZIP64 sizes, the central directory), at the unpack limit, on a read or write
// error, and once the archive is whole (after the entry in hand): what is left is unpacked from
// the whole archive, on every core.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/store/ZuZipEntryData.h"
#include "core/store/ZuZipExtractor.h"

class ZuStreamUnpack {
 public:
  // `archive`: the file the download writes (it may not exist yet); `folder`: the folder for the
  // prepared files, made by start() when missing (never through a link); at most `limit` bytes are
  // unpacked.
  ZuStreamUnpack(std::string archive, std::string folder, uint64_t limit);
  ~ZuStreamUnpack();  // stops at once
  ZuStreamUnpack(const ZuStreamUnpack&) = delete;
  ZuStreamUnpack& operator=(const ZuStreamUnpack&) = delete;

  // Starts the threads; false (logged) when none can be started: nothing is prepared then.
  bool start();
  // The downloading thread: the archive file holds more bytes.
  void arrived();
  // The archive is whole: the entries in hand are finished, then the threads end and are joined.
  void finish();
  // The archive is whole: every entry the local headers lead to is unpacked, then the threads end
  // and are joined.
  void finishAll();
  // Stops at once (a failed or aborted transfer) and joins the threads; files in the making go.
  void stop();

  // After finish() or stop(): the entries unpacked whole, and the folder that holds them (open for
  // the extractor while this object lives).
  const ZuZipExtractor::PreparedEntries& entries() const { return m_entries; }
  int folderFd() const { return m_folderFd; }

 private:
  enum class State { Running, Whole, WholeToTheEnd, Stopped };
  // One of the threads. Each walks the whole chain of local headers (a few dozen bytes each) and
  // unpacks every `count`-th entry from its `index` on, so that they share the work without
  // handing entries over.
  struct Follower {
    unsigned index = 0;
    int archiveFd = -1;  // opened once the file exists
    ZuZipEntryData data;
    ZuZipExtractor::PreparedEntries entries;
    std::thread thread;
  };
  void run(Follower& follower);
  // Reads the entry whose local header starts at `headerOffset` and, when `mine`, unpacks it;
  // false when nothing after it can be followed. Sets `next` to the following local header.
  bool followEntry(Follower& follower, uint64_t headerOffset, bool mine, uint64_t& next);
  // Reads up to `size` bytes at `offset`, waiting for them to arrive: 0 only past the end of the
  // whole archive or once stopped, -1 on an error.
  ssize_t readArriving(Follower& follower, char* out, size_t size, uint64_t offset);
  bool readExactly(Follower& follower, char* out, size_t size, uint64_t offset);
  // Counts `bytes` more against the limit: false (nothing counted) when they would pass it.
  bool reserve(uint64_t bytes);
  void end(State state);
  bool isStopped();

  const std::string m_archive;
  const std::string m_folder;
  const uint64_t m_limit;
  int m_folderFd = -1;
  std::atomic<uint64_t> m_unpacked{0};
  std::vector<std::unique_ptr<Follower>> m_followers;
  ZuZipExtractor::PreparedEntries m_entries;  // the followers' entries, once they are joined

  std::mutex m_mutex;
  std::condition_variable m_wake;
  uint64_t m_arrivals = 0;  // counts arrived() calls
  State m_state = State::Running;
};

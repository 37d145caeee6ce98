// ZuStreamUnpack: unpacks a package archive while it is still arriving, so that little is left to
// do once its last byte is in. On a thread of its own it follows the archive file as it grows,
// entry by entry through the local headers, and unpacks each entry's data into a file of its own
// in a working folder, named after the data's place in the archive and checked against the sizes
// and CRC its local header declares.
//
// Nothing here decides what is installed or where: the extraction still walks the central
// directory with all its checks, and takes a prepared file only for an entry whose data place,
// method, sizes and CRC are the same (ZuZipExtractor::usePrepared); a file it does not take goes
// with the working folder. The unpacking stops at the first entry it cannot follow (sizes only
// after the data, ZIP64 sizes, the central directory), at the unpack limit, on a read or write
// error, and once the archive is whole (after the entry in hand): what is left is unpacked from
// the whole archive, on every core.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "core/store/ZuZipEntryData.h"
#include "core/store/ZuZipExtractor.h"

class ZuStreamUnpack {
 public:
  // `archive`: the file the download writes (it may not exist yet); `folder`: an empty folder for
  // the prepared files; at most `limit` bytes are unpacked.
  ZuStreamUnpack(std::string archive, std::string folder, uint64_t limit);
  ~ZuStreamUnpack();  // stops at once
  ZuStreamUnpack(const ZuStreamUnpack&) = delete;
  ZuStreamUnpack& operator=(const ZuStreamUnpack&) = delete;

  // Starts the thread; false (logged) when it cannot be started: nothing is prepared then.
  bool start();
  // The downloading thread: the archive file holds more bytes.
  void arrived();
  // The archive is whole: the entry in hand is finished, then the thread ends and is joined.
  void finish();
  // The archive is whole: every entry the local headers lead to is unpacked, then the thread ends
  // and is joined.
  void finishAll();
  // Stops at once (a failed or aborted transfer) and joins the thread; a file in the making goes.
  void stop();

  // After finish() or stop(): the entries unpacked whole, and the folder that holds them (open for
  // the extractor while this object lives).
  const ZuZipExtractor::PreparedEntries& entries() const { return m_entries; }
  int folderFd() const { return m_folderFd; }

 private:
  enum class State { Running, Whole, WholeToTheEnd, Stopped };
  void run();
  // Unpacks the entry whose local header starts at `headerOffset`; false when nothing after it
  // can be followed. Sets `next` to the offset of the following local header.
  bool followEntry(uint64_t headerOffset, uint64_t& next);
  // Reads up to `size` bytes at `offset`, waiting for them to arrive: 0 only past the end of the
  // whole archive or once stopped, -1 on an error.
  ssize_t readArriving(char* out, size_t size, uint64_t offset);
  bool readExactly(char* out, size_t size, uint64_t offset);
  void end(State state);
  bool isStopped();

  const std::string m_archive;
  const std::string m_folder;
  const uint64_t m_limit;
  int m_folderFd = -1;
  int m_archiveFd = -1;  // opened once the file exists (the stream thread)
  uint64_t m_unpacked = 0;
  ZuZipEntryData m_data;
  ZuZipExtractor::PreparedEntries m_entries;  // written by the thread until it is joined

  std::mutex m_mutex;
  std::condition_variable m_wake;
  uint64_t m_arrivals = 0;  // counts arrived() calls
  State m_state = State::Running;
  std::thread m_thread;
};

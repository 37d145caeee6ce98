// Unpacks a zip archive below a target folder, entry by entry in central-directory order. minizip
// reads the directory and checks each local header on the calling thread, which also does every
// name operation in entry order: folders are walked and made (0777) and stay open for the
// entries that follow, each file is created anew. The entries' data is then read (pread), inflated
// (raw deflate) or copied, its size and CRC checked and written in large blocks by a few worker
// threads, several entries at once, and by the calling thread whenever it would otherwise wait
// for them; their results are taken in entry order, in batches.
//
// Never writes outside the target: names that start with "/" or hold a ".." part (also between
// backslashes), names of 256 bytes or more, names with a NUL byte and names outside the required
// prefix are skipped with a log line; no link below the target is ever followed (folders are
// walked with O_NOFOLLOW, files replaced, never written through). An entry fails when it is
// neither stored nor deflated, encrypted, cannot be written, or its bytes differ from its declared
// size or CRC; its partial file is removed. Unpacking stops at the size limit (counted on the
// declared sizes, which no written entry exceeds) or a write error (a full disk); after a write
// error the files of the entries behind it are removed again, as if they had not been tried.
// complete() tells whether every entry that was to be written was written whole. Files unpacked
// ahead of time (usePrepared) stand in for the entries whose data they provably hold.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/store/ZuZipEntryData.h"

class ZuZipInput;

class ZuZipExtractor {
 public:
  static constexpr size_t kNameCapacity = 256;
  // An archive unpacks to at most this much, and at most kMaxExpansion times its own size.
  static constexpr uint64_t kMaxUnpackedBytes = uint64_t{512} << 20;
  static constexpr uint64_t kMaxExpansion = 200;

  ZuZipExtractor();
  ~ZuZipExtractor();
  ZuZipExtractor(const ZuZipExtractor&) = delete;
  ZuZipExtractor& operator=(const ZuZipExtractor&) = delete;

  // Only entries whose names start with `prefix` are written; the others are skipped.
  void setRequiredPrefix(std::string prefix) { m_prefix = std::move(prefix); }
  // An entry's data unpacked ahead of the extraction (while the archive was still arriving): the
  // file `file` of the prepared folder, as the archive's local header declared it.
  struct Prepared {
    ZuZipEntryData::Entry data;
    std::string file;
  };
  // By the place of their data in the archive.
  using PreparedEntries = std::map<uint64_t, Prepared>;
  // The next extract() moves a prepared file into place for every entry whose data place, method,
  // sizes and CRC are those of the prepared one, instead of unpacking it again; all the checks on
  // names and folders apply as before. `folderFd` (open, not closed here) holds the files.
  void usePrepared(int folderFd, const PreparedEntries* entries) {
    m_preparedFd = folderFd;
    m_prepared = entries;
  }
  // How many entries the last extract() took from the prepared ones.
  int takenPrepared() const { return m_takenPrepared; }
  // Returns the number of files written completely.
  int extract(const std::string& archive, const std::string& target);
  // Whether the last extract() could open its archive.
  bool opened() const { return m_opened; }
  // Whether the last extract() opened its archive and wrote every entry it had to write.
  bool complete() const { return m_opened && m_failed == 0 && !m_stopped; }

  // The most an archive of `archiveBytes` may unpack to.
  static uint64_t limitFor(uint64_t archiveBytes);
  // True when writing `name` below a target cannot leave the target.
  static bool isSafeEntryName(const std::string& name);

  struct Job;
  class Workers;

 private:
  enum class Outcome { Queued, Skipped, Failed };
  Outcome extractCurrent(void* zip);
  // Moves the prepared file for `job` into place: true when it stands for the entry.
  bool takePrepared(Job& job);
  bool acceptName(const std::string& entry, const char* raw, uint64_t nameBytes) const;
  int openFolderOf(const std::string& entry);
  // Takes the result of the oldest queued entry (waiting for it); all of them.
  void finishOldest();
  void finishAll();
  // Takes results, oldest first, until `left` entries stay queued (first waiting, and helping,
  // until the last of them is done: one wait for the batch).
  void finishUntil(size_t left);
  // Moves the open folders aside, to be closed once the entries queued so far are taken: the
  // queue is not drained for it.
  void retireFolders();
  void closeRetiredFolders();
  void closeFolders();

  std::unique_ptr<ZuZipInput> m_input;
  Workers* m_workers = nullptr;  // during extract()
  std::deque<std::unique_ptr<Job>> m_queued;
  std::string m_prefix;
  bool m_opened = false;
  int m_written = 0;
  int m_failed = 0;
  bool m_stopped = false;
  bool m_writeFailed = false;  // a queued entry's write failed: the ones behind it are undone
  uint64_t m_limit = 0;
  uint64_t m_total = 0;
  uint64_t m_sequence = 0;  // of the next file entry
  int m_targetFd = -1;
  // Folders below the target opened so far (path without trailing "/" -> fd): an entry's folder
  // is walked only from its nearest open ancestor.
  std::map<std::string, int> m_folders;
  int m_preparedFd = -1;
  const PreparedEntries* m_prepared = nullptr;
  int m_takenPrepared = 0;
  std::vector<int> m_retiredFolders;
  uint64_t m_retiredBefore = 0;  // the first entry queued after they were moved aside
};

// Unpacks a zip archive below a target folder, entry by entry in central-directory order. minizip
// reads the directory and checks each local header; the entry's data is then read through the
// archive's input buffer and inflated (raw deflate) or copied straight into one large reused
// output buffer, its CRC taken once, and written in large blocks. Folders of entry paths are
// created as needed (0777) and stay open for the entries that follow.
//
// Never writes outside the target: names that start with "/" or hold a ".." part (also between
// backslashes), names of 256 bytes or more, names with a NUL byte and names outside the required
// prefix are skipped with a log line; no link below the target is ever followed (folders are
// walked with O_NOFOLLOW, files replaced, never written through). An entry fails when it is
// neither stored nor deflated, encrypted, cannot be written, or its bytes differ from its declared
// size or CRC; its partial file is removed. Unpacking stops at the size limit or a write error
// (a full disk). complete() tells whether every entry that was to be written was written whole.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

 private:
  enum class Outcome { Written, Skipped, Failed };
  Outcome extractCurrent(void* zip);
  bool acceptName(const std::string& entry, const char* raw, uint64_t nameBytes) const;
  int openFolderOf(const std::string& entry);
  // What the extractor knows of the entry being written.
  struct Entry {
    const std::string& name;
    uint64_t dataOffset;  // in the archive
    uint64_t compressedSize;
    uint64_t declaredSize;
    unsigned long declaredCrc;
    bool stored;
  };
  Outcome writeEntry(int folder, const std::string& leaf, const Entry& entry);
  // Copies or inflates the entry's data into `fd`; `size` and `crc` receive what came out.
  bool copyStored(int fd, const Entry& entry, uint64_t& size, unsigned long& crc);
  bool inflateEntry(int fd, const Entry& entry, uint64_t& size, unsigned long& crc);
  bool writeAll(int fd, const char* data, size_t size, const std::string& entry);
  void closeFolders();

  std::unique_ptr<ZuZipInput> m_input;
  void* m_inflater = nullptr;  // a z_stream, made once and reset per entry
  std::vector<char> m_output;
  std::string m_prefix;
  bool m_opened = false;
  int m_failed = 0;
  bool m_stopped = false;
  uint64_t m_limit = 0;
  uint64_t m_total = 0;
  int m_targetFd = -1;
  // Folders below the target opened so far (path without trailing "/" -> fd): an entry's folder
  // is walked only from its nearest open ancestor.
  std::map<std::string, int> m_folders;
};

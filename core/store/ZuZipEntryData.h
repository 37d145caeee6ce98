// ZuZipEntryData: the data of one zip entry, read from the archive in large blocks, inflated (raw
// deflate) or copied, its size and CRC checked against what the archive declares, and written to
// an open file. Reads and output are gathered in buffers of its own that the next entry reuses, so
// one object serves one thread for any number of entries.
#pragma once

#include <sys/types.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class ZuZipEntryData {
 public:
  // What the archive declares of an entry's data.
  struct Entry {
    std::string name;  // for the log
    uint64_t dataOffset = 0;
    uint64_t compressedSize = 0;
    uint64_t declaredSize = 0;
    unsigned long declaredCrc = 0;
    bool stored = false;
  };
  enum class Result {
    Ok,
    Bad,          // unreadable, larger or smaller than declared, or another CRC (logged)
    WriteFailed,  // the file could not be written (most likely a full disk; logged)
  };
  // Reads up to `size` archive bytes at `offset` into `out`: how many (0 past the end), or -1 on
  // an error.
  using Reader = std::function<ssize_t(char* out, size_t size, uint64_t offset)>;

  ZuZipEntryData();
  ~ZuZipEntryData();
  ZuZipEntryData(const ZuZipEntryData&) = delete;
  ZuZipEntryData& operator=(const ZuZipEntryData&) = delete;

  // Without logging: for a caller whose failures are tried again elsewhere.
  void setQuiet(bool quiet) { m_quiet = quiet; }
  // Writes the data of `entry` to `fd` (left open).
  Result unpack(const Entry& entry, int fd, const Reader& read);

 private:
  bool copyStored(const Entry& entry, const Reader& read, uint64_t& size, uLong& crc);
  bool inflateEntry(const Entry& entry, const Reader& read, uint64_t& size, uLong& crc);
  bool writeAll(const Entry& entry, const char* data, size_t size);
  template <typename... Args>
  void logError(const char* format, Args... args) const;

  std::unique_ptr<char[]> m_input;
  std::unique_ptr<char[]> m_output;
  z_stream m_inflater{};
  bool m_inflaterReady = false;
  bool m_quiet = false;
  int m_fd = -1;               // during unpack()
  bool m_writeFailed = false;  // during unpack()
};

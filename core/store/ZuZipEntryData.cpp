/*
 * Turns one archive entry into file bytes: unpack() picks a plain copy or raw inflate, and both
 * paths advance the same running size and CRC, which it compares with the declared values at the
 * end. The archive is reached only through the caller's reader, at explicit offsets, so no file
 * position is shared. Output goes through writeAll(), which flags its own failures so that a full
 * disk can be told from bad data.
 */
#include "core/store/ZuZipEntryData.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"

namespace {

// Reads and output are gathered in this much memory: few system calls per entry, and each inflated
// piece is still in the cache when its CRC is taken and it is written.
constexpr size_t kBlockBytes = 256 * 1024;

}  // namespace

template <typename... Args>
void ZuZipEntryData::logError(const char* format, Args... args) const {
  if (!m_quiet) kv::log(format, args...);
}

ZuZipEntryData::ZuZipEntryData()
    : m_input(new char[kBlockBytes]), m_output(new char[kBlockBytes]) {}

ZuZipEntryData::~ZuZipEntryData() {
  if (m_inflaterReady) inflateEnd(&m_inflater);
}

ZuZipEntryData::Result ZuZipEntryData::unpack(const Entry& entry, int fd, const Reader& read) {
  m_fd = fd;
  m_writeFailed = false;
  uint64_t size = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  bool ok =
      entry.stored ? copyStored(entry, read, size, crc) : inflateEntry(entry, read, size, crc);
  m_fd = -1;
  // Tested before size and CRC: a failed write leaves both incomplete, and reporting them would
  // blame the archive.
  if (m_writeFailed) return Result::WriteFailed;
  if (ok && size != entry.declaredSize) {
    logError("zip entry size error (%llu of %llu bytes): %s", static_cast<unsigned long long>(size),
             static_cast<unsigned long long>(entry.declaredSize), entry.name.c_str());
    ok = false;
  }
  if (ok && crc != entry.declaredCrc) {
    logError("zip entry crc error: %s", entry.name.c_str());
    ok = false;
  }
  return ok ? Result::Ok : Result::Bad;
}

bool ZuZipEntryData::copyStored(const Entry& entry, const Reader& read, uint64_t& size,
                                uLong& crc) {
  // Only the larger case is refused here, before anything is written; a smaller one is copied and
  // then fails the size comparison in unpack().
  if (entry.compressedSize > entry.declaredSize) {
    logError("zip entry larger than declared: %s", entry.name.c_str());
    return false;
  }
  char* block = m_output.get();
  while (size < entry.compressedSize) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(kBlockBytes, entry.compressedSize - size));
    // A short read is fine, since the next offset follows from what came. With full reads, 600000
    // bytes arrive as 262144, 262144 and 75712.
    const ssize_t got = read(block, want, entry.dataOffset + size);
    if (got <= 0) {
      logError("zip entry read error: %s", entry.name.c_str());
      return false;
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(block), static_cast<uInt>(got));
    size += static_cast<uint64_t>(got);
    if (!writeAll(entry, block, static_cast<size_t>(got))) return false;
  }
  return true;
}

bool ZuZipEntryData::inflateEntry(const Entry& entry, const Reader& read, uint64_t& size,
                                  uLong& crc) {
  if (!m_inflaterReady) {
    // Raw deflate: zip entries carry no zlib header.
    if (inflateInit2(&m_inflater, -MAX_WBITS) != Z_OK) {
      logError("zip inflater cannot be made: %s", entry.name.c_str());
      return false;
    }
    // Set only after a successful init, so the destructor never ends an inflater that was not
    // made, and a failed init is tried again with the next entry.
    m_inflaterReady = true;
  } else {
    inflateReset(&m_inflater);
  }
  z_stream& z = m_inflater;
  uint64_t consumed = 0;  // compressed bytes handed to the inflater
  size_t filled = 0;
  z.avail_in = 0;
  for (;;) {
    // Refilled only when the inflater has used up its input, as the new block overwrites the old
    // one.
    if (z.avail_in == 0 && consumed < entry.compressedSize) {
      const size_t want =
          static_cast<size_t>(std::min<uint64_t>(kBlockBytes, entry.compressedSize - consumed));
      const ssize_t got = read(m_input.get(), want, entry.dataOffset + consumed);
      if (got <= 0) {
        logError("zip entry read error: %s", entry.name.c_str());
        return false;
      }
      z.next_in = reinterpret_cast<Bytef*>(m_input.get());
      z.avail_in = static_cast<uInt>(got);
      consumed += static_cast<uint64_t>(got);
    }
    char* out = m_output.get() + filled;
    z.next_out = reinterpret_cast<Bytef*>(out);
    // Never zero: a full buffer is written out and `filled` reset before the next pass.
    z.avail_out = static_cast<uInt>(kBlockBytes - filled);
    const int result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = static_cast<size_t>(reinterpret_cast<char*>(z.next_out) - out);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(produced));
    filled += produced;
    size += produced;
    // Checked before the block is written, so the file never receives more than the declared size,
    // however far the data would expand.
    if (size > entry.declaredSize) {
      logError("zip entry larger than declared: %s", entry.name.c_str());
      return false;
    }
    if (result == Z_STREAM_END) break;
    // Z_BUF_ERROR alone only means no progress was possible. With all compressed bytes handed over
    // and used, it means the stream breaks off before its end marker; without this test the loop
    // would spin forever.
    const bool stuck = result == Z_BUF_ERROR && z.avail_in == 0 && consumed == entry.compressedSize;
    if ((result != Z_OK && result != Z_BUF_ERROR) || stuck) {
      logError("zip entry read error %d: %s", stuck ? Z_DATA_ERROR : result, entry.name.c_str());
      return false;
    }
    if (filled == kBlockBytes) {
      if (!writeAll(entry, m_output.get(), filled)) return false;
      filled = 0;
    }
  }
  // The last, partly filled block; an empty entry gets here with zero bytes and succeeds without a
  // write.
  return writeAll(entry, m_output.get(), filled);
}

bool ZuZipEntryData::writeAll(const Entry& entry, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(m_fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      logError("zip entry write error (%s): %s", std::strerror(errno), entry.name.c_str());
      m_writeFailed = true;
      return false;
    }
    // A write may take only part of the data; the loop goes on with the rest.
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

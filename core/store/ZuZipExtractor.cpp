#include "core/store/ZuZipExtractor.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/store/ZuZipInput.h"
#include "engine/base/Log.h"

namespace {

// Output is gathered in this much memory before it goes to the file: few system calls per entry,
// and each inflated piece is still in the cache when its CRC is taken and it is written.
constexpr size_t kOutputBufferBytes = 256 * 1024;
constexpr mode_t kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;
constexpr int kMethodStored = 0;
constexpr unsigned long kFlagEncrypted = 1;
// Open folders kept at most; past that they are closed and walked again when needed.
constexpr size_t kMaxOpenFolders = 64;

// Opens the sub-folder `name` of `parent`, making it when missing; -1 when it is a link, a file or
// cannot be made.
int openSubFolder(int parent, const std::string& name) {
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  if (::mkdirat(parent, name.c_str(), kFolderMode) != 0 && errno != EEXIST) return -1;
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

z_stream* inflaterOf(void* handle) {
  return static_cast<z_stream*>(handle);
}

}  // namespace

ZuZipExtractor::ZuZipExtractor() : m_input(new ZuZipInput()), m_output(kOutputBufferBytes) {}

ZuZipExtractor::~ZuZipExtractor() {
  closeFolders();
  if (m_inflater) {
    inflateEnd(inflaterOf(m_inflater));
    delete inflaterOf(m_inflater);
  }
}

uint64_t ZuZipExtractor::limitFor(uint64_t archiveBytes) {
  const uint64_t byRatio = archiveBytes > kMaxUnpackedBytes / kMaxExpansion
                               ? kMaxUnpackedBytes
                               : archiveBytes * kMaxExpansion;
  return std::min(kMaxUnpackedBytes, byRatio);
}

bool ZuZipExtractor::isSafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

void ZuZipExtractor::closeFolders() {
  for (const auto& [path, fd] : m_folders)
    ::close(fd);
  m_folders.clear();
  if (m_targetFd >= 0) ::close(m_targetFd);
  m_targetFd = -1;
}

int ZuZipExtractor::extract(const std::string& archive, const std::string& target) {
  m_failed = 0;
  m_stopped = false;
  m_total = 0;
  closeFolders();
  zlib_filefunc64_def input;
  m_input->fill(input);
  unzFile zip = unzOpen2_64(archive.c_str(), &input);
  m_opened = zip != nullptr;
  if (!zip) {
    kv::log("zip open error: %s", archive.c_str());
    return 0;
  }
  m_limit = limitFor(m_input->size());
  m_targetFd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_targetFd < 0) {
    kv::log("zip target cannot be opened: %s", target.c_str());
    m_stopped = true;
    unzClose(zip);
    return 0;
  }
  int written = 0;
  int step = unzGoToFirstFile(zip);
  if (step != UNZ_OK) kv::log("zip has no entry: %s", archive.c_str());
  while (step == UNZ_OK && !m_stopped) {
    switch (extractCurrent(zip)) {
      case Outcome::Written:
        ++written;
        break;
      case Outcome::Failed:
        ++m_failed;
        break;
      case Outcome::Skipped:
        break;
    }
    if (!m_stopped) step = unzGoToNextFile(zip);
  }
  if (!m_stopped && step != UNZ_OK && step != UNZ_END_OF_LIST_OF_FILE) {
    kv::log("zip directory error %d: %s", step, archive.c_str());
    ++m_failed;
  }
  unzClose(zip);
  closeFolders();
  return written;
}

bool ZuZipExtractor::acceptName(const std::string& entry, const char* raw,
                                uint64_t nameBytes) const {
  // minizip cuts a long name to the buffer: writing it would put the data under another name.
  if (nameBytes >= kNameCapacity) {
    kv::log("zip entry name too long (%lu bytes), skipped: %.64s...",
            static_cast<unsigned long>(nameBytes), raw);
    return false;
  }
  if (entry.size() != nameBytes) {
    kv::log("zip entry name holds a NUL byte, skipped: %s", raw);
    return false;
  }
  if (!isSafeEntryName(entry)) {
    kv::log("zip entry outside the target, skipped: %s", raw);
    return false;
  }
  if (entry.compare(0, m_prefix.size(), m_prefix) != 0) {
    kv::log("zip entry outside %s, skipped: %s", m_prefix.c_str(), raw);
    return false;
  }
  return true;
}

// Walks (and makes) the folders of every part of `entry` but the last, never through a link,
// from the nearest folder already open. The result belongs to the cache: callers do not close it.
int ZuZipExtractor::openFolderOf(const std::string& entry) {
  const size_t slash = entry.rfind('/', entry.size() >= 2 ? entry.size() - 2 : 0);
  const std::string folder = slash == std::string::npos ? std::string() : entry.substr(0, slash);
  if (folder.empty()) return m_targetFd;
  if (auto it = m_folders.find(folder); it != m_folders.end()) return it->second;
  if (m_folders.size() >= kMaxOpenFolders) {
    for (const auto& [path, fd] : m_folders)
      ::close(fd);
    m_folders.clear();
  }
  // The nearest open ancestor, else the target.
  int fd = m_targetFd;
  size_t start = 0;
  for (size_t end = folder.rfind('/'); end != std::string::npos && end > 0;
       end = folder.rfind('/', end - 1)) {
    if (auto it = m_folders.find(folder.substr(0, end)); it != m_folders.end()) {
      fd = it->second;
      start = end + 1;
      break;
    }
  }
  while (start < folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    const int next = openSubFolder(fd, part);
    if (next < 0) return -1;
    fd = next;
    m_folders.emplace(folder.substr(0, end), fd);
  }
  return fd;
}

ZuZipExtractor::Outcome ZuZipExtractor::extractCurrent(void* handle) {
  unzFile zip = static_cast<unzFile>(handle);
  char name[kNameCapacity] = {0};
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
    kv::log("zip entry unreadable");
    return Outcome::Failed;
  }
  // A name that fills the buffer has no terminating NUL there.
  const std::string entry(name, ::strnlen(name, sizeof name));
  if (!acceptName(entry, name, info.size_filename)) return Outcome::Skipped;

  const bool isFolder = entry.back() == '/';
  if (!isFolder) {
    if (info.compression_method != kMethodStored && info.compression_method != Z_DEFLATED) {
      kv::log("zip entry method %lu not supported: %s", info.compression_method, name);
      return Outcome::Failed;
    }
    if (info.flag & kFlagEncrypted) {
      kv::log("zip entry encrypted: %s", name);
      return Outcome::Failed;
    }
    if (info.uncompressed_size > m_limit - m_total) {
      kv::log("zip unpack limit of %llu bytes reached at: %s",
              static_cast<unsigned long long>(m_limit), name);
      m_stopped = true;
      return Outcome::Failed;
    }
  }
  const int folder = openFolderOf(entry);
  if (folder < 0) {
    kv::log("zip entry cannot be written (a folder is a link or a file): %s", name);
    return Outcome::Failed;
  }
  if (isFolder) return Outcome::Skipped;  // made by the first entry inside it

  // minizip checks the local header; the data behind it is read here, in large pieces.
  if (unzOpenCurrentFile2(zip, nullptr, nullptr, 1) != UNZ_OK) {
    kv::log("zip entry cannot be opened: %s", name);
    return Outcome::Failed;
  }
  const uint64_t dataOffset = unzGetCurrentFileZStreamPos64(zip);
  unzCloseCurrentFile(zip);
  if (dataOffset > m_input->size() || info.compressed_size > m_input->size() - dataOffset) {
    kv::log("zip entry data beyond the archive's end: %s", name);
    return Outcome::Failed;
  }
  const std::string leaf =
      entry.substr(entry.rfind('/') == std::string::npos ? 0 : entry.rfind('/') + 1);
  const Entry current{entry,
                      dataOffset,
                      info.compressed_size,
                      info.uncompressed_size,
                      info.crc,
                      info.compression_method == kMethodStored};
  const Outcome outcome = writeEntry(folder, leaf, current);
  if (outcome == Outcome::Failed) ::unlinkat(folder, leaf.c_str(), 0);  // not a good file
  return outcome;
}

ZuZipExtractor::Outcome ZuZipExtractor::writeEntry(int folder, const std::string& leaf,
                                                   const Entry& entry) {
  // An existing file is replaced by a new one rather than truncated in place: the content ends
  // the same, a link planted at the path goes instead of redirecting the write, and file systems
  // that flush a truncated-and-rewritten file on close (ext4) stay fast.
  ::unlinkat(folder, leaf.c_str(), 0);
  const int fd = ::openat(folder, leaf.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    kv::log("zip entry cannot be written: %s", entry.name.c_str());
    return Outcome::Failed;
  }
  uint64_t size = 0;
  unsigned long crc = 0;
  bool ok = entry.stored ? copyStored(fd, entry, size, crc) : inflateEntry(fd, entry, size, crc);
  if (ok && size != entry.declaredSize) {
    kv::log("zip entry size error (%llu of %llu bytes): %s", static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(entry.declaredSize), entry.name.c_str());
    ok = false;
  }
  if (ok && crc != entry.declaredCrc) {
    kv::log("zip entry crc error: %s", entry.name.c_str());
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    kv::log("zip entry write error: %s", entry.name.c_str());
    m_stopped = true;
    ok = false;
  }
  m_total += size;
  return ok ? Outcome::Written : Outcome::Failed;
}

bool ZuZipExtractor::copyStored(int fd, const Entry& entry, uint64_t& size, unsigned long& crc) {
  if (entry.compressedSize > entry.declaredSize) {
    kv::log("zip entry larger than declared: %s", entry.name.c_str());
    return false;
  }
  // Straight from the archive's buffer to the file: no copy in between.
  crc = crc32(0L, Z_NULL, 0);
  while (size < entry.compressedSize) {
    const char* data = nullptr;
    size_t n = m_input->view(entry.dataOffset + size, data);
    if (n == 0) {
      kv::log("zip entry read error: %s", entry.name.c_str());
      return false;
    }
    n = static_cast<size_t>(std::min<uint64_t>(n, entry.compressedSize - size));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
    size += n;
    if (!writeAll(fd, data, n, entry.name)) return false;
  }
  return true;
}

bool ZuZipExtractor::inflateEntry(int fd, const Entry& entry, uint64_t& size, unsigned long& crc) {
  if (!m_inflater) {
    auto* stream = new z_stream();
    // Raw deflate: zip entries carry no zlib header.
    if (inflateInit2(stream, -MAX_WBITS) != Z_OK) {
      delete stream;
      kv::log("zip inflater cannot be made: %s", entry.name.c_str());
      m_stopped = true;
      return false;
    }
    m_inflater = stream;
  } else {
    inflateReset(inflaterOf(m_inflater));
  }
  z_stream& z = *inflaterOf(m_inflater);
  crc = crc32(0L, Z_NULL, 0);
  uint64_t consumed = 0;  // compressed bytes handed to the inflater
  size_t filled = 0;
  z.avail_in = 0;
  for (;;) {
    if (z.avail_in == 0 && consumed < entry.compressedSize) {
      const char* data = nullptr;
      size_t n = m_input->view(entry.dataOffset + consumed, data);
      if (n == 0) {
        kv::log("zip entry read error: %s", entry.name.c_str());
        return false;
      }
      n = static_cast<size_t>(std::min<uint64_t>(n, entry.compressedSize - consumed));
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
      z.avail_in = static_cast<uInt>(n);
      consumed += n;
    }
    char* out = m_output.data() + filled;
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(m_output.size() - filled);
    const int result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = static_cast<size_t>(reinterpret_cast<char*>(z.next_out) - out);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(produced));
    filled += produced;
    size += produced;
    if (size > entry.declaredSize) {
      kv::log("zip entry larger than declared: %s", entry.name.c_str());
      return false;
    }
    if (result == Z_STREAM_END) break;
    const bool stuck = result == Z_BUF_ERROR && z.avail_in == 0 && consumed == entry.compressedSize;
    if ((result != Z_OK && result != Z_BUF_ERROR) || stuck) {
      kv::log("zip entry read error %d: %s", stuck ? Z_DATA_ERROR : result, entry.name.c_str());
      return false;
    }
    if (filled == m_output.size()) {
      if (!writeAll(fd, m_output.data(), filled, entry.name)) return false;
      filled = 0;
    }
  }
  return writeAll(fd, m_output.data(), filled, entry.name);
}

bool ZuZipExtractor::writeAll(int fd, const char* data, size_t size, const std::string& entry) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Most likely a full disk: the entries behind would fail the same way.
      kv::log("zip entry write error (%s): %s", std::strerror(errno), entry.c_str());
      m_stopped = true;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

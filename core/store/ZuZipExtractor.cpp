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

// Output is gathered in this much memory before it goes to the file: few system calls per entry.
constexpr size_t kOutputBufferBytes = 256 * 1024;
constexpr mode_t kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;
constexpr int kMethodStored = 0;
constexpr unsigned long kFlagEncrypted = 1;

// Opens the sub-folder `name` of `parent`, making it when missing; -1 when it is a link, a file or
// cannot be made.
int openSubFolder(int parent, const std::string& name) {
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  if (::mkdirat(parent, name.c_str(), kFolderMode) != 0 && errno != EEXIST) return -1;
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

ZuZipExtractor::ZuZipExtractor() : m_output(kOutputBufferBytes) {}

ZuZipExtractor::~ZuZipExtractor() {
  closeFolders();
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
  if (m_folderFd >= 0 && m_folderFd != m_targetFd) ::close(m_folderFd);
  if (m_targetFd >= 0) ::close(m_targetFd);
  m_folderFd = -1;
  m_targetFd = -1;
  m_folderPath.clear();
}

int ZuZipExtractor::extract(const std::string& archive, const std::string& target) {
  m_failed = 0;
  m_stopped = false;
  m_total = 0;
  closeFolders();
  zlib_filefunc64_def input;
  ZuZipInput::fill(input);
  unzFile zip = unzOpen2_64(archive.c_str(), &input);
  m_opened = zip != nullptr;
  if (!zip) {
    kv::log("zip open error: %s", archive.c_str());
    return 0;
  }
  struct stat st {};
  m_limit = limitFor(::stat(archive.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0);
  m_targetFd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_targetFd < 0) {
    kv::log("zip target cannot be opened: %s", target.c_str());
    m_stopped = true;
    unzClose(zip);
    return 0;
  }
  m_folderFd = m_targetFd;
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

// Walks (and makes) the folders of every part of `entry` but the last, from the target, never
// through a link. The result belongs to the cache: callers do not close it.
int ZuZipExtractor::openFolderOf(const std::string& entry) {
  const size_t slash = entry.rfind('/', entry.size() >= 2 ? entry.size() - 2 : 0);
  const std::string folder = slash == std::string::npos ? std::string() : entry.substr(0, slash);
  if (folder == m_folderPath && m_folderFd >= 0) return m_folderFd;
  if (m_folderFd >= 0 && m_folderFd != m_targetFd) ::close(m_folderFd);
  m_folderFd = -1;
  m_folderPath.clear();
  int fd = m_targetFd;
  size_t start = 0;
  while (start < folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    const int next = openSubFolder(fd, part);
    if (fd != m_targetFd) ::close(fd);
    if (next < 0) return -1;
    fd = next;
  }
  m_folderFd = fd;
  m_folderPath = folder;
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

  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    kv::log("zip entry cannot be opened: %s", name);
    return Outcome::Failed;
  }
  const std::string leaf =
      entry.substr(entry.rfind('/') == std::string::npos ? 0 : entry.rfind('/') + 1);
  const Outcome outcome = writeEntry(zip, folder, leaf, entry, info.uncompressed_size, info.crc);
  if (outcome == Outcome::Failed) ::unlinkat(folder, leaf.c_str(), 0);  // not a good file
  return outcome;
}

ZuZipExtractor::Outcome ZuZipExtractor::writeEntry(void* handle, int folder,
                                                   const std::string& leaf,
                                                   const std::string& entry, uint64_t declaredSize,
                                                   unsigned long declaredCrc) {
  unzFile zip = static_cast<unzFile>(handle);
  // An existing file is replaced by a new one rather than truncated in place: the content ends
  // the same, a link planted at the path goes instead of redirecting the write, and file systems
  // that flush a truncated-and-rewritten file on close (ext4) stay fast.
  ::unlinkat(folder, leaf.c_str(), 0);
  const int fd = ::openat(folder, leaf.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    kv::log("zip entry cannot be written: %s", entry.c_str());
    unzCloseCurrentFile(zip);
    return Outcome::Failed;
  }

  // Blocks of 4096 bytes are read straight into the output buffer, which goes to the file when
  // the next block would not fit: no copy in between, few writes per file.
  bool ok = true;
  size_t filled = 0;
  uint64_t size = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  for (;;) {
    if (filled + kReadBlock > m_output.size()) {
      ok = writeAll(fd, m_output.data(), filled, entry);
      filled = 0;
      if (!ok) break;
    }
    const int n = unzReadCurrentFile(zip, m_output.data() + filled, kReadBlock);
    if (n == 0) break;
    if (n < 0) {
      kv::log("zip entry read error %d: %s", n, entry.c_str());
      ok = false;
      break;
    }
    crc =
        crc32(crc, reinterpret_cast<const Bytef*>(m_output.data() + filled), static_cast<uInt>(n));
    filled += static_cast<size_t>(n);
    size += static_cast<uint64_t>(n);
    if (size > declaredSize) {
      kv::log("zip entry larger than declared: %s", entry.c_str());
      ok = false;
      break;
    }
  }
  if (ok) ok = writeAll(fd, m_output.data(), filled, entry);
  const int closed = unzCloseCurrentFile(zip);
  if (ok && size != declaredSize) {
    kv::log("zip entry size error (%llu of %llu bytes): %s", static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(declaredSize), entry.c_str());
    ok = false;
  }
  if (ok && (closed == UNZ_CRCERROR || crc != declaredCrc)) {
    kv::log("zip entry crc error: %s", entry.c_str());
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    kv::log("zip entry write error: %s", entry.c_str());
    m_stopped = true;
    ok = false;
  }
  m_total += size;
  return ok ? Outcome::Written : Outcome::Failed;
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

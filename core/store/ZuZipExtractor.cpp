#include "core/store/ZuZipExtractor.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/app/StringUtil.h"
#include "core/store/ZuZipInput.h"
#include "engine/base/Log.h"

namespace {

// Output is gathered in this much memory before it goes to the file: few system calls per entry.
constexpr size_t kOutputBufferBytes = 256 * 1024;
constexpr mode_t kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;

}  // namespace

ZuZipExtractor::ZuZipExtractor() : m_output(kOutputBufferBytes) {}

bool ZuZipExtractor::writeAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      kv::log("zip entry write error: %s", path.c_str());
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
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

int ZuZipExtractor::extract(const std::string& archive, const std::string& target) {
  zlib_filefunc64_def input;
  ZuZipInput::fill(input);
  unzFile zip = unzOpen2_64(archive.c_str(), &input);
  m_opened = zip != nullptr;
  if (!zip) {
    kv::log("zip open error: %s", archive.c_str());
    return 0;
  }
  int written = 0;
  int step = unzGoToFirstFile(zip);
  if (step != UNZ_OK) kv::log("zip has no entry: %s", archive.c_str());
  while (step == UNZ_OK) {
    if (extractCurrent(zip, target)) ++written;
    step = unzGoToNextFile(zip);
  }
  if (step != UNZ_OK && step != UNZ_END_OF_LIST_OF_FILE) {
    kv::log("zip directory error %d: %s", step, archive.c_str());
  }
  unzClose(zip);
  return written;
}

void ZuZipExtractor::makeFolders(const std::string& target, const std::string& name) {
  int count = 0;
  auto parts = StringUtil::strSplit(name, "/", &count);
  std::string folder = target + "/";
  // Every part but the last is a folder; the last is the file (or, for a folder entry, the
  // folder itself, made by the first entry that lies inside it).
  for (int i = 0; i + 1 < count; ++i) {
    folder += parts[i] + "/";
    if (!m_knownFolders.insert(folder).second) continue;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) ::mkdir(folder.c_str(), kFolderMode);
  }
}

bool ZuZipExtractor::extractCurrent(void* handle, const std::string& target) {
  unzFile zip = static_cast<unzFile>(handle);
  char name[kNameCapacity] = {0};
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) {
    kv::log("zip entry unreadable");
    return false;
  }
  // minizip cuts a long name to the buffer: writing it would put the data under another name.
  if (info.size_filename >= kNameCapacity) {
    kv::log("zip entry name too long (%lu bytes), skipped: %.64s...",
            static_cast<unsigned long>(info.size_filename), name);
    return false;
  }
  const std::string entry(name);
  if (entry.size() != info.size_filename) {
    kv::log("zip entry name holds a NUL byte, skipped: %s", name);
    return false;
  }
  if (!isSafeEntryName(entry)) {
    kv::log("zip entry outside the target, skipped: %s", name);
    return false;
  }
  if (unzOpenCurrentFile(zip) != UNZ_OK) {
    kv::log("zip entry cannot be opened: %s", name);
    return false;
  }
  makeFolders(target, entry);
  if (entry.back() == '/') {  // a folder entry writes nothing
    unzCloseCurrentFile(zip);
    return false;
  }

  const std::string path = target + "/" + entry;
  // An existing file is replaced by a new one rather than truncated in place: the content ends
  // the same, a link planted at the path goes instead of redirecting the write, and file systems
  // that flush a truncated-and-rewritten file on close (ext4) stay fast.
  ::unlink(path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    kv::log("zip entry cannot be written: %s", path.c_str());
    unzCloseCurrentFile(zip);
    return false;
  }

  // Blocks of 4096 bytes are read straight into the output buffer, which goes to the file when
  // the next block would not fit: no copy in between, few writes per file.
  bool ok = true;
  size_t filled = 0;
  for (;;) {
    if (filled + kReadBlock > m_output.size()) {
      ok = writeAll(fd, m_output.data(), filled, path);
      filled = 0;
      if (!ok) break;
    }
    const int n = unzReadCurrentFile(zip, m_output.data() + filled, kReadBlock);
    if (n == 0) break;
    if (n < 0) {
      kv::log("zip entry read error %d: %s", n, name);
      ok = false;
      break;
    }
    filled += static_cast<size_t>(n);
  }
  if (ok) ok = writeAll(fd, m_output.data(), filled, path);
  const int closed = unzCloseCurrentFile(zip);
  if (ok && closed == UNZ_CRCERROR) {
    kv::log("zip entry crc error: %s", name);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    kv::log("zip entry write error: %s", path.c_str());
    ok = false;
  }
  // A broken entry must not pass for a good file.
  if (!ok) ::unlink(path.c_str());
  return ok;
}

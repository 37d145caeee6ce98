#include "core/store/ZuStreamUnpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "core/store/ZuZipFormat.h"
#include "engine/base/Log.h"

namespace {

constexpr size_t kLocalHeaderBytes = 30;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr mode_t kFileMode = 0666;
using Zip = ZuZipFormat;

}  // namespace

ZuStreamUnpack::ZuStreamUnpack(std::string archive, std::string folder, uint64_t limit)
    : m_archive(std::move(archive)), m_folder(std::move(folder)), m_limit(limit) {
  // A failure here is not the entry's last word: the extraction unpacks it again and says why.
  m_data.setQuiet(true);
}

ZuStreamUnpack::~ZuStreamUnpack() {
  stop();
  if (m_archiveFd >= 0) ::close(m_archiveFd);
  if (m_folderFd >= 0) ::close(m_folderFd);
}

bool ZuStreamUnpack::start() {
  m_folderFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (m_folderFd < 0) {
    kv::log("unpacking while downloading: folder cannot be opened: %s", m_folder.c_str());
    return false;
  }
  try {
    m_thread = std::thread([this] { run(); });
  } catch (const std::system_error& e) {
    kv::log("unpacking while downloading: thread create error: %s", e.what());
    return false;
  }
  return true;
}

void ZuStreamUnpack::arrived() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_arrivals;
  }
  m_wake.notify_one();
}

void ZuStreamUnpack::end(State state) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::Running || state == State::Stopped) m_state = state;
  }
  m_wake.notify_one();
  if (m_thread.joinable()) m_thread.join();
}

bool ZuStreamUnpack::isStopped() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_state == State::Stopped;
}

void ZuStreamUnpack::finish() {
  end(State::Whole);
}

void ZuStreamUnpack::finishAll() {
  end(State::WholeToTheEnd);
}

void ZuStreamUnpack::stop() {
  end(State::Stopped);
}

ssize_t ZuStreamUnpack::readArriving(char* out, size_t size, uint64_t offset) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_state == State::Stopped) return 0;
    const uint64_t seen = m_arrivals;
    const bool whole = m_state != State::Running;
    lock.unlock();
    // The download creates the file with its first block.
    if (m_archiveFd < 0) m_archiveFd = ::open(m_archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_archiveFd >= 0) {
      const ssize_t n = ::pread(m_archiveFd, out, size, static_cast<off_t>(offset));
      if (n != 0 || whole) return n;
    } else if (whole) {
      return -1;
    }
    lock.lock();
    // Either more has arrived, or the archive is whole (then one more read sees its true end).
    m_wake.wait(lock, [&] { return m_arrivals != seen || m_state != State::Running; });
  }
}

bool ZuStreamUnpack::readExactly(char* out, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = readArriving(out + done, size - done, offset + done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void ZuStreamUnpack::run() {
  uint64_t offset = 0;
  int prepared = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The rest is unpacked from the whole archive, on every core.
      if (m_state == State::Whole || m_state == State::Stopped) break;
    }
    uint64_t next = 0;
    if (!followEntry(offset, next)) break;
    offset = next;
    prepared = static_cast<int>(m_entries.size());
  }
  kv::log("entries unpacked while downloading: %d", prepared);
}

bool ZuStreamUnpack::followEntry(uint64_t headerOffset, uint64_t& next) {
  unsigned char header[kLocalHeaderBytes];
  if (!readExactly(reinterpret_cast<char*>(header), sizeof header, headerOffset)) return false;
  if (Zip::littleEndian(header, 4) != kLocalHeaderSignature) return false;  // the central directory
  const auto flags = static_cast<unsigned>(Zip::littleEndian(header + 6, 2));
  const auto method = static_cast<unsigned>(Zip::littleEndian(header + 8, 2));
  ZuZipEntryData::Entry entry;
  entry.declaredCrc = static_cast<unsigned long>(Zip::littleEndian(header + 14, 4));
  entry.compressedSize = Zip::littleEndian(header + 18, 4);
  entry.declaredSize = Zip::littleEndian(header + 22, 4);
  entry.dataOffset = headerOffset + kLocalHeaderBytes + Zip::littleEndian(header + 26, 2) +
                     Zip::littleEndian(header + 28, 2);
  entry.stored = method == Zip::kMethodStored;
  // Without the sizes up front the next header cannot be found.
  if ((flags & Zip::kFlagSizesAfterData) || entry.compressedSize == Zip::kZip64Marker ||
      entry.declaredSize == Zip::kZip64Marker) {
    return false;
  }
  next = entry.dataOffset + entry.compressedSize;
  const bool wanted = !(flags & Zip::kFlagEncrypted) && entry.declaredSize > 0 &&
                      (method == Zip::kMethodStored || method == Zip::kMethodDeflated);
  if (!wanted) return true;  // left to the extraction, which says what is wrong with it
  if (entry.declaredSize > m_limit - m_unpacked) return false;
  const std::string file = std::to_string(entry.dataOffset);
  const int fd = ::openat(m_folderFd, file.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) return false;
  const ZuZipEntryData::Result result = m_data.unpack(
      entry, fd,
      [this](char* out, size_t size, uint64_t offset) { return readArriving(out, size, offset); });
  const bool closed = ::close(fd) == 0;
  if (result == ZuZipEntryData::Result::Ok && closed) {
    m_unpacked += entry.declaredSize;
    m_entries.emplace(entry.dataOffset, ZuZipExtractor::Prepared{entry, file});
    return true;
  }
  ::unlinkat(m_folderFd, file.c_str(), 0);
  // A bad entry is left to the extraction; a write error or a cut archive ends the unpacking.
  return result == ZuZipEntryData::Result::Bad && closed && !isStopped();
}

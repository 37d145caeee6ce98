#include "core/store/ZuStreamUnpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "core/store/ZuZipFormat.h"
#include "engine/base/Log.h"
#include "engine/base/Processors.h"

namespace {

constexpr size_t kLocalHeaderBytes = 30;
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr unsigned kMaxFollowers = 4;
constexpr mode_t kFileMode = 0666;
using Zip = ZuZipFormat;

}  // namespace

ZuStreamUnpack::ZuStreamUnpack(std::string archive, std::string folder, uint64_t limit)
    : m_archive(std::move(archive)), m_folder(std::move(folder)), m_limit(limit) {}

ZuStreamUnpack::~ZuStreamUnpack() {
  stop();
  if (m_folderFd >= 0) ::close(m_folderFd);
}

bool ZuStreamUnpack::start() {
  ::mkdir(m_folder.c_str(), 0777);  // an existing one is fine; a link is refused below
  m_folderFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (m_folderFd < 0) {
    kv::log("unpacking while downloading: folder cannot be opened: %s", m_folder.c_str());
    return false;
  }
  // Each follower is set up before any starts: they read how many share the entries.
  const unsigned count = std::clamp(kv::usableProcessors(), 1u, kMaxFollowers);
  for (unsigned i = 0; i < count; ++i) {
    m_followers.push_back(std::make_unique<Follower>());
    m_followers.back()->index = i;
  }
  unsigned started = 0;
  try {
    for (auto& follower : m_followers) {
      Follower* f = follower.get();
      f->thread = std::thread([this, f] { run(*f); });
      ++started;
    }
  } catch (const std::system_error& e) {
    // The share of one that did not start is left to the extraction.
    kv::log("unpacking while downloading: thread create error: %s", e.what());
  }
  return started > 0;
}

void ZuStreamUnpack::arrived() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_arrivals;
  }
  m_wake.notify_all();
}

void ZuStreamUnpack::end(State state) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == State::Running || state == State::Stopped) m_state = state;
  }
  m_wake.notify_all();
  bool joined = false;
  for (auto& follower : m_followers) {
    if (!follower->thread.joinable()) continue;
    follower->thread.join();
    joined = true;
    m_entries.merge(follower->entries);
    if (follower->archiveFd >= 0) ::close(follower->archiveFd);
    follower->archiveFd = -1;
  }
  if (joined) kv::log("entries unpacked while downloading: %zu", m_entries.size());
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

bool ZuStreamUnpack::reserve(uint64_t bytes) {
  uint64_t used = m_unpacked.load();
  do {
    if (bytes > m_limit - used) return false;
  } while (!m_unpacked.compare_exchange_weak(used, used + bytes));
  return true;
}

ssize_t ZuStreamUnpack::readArriving(Follower& follower, char* out, size_t size, uint64_t offset) {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_state == State::Stopped) return 0;
    const uint64_t seen = m_arrivals;
    const bool whole = m_state != State::Running;
    lock.unlock();
    // The download creates the file with its first block.
    if (follower.archiveFd < 0)
      follower.archiveFd = ::open(m_archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (follower.archiveFd >= 0) {
      const ssize_t n = ::pread(follower.archiveFd, out, size, static_cast<off_t>(offset));
      if (n != 0 || whole) return n;
    } else if (whole) {
      return -1;
    }
    lock.lock();
    // Either more has arrived, or the archive is whole (then one more read sees its true end).
    m_wake.wait(lock, [&] { return m_arrivals != seen || m_state != State::Running; });
  }
}

bool ZuStreamUnpack::readExactly(Follower& follower, char* out, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = readArriving(follower, out + done, size - done, offset + done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void ZuStreamUnpack::run(Follower& follower) {
  // A failure here is not the entry's last word: the extraction unpacks it again and says why.
  follower.data.setQuiet(true);
  uint64_t offset = 0;
  for (uint64_t position = 0;; ++position) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The rest is unpacked from the whole archive, on every core.
      if (m_state == State::Whole || m_state == State::Stopped) break;
    }
    uint64_t next = 0;
    const bool mine = position % m_followers.size() == follower.index;
    if (!followEntry(follower, offset, mine, next)) break;
    offset = next;
  }
}

bool ZuStreamUnpack::followEntry(Follower& follower, uint64_t headerOffset, bool mine,
                                 uint64_t& next) {
  unsigned char header[kLocalHeaderBytes];
  if (!readExactly(follower, reinterpret_cast<char*>(header), sizeof header, headerOffset))
    return false;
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
  if (!mine || !wanted) return true;  // another's, or left to the extraction
  if (!reserve(entry.declaredSize)) return false;
  const std::string file = std::to_string(entry.dataOffset);
  const int fd = ::openat(m_folderFd, file.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) {
    m_unpacked -= entry.declaredSize;
    return false;
  }
  const ZuZipEntryData::Result result =
      follower.data.unpack(entry, fd, [this, &follower](char* out, size_t size, uint64_t offset) {
        return readArriving(follower, out, size, offset);
      });
  const bool closed = ::close(fd) == 0;
  if (result == ZuZipEntryData::Result::Ok && closed) {
    follower.entries.emplace(entry.dataOffset, ZuZipExtractor::Prepared{entry, file});
    return true;
  }
  m_unpacked -= entry.declaredSize;
  ::unlinkat(m_folderFd, file.c_str(), 0);
  // A bad entry is left to the extraction; a write error or a cut archive ends the following.
  return result == ZuZipEntryData::Result::Bad && closed && !isStopped();
}

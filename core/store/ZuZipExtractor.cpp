#include "core/store/ZuZipExtractor.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/store/ZuZipEntryData.h"
#include "core/store/ZuZipFormat.h"
#include "core/store/ZuZipInput.h"
#include "engine/base/Log.h"
#include "engine/base/Processors.h"

namespace {

constexpr mode_t kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;
constexpr uint16_t kZip64ExtraId = 0x0001;
using Zip = ZuZipFormat;

// Takes the sizes a ZIP64 writer left only in its extra field (this minizip reads them only
// for archives it sees as ZIP64 as a whole): in the record's fixed order, each present only when
// its plain field holds the marker. False when the record is missing or too short.
bool readZip64Sizes(const std::vector<unsigned char>& extra, unz_file_info64& info) {
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    const auto id = uint16_t(Zip::littleEndian(&extra[pos], 2));
    const size_t length = size_t(Zip::littleEndian(&extra[pos + 2], 2));
    pos += 4;
    if (length > extra.size() - pos) return false;
    if (id == kZip64ExtraId) {
      size_t field = pos;
      for (ZPOS64_T* size : {&info.uncompressed_size, &info.compressed_size}) {
        if (*size != Zip::kZip64Marker) continue;
        if (field + 8 > pos + length) return false;
        *size = Zip::littleEndian(&extra[field], 8);
        field += 8;
      }
      return true;
    }
    pos += length;
  }
  return false;
}
// Open folders kept at most; past that they are closed and walked again when needed.
constexpr size_t kMaxOpenFolders = 64;
// Worker threads beside the calling thread, which does entries too. More threads finish sooner
// but cost more CPU time per entry (cores at a lower shared clock, colder caches, the page cache's
// locks shared): with two an unpack took about 5 % less CPU time than with four, with one about
// 5 % less again, at about 1.4 times as long each step (still about twice bsdtar's speed). A
// phone pays in battery for every CPU-second; a download's entries are mostly unpacked while it
// arrives anyway.
constexpr unsigned kMaxWorkers = 1;
// Entries handed out and not yet taken back, at most per worker (each holds an open file). Once
// that many are queued the older half is taken at once, so that the calling thread refills the
// queue in batches and waits (if at all) once per batch, not once per entry.
constexpr size_t kQueuedPerWorker = 8;

// Opens the sub-folder `name` of `parent`, making it when missing; -1 when it is a link, a file or
// cannot be made.
int openSubFolder(int parent, const std::string& name) {
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  if (::mkdirat(parent, name.c_str(), kFolderMode) != 0 && errno != EEXIST) return -1;
  return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

// One file entry between its creation and its result.
struct ZuZipExtractor::Job {
  uint64_t sequence = 0;  // place among the archive's file entries
  ZuZipEntryData::Entry data;
  std::string leaf;
  int folderFd = -1;  // from the folder cache, open until the job is finished
  int fd = -1;        // the new file, closed by the worker
  dev_t device = 0;   // the new file's identity: a failed file is removed only if still there
  ino_t inode = 0;
  // Results, set by the worker before `done`.
  bool done = false;
  bool ok = false;
  bool writeFailed = false;
};

// A few threads that read, inflate, check and write queued entries. With no thread (none could be
// started) every entry is done at once on the calling thread.
class ZuZipExtractor::Workers {
 public:
  Workers(int archiveFd, unsigned count) : m_archiveFd(archiveFd) {
    try {
      for (unsigned i = 0; i < count; ++i)
        m_threads.emplace_back([this] { run(); });
    } catch (const std::system_error& e) {
      kv::log("zip worker thread create error: %s", e.what());
    }
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_closing = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
      t.join();
  }
  size_t threads() const { return m_threads.size(); }
  // True once any entry's write failed (a full disk): the entries behind it are not written.
  bool writeFailed() const { return m_firstFailed.load() != kNone; }

  void submit(Job* job) {
    if (m_threads.empty()) {
      m_own.process(*job, *this);
      job->done = true;
      return;
    }
    bool idle = false;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_back(job);
      idle = m_idle > 0;
    }
    if (idle) m_wake.notify_one();
  }
  // Returns once `job` is done. Meanwhile the calling thread does queued entries itself; it sleeps
  // only when every queued entry is started already.
  void waitDone(Job* job) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!job->done) {
      // One queued entry per worker is left to them: they do not run dry while this thread is busy.
      if (m_queue.size() <= m_threads.size()) {
        m_awaited = job;
        m_finished.wait(lock, [job] { return job->done; });
        m_awaited = nullptr;
        break;
      }
      doNext(m_own, lock);
    }
  }

 private:
  // What one thread reads and inflates with.
  struct State {
    ZuZipEntryData data;
    void process(Job& job, Workers& workers);
  };

  // Takes the oldest queued entry and does it with `lock` (held on m_mutex) let go meanwhile.
  const Job* doNext(State& state, std::unique_lock<std::mutex>& lock) {
    Job* job = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    state.process(*job, *this);
    lock.lock();
    job->done = true;
    return job;
  }

  void run() {
    State state;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      while (!m_closing && m_queue.empty()) {
        ++m_idle;
        m_wake.wait(lock);
        --m_idle;
      }
      if (m_queue.empty()) return;
      const Job* job = doNext(state, lock);
      // Only the entry the calling thread waits for wakes it, and not into a held lock.
      if (job == m_awaited) {
        lock.unlock();
        m_finished.notify_one();
        lock.lock();
      }
    }
  }

  // The earliest entry whose write failed.
  void noteWriteFailed(uint64_t sequence) {
    uint64_t seen = m_firstFailed.load();
    while (sequence < seen && !m_firstFailed.compare_exchange_weak(seen, sequence)) {
    }
  }

  static constexpr uint64_t kNone = ~uint64_t{0};
  const int m_archiveFd;
  std::vector<std::thread> m_threads;
  State m_own;  // the calling thread's
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_finished;
  std::deque<Job*> m_queue;  // not started yet
  unsigned m_idle = 0;       // workers waiting for an entry
  const Job* m_awaited = nullptr;
  bool m_closing = false;
  std::atomic<uint64_t> m_firstFailed{kNone};
};

void ZuZipExtractor::Workers::State::process(Job& job, Workers& workers) {
  if (workers.m_firstFailed.load() < job.sequence) {
    ::close(job.fd);  // behind a failed write: undone when its result is taken
    return;
  }
  const int archiveFd = workers.m_archiveFd;
  const ZuZipEntryData::Result result =
      data.unpack(job.data, job.fd, [archiveFd](char* out, size_t size, uint64_t offset) {
        return ::pread(archiveFd, out, size, static_cast<off_t>(offset));
      });
  job.writeFailed = result == ZuZipEntryData::Result::WriteFailed;
  bool ok = result == ZuZipEntryData::Result::Ok;
  if (::close(job.fd) != 0 && ok) {
    kv::log("zip entry write error: %s", job.data.name.c_str());
    job.writeFailed = true;
    ok = false;
  }
  if (job.writeFailed) workers.noteWriteFailed(job.sequence);
  job.ok = ok;
}

ZuZipExtractor::ZuZipExtractor() : m_input(new ZuZipInput()) {}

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
  for (const auto& [path, fd] : m_folders)
    ::close(fd);
  m_folders.clear();
  closeRetiredFolders();
  if (m_targetFd >= 0) ::close(m_targetFd);
  m_targetFd = -1;
}

int ZuZipExtractor::extract(const std::string& archive, const std::string& target) {
  m_written = 0;
  m_takenPrepared = 0;
  m_failed = 0;
  m_stopped = false;
  m_writeFailed = false;
  m_total = 0;
  m_sequence = 0;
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
  {
    // Joined before the archive closes: the workers read its descriptor.
    // The calling thread is one of the processors: on one there is no worker at all.
    Workers workers(m_input->fd(), std::min(kv::usableProcessors() - 1, kMaxWorkers));
    m_workers = &workers;
    const size_t maxQueued = std::max<size_t>(1, workers.threads()) * kQueuedPerWorker;
    int step = unzGoToFirstFile(zip);
    if (step != UNZ_OK) kv::log("zip has no entry: %s", archive.c_str());
    while (step == UNZ_OK && !m_stopped && !workers.writeFailed()) {
      if (extractCurrent(zip) == Outcome::Failed) ++m_failed;
      if (m_queued.size() >= maxQueued) finishUntil(maxQueued / 2);
      if (!m_stopped) step = unzGoToNextFile(zip);
    }
    if (!m_stopped && !workers.writeFailed() && step != UNZ_OK && step != UNZ_END_OF_LIST_OF_FILE) {
      kv::log("zip directory error %d: %s", step, archive.c_str());
      ++m_failed;
    }
    finishAll();
    m_workers = nullptr;
  }
  unzClose(zip);
  closeFolders();
  return m_written;
}

void ZuZipExtractor::closeRetiredFolders() {
  for (int fd : m_retiredFolders)
    ::close(fd);
  m_retiredFolders.clear();
}

void ZuZipExtractor::retireFolders() {
  if (!m_retiredFolders.empty()) {
    while (!m_queued.empty() && m_queued.front()->sequence < m_retiredBefore)
      finishOldest();
    closeRetiredFolders();
  }
  for (const auto& [path, fd] : m_folders)
    m_retiredFolders.push_back(fd);
  m_folders.clear();
  m_retiredBefore = m_sequence;
}

void ZuZipExtractor::finishOldest() {
  // The retired folders are closed once no queued entry may use them.
  if (!m_retiredFolders.empty() && m_queued.front()->sequence >= m_retiredBefore)
    closeRetiredFolders();
  std::unique_ptr<Job> job = std::move(m_queued.front());
  m_queued.pop_front();
  m_workers->waitDone(job.get());
  // Entries behind a failed write are undone: unpacking stopped there.
  const bool behindFailedWrite = m_writeFailed;
  if (job->writeFailed) {
    m_writeFailed = true;
    m_stopped = true;
  }
  if (job->ok && !behindFailedWrite) {
    ++m_written;
    return;
  }
  // Only a file that is still the one this entry made goes (a later entry may own the name).
  struct stat st {};
  if (::fstatat(job->folderFd, job->leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      st.st_dev == job->device && st.st_ino == job->inode) {
    ::unlinkat(job->folderFd, job->leaf.c_str(), 0);
  }
  if (!behindFailedWrite) ++m_failed;
}

void ZuZipExtractor::finishUntil(size_t left) {
  if (m_queued.size() > left) m_workers->waitDone(m_queued[m_queued.size() - left - 1].get());
  while (m_queued.size() > left)
    finishOldest();
}

void ZuZipExtractor::finishAll() {
  while (!m_queued.empty())
    finishOldest();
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
  if (m_folders.size() >= kMaxOpenFolders) retireFolders();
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
  if (info.uncompressed_size == Zip::kZip64Marker || info.compressed_size == Zip::kZip64Marker) {
    std::vector<unsigned char> extra(info.size_file_extra);
    if (unzGetCurrentFileInfo64(zip, nullptr, nullptr, 0, extra.data(), uLong(extra.size()),
                                nullptr, 0) != UNZ_OK ||
        !readZip64Sizes(extra, info)) {
      kv::log("zip entry ZIP64 sizes missing from its extra field: %s", name);
      return Outcome::Failed;
    }
  }

  const bool isFolder = entry.back() == '/';
  if (!isFolder) {
    if (info.compression_method != Zip::kMethodStored &&
        info.compression_method != Zip::kMethodDeflated) {
      kv::log("zip entry method %lu not supported: %s", info.compression_method, name);
      return Outcome::Failed;
    }
    if (info.flag & Zip::kFlagEncrypted) {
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

  // minizip checks the local header; the data behind it is read by a worker, in large pieces.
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
  auto job = std::make_unique<Job>();
  job->sequence = m_sequence++;
  job->leaf = entry.substr(entry.rfind('/') == std::string::npos ? 0 : entry.rfind('/') + 1);
  job->folderFd = folder;
  ZuZipEntryData::Entry& data = job->data;
  data.name = entry;
  data.dataOffset = dataOffset;
  data.compressedSize = info.compressed_size;
  data.declaredSize = info.uncompressed_size;
  data.declaredCrc = info.crc;
  data.stored = info.compression_method == Zip::kMethodStored;
  if (takePrepared(*job)) {
    m_total += data.declaredSize;
    m_queued.push_back(std::move(job));
    return Outcome::Queued;
  }
  // An existing file is replaced by a new one rather than truncated in place: the content ends
  // the same, a link planted at the path goes instead of redirecting the write, and file systems
  // that flush a truncated-and-rewritten file on close (ext4) stay fast.
  // A fresh target has no file there: the name is removed only when the create finds one.
  auto create = [&] {
    return ::openat(folder, job->leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    kFileMode);
  };
  job->fd = create();
  if (job->fd < 0 && errno == EEXIST && ::unlinkat(folder, job->leaf.c_str(), 0) == 0)
    job->fd = create();
  if (job->fd < 0) {
    kv::log("zip entry cannot be written: %s", name);
    return Outcome::Failed;
  }
  struct stat st {};
  if (::fstat(job->fd, &st) == 0) {
    job->device = st.st_dev;
    job->inode = st.st_ino;
  }
  m_total += data.declaredSize;
  m_workers->submit(job.get());
  m_queued.push_back(std::move(job));
  return Outcome::Queued;
}

bool ZuZipExtractor::takePrepared(Job& job) {
  if (!m_prepared || m_preparedFd < 0) return false;
  const auto it = m_prepared->find(job.data.dataOffset);
  if (it == m_prepared->end()) return false;
  // The same bytes of the archive, read the same way and checked against the same size and CRC,
  // make the same file: only then does the prepared one stand for this entry.
  const ZuZipEntryData::Entry& ahead = it->second.data;
  const ZuZipEntryData::Entry& here = job.data;
  if (ahead.stored != here.stored || ahead.compressedSize != here.compressedSize ||
      ahead.declaredSize != here.declaredSize || ahead.declaredCrc != here.declaredCrc) {
    return false;
  }
  const std::string& file = it->second.file;
  struct stat st {};
  if (::fstatat(m_preparedFd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) != here.declaredSize) {
    return false;
  }
  // A rename replaces whatever file stood at the name, a link included, without following it.
  if (::renameat(m_preparedFd, file.c_str(), job.folderFd, job.leaf.c_str()) != 0) return false;
  job.device = st.st_dev;
  job.inode = st.st_ino;
  job.ok = true;
  job.done = true;
  ++m_takenPrepared;
  return true;
}

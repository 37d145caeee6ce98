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

#include "core/store/ZuZipInput.h"
#include "engine/base/Log.h"
#include "engine/base/Processors.h"

namespace {

// Reads and output are gathered in this much memory per worker: few system calls per entry, and
// each inflated piece is still in the cache when its CRC is taken and it is written.
constexpr size_t kBlockBytes = 256 * 1024;
constexpr mode_t kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;
constexpr int kMethodStored = 0;
constexpr unsigned long kFlagEncrypted = 1;
// A 32-bit size field holding this says "the size is in the ZIP64 extra field".
constexpr uint64_t kZip64Marker = 0xffffffff;
constexpr uint16_t kZip64ExtraId = 0x0001;

uint64_t littleEndian(const unsigned char* p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = value << 8 | p[i];
  return value;
}

// Takes the sizes a ZIP64 writer left only in its extra field (this minizip reads them only
// for archives it sees as ZIP64 as a whole): in the record's fixed order, each present only when
// its plain field holds the marker. False when the record is missing or too short.
bool readZip64Sizes(const std::vector<unsigned char>& extra, unz_file_info64& info) {
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    const auto id = uint16_t(littleEndian(&extra[pos], 2));
    const size_t length = size_t(littleEndian(&extra[pos + 2], 2));
    pos += 4;
    if (length > extra.size() - pos) return false;
    if (id == kZip64ExtraId) {
      size_t field = pos;
      for (ZPOS64_T* size : {&info.uncompressed_size, &info.compressed_size}) {
        if (*size != kZip64Marker) continue;
        if (field + 8 > pos + length) return false;
        *size = littleEndian(&extra[field], 8);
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
// but cost more CPU time per entry (cores at a lower shared clock, colder caches): with two an
// unpack took about 5 % less CPU time than with four, and about 1.5 times as long.
constexpr unsigned kMaxWorkers = 2;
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
  std::string name;
  std::string leaf;
  int folderFd = -1;  // from the folder cache, open until the job is finished
  int fd = -1;        // the new file, closed by the worker
  dev_t device = 0;   // the new file's identity: a failed file is removed only if still there
  ino_t inode = 0;
  uint64_t dataOffset = 0;  // in the archive
  uint64_t compressedSize = 0;
  uint64_t declaredSize = 0;
  unsigned long declaredCrc = 0;
  bool stored = false;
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
  // What one thread reads and inflates with. The blocks are not cleared: every byte is written
  // before it is read.
  struct State {
    std::unique_ptr<char[]> input{new char[kBlockBytes]};
    std::unique_ptr<char[]> output{new char[kBlockBytes]};
    z_stream inflater{};
    bool inflaterReady = false;
    ~State() {
      if (inflaterReady) inflateEnd(&inflater);
    }
    void process(Job& job, Workers& workers);
    bool copyStored(Job& job, int archiveFd, uint64_t& size, uLong& crc);
    bool inflateEntry(Job& job, int archiveFd, uint64_t& size, uLong& crc);
    bool writeAll(Job& job, const char* data, size_t size);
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
  uint64_t size = 0;
  uLong crc = crc32(0L, Z_NULL, 0);
  bool ok = job.stored ? copyStored(job, workers.m_archiveFd, size, crc)
                       : inflateEntry(job, workers.m_archiveFd, size, crc);
  if (ok && size != job.declaredSize) {
    kv::log("zip entry size error (%llu of %llu bytes): %s", static_cast<unsigned long long>(size),
            static_cast<unsigned long long>(job.declaredSize), job.name.c_str());
    ok = false;
  }
  if (ok && crc != job.declaredCrc) {
    kv::log("zip entry crc error: %s", job.name.c_str());
    ok = false;
  }
  if (::close(job.fd) != 0 && ok) {
    kv::log("zip entry write error: %s", job.name.c_str());
    job.writeFailed = true;
    ok = false;
  }
  if (job.writeFailed) workers.noteWriteFailed(job.sequence);
  job.ok = ok;
}

bool ZuZipExtractor::Workers::State::copyStored(Job& job, int archiveFd, uint64_t& size,
                                                uLong& crc) {
  if (job.compressedSize > job.declaredSize) {
    kv::log("zip entry larger than declared: %s", job.name.c_str());
    return false;
  }
  while (size < job.compressedSize) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(kBlockBytes, job.compressedSize - size));
    const ssize_t got =
        ::pread(archiveFd, output.get(), want, static_cast<off_t>(job.dataOffset + size));
    if (got <= 0) {
      kv::log("zip entry read error: %s", job.name.c_str());
      return false;
    }
    crc = crc32(crc, reinterpret_cast<const Bytef*>(output.get()), static_cast<uInt>(got));
    size += static_cast<uint64_t>(got);
    if (!writeAll(job, output.get(), static_cast<size_t>(got))) return false;
  }
  return true;
}

bool ZuZipExtractor::Workers::State::inflateEntry(Job& job, int archiveFd, uint64_t& size,
                                                  uLong& crc) {
  if (!inflaterReady) {
    // Raw deflate: zip entries carry no zlib header.
    if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) {
      kv::log("zip inflater cannot be made: %s", job.name.c_str());
      return false;
    }
    inflaterReady = true;
  } else {
    inflateReset(&inflater);
  }
  z_stream& z = inflater;
  uint64_t consumed = 0;  // compressed bytes handed to the inflater
  size_t filled = 0;
  z.avail_in = 0;
  for (;;) {
    if (z.avail_in == 0 && consumed < job.compressedSize) {
      const size_t want =
          static_cast<size_t>(std::min<uint64_t>(kBlockBytes, job.compressedSize - consumed));
      const ssize_t got =
          ::pread(archiveFd, input.get(), want, static_cast<off_t>(job.dataOffset + consumed));
      if (got <= 0) {
        kv::log("zip entry read error: %s", job.name.c_str());
        return false;
      }
      z.next_in = reinterpret_cast<Bytef*>(input.get());
      z.avail_in = static_cast<uInt>(got);
      consumed += static_cast<uint64_t>(got);
    }
    char* out = output.get() + filled;
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(kBlockBytes - filled);
    const int result = inflate(&z, Z_NO_FLUSH);
    const size_t produced = static_cast<size_t>(reinterpret_cast<char*>(z.next_out) - out);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(produced));
    filled += produced;
    size += produced;
    if (size > job.declaredSize) {
      kv::log("zip entry larger than declared: %s", job.name.c_str());
      return false;
    }
    if (result == Z_STREAM_END) break;
    const bool stuck = result == Z_BUF_ERROR && z.avail_in == 0 && consumed == job.compressedSize;
    if ((result != Z_OK && result != Z_BUF_ERROR) || stuck) {
      kv::log("zip entry read error %d: %s", stuck ? Z_DATA_ERROR : result, job.name.c_str());
      return false;
    }
    if (filled == kBlockBytes) {
      if (!writeAll(job, output.get(), filled)) return false;
      filled = 0;
    }
  }
  return writeAll(job, output.get(), filled);
}

bool ZuZipExtractor::Workers::State::writeAll(Job& job, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(job.fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Most likely a full disk: the entries behind would fail the same way.
      kv::log("zip entry write error (%s): %s", std::strerror(errno), job.name.c_str());
      job.writeFailed = true;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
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
  if (info.uncompressed_size == kZip64Marker || info.compressed_size == kZip64Marker) {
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
  job->name = entry;
  job->leaf = entry.substr(entry.rfind('/') == std::string::npos ? 0 : entry.rfind('/') + 1);
  job->folderFd = folder;
  job->dataOffset = dataOffset;
  job->compressedSize = info.compressed_size;
  job->declaredSize = info.uncompressed_size;
  job->declaredCrc = info.crc;
  job->stored = info.compression_method == kMethodStored;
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
  m_total += job->declaredSize;
  m_workers->submit(job.get());
  m_queued.push_back(std::move(job));
  return Outcome::Queued;
}

#include "core/store/ZuPackageInstall.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/store/ZuStorage.h"
#include "core/store/ZuZipExtractor.h"
#include "engine/base/Log.h"

namespace {

constexpr const char* kTreeFolder = ".package";
constexpr const char* kServerEntryPrefix = ".package/";
constexpr const char* kStageSuffix = ".stage";
// Inside the working folder, beside the staged ".package": the file that becomes the marker, and
// the mark that every file unpacked whole and may be moved in.
constexpr const char* kStagedMarker = "marker";
constexpr const char* kCommitMark = "commit";
constexpr const char* kEarlyFolder = "early";
constexpr mode_t kFolderMode = 0777;
constexpr mode_t kFileMode = 0666;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  bool ok() const { return m_fd >= 0; }

 private:
  int m_fd;
};

// Opens the folder `name` of `parent` without following a link, making it when missing (`made`
// tells); -1 when it is a link or a file or cannot be made.
int openOrMakeFolder(int parent, const char* name, bool& made) {
  made = false;
  int fd = ::openat(parent, name, kFolderFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  if (::mkdirat(parent, name, kFolderMode) != 0) {
    if (errno != EEXIST) return -1;
  } else {
    made = true;
  }
  return ::openat(parent, name, kFolderFlags);
}

struct Entry {
  std::string name;
  bool folder;
};

// The folders and regular files of the folder `fd` (links and other kinds are left out).
std::vector<Entry> listFolder(int fd) {
  std::vector<Entry> out;
  const int copy = ::dup(fd);
  DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!dir) {
    if (copy >= 0) ::close(copy);
    return out;
  }
  ::rewinddir(dir);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) out.push_back({name, S_ISDIR(st.st_mode)});
  }
  ::closedir(dir);
  return out;
}

enum class Pass { Prepare, Move };

// Mirrors the staged folder `staged` onto the tree folder `tree` (`at`: its path below home, for
// the log and the undo list). Prepare makes the missing folders (listed in `made`, parents first)
// and checks that no file would land on a folder, so that the move cannot fail half-way for a
// reason it could have known; Move renames every file into place (making folders a killed
// prepare did not get to).
bool mirror(int staged, int tree, const std::string& at, Pass pass,
            std::vector<std::string>& made) {
  bool ok = true;
  for (const Entry& e : listFolder(staged)) {
    const std::string path = at + "/" + e.name;
    if (!e.folder) {
      if (pass == Pass::Move) {
        if (::renameat(staged, e.name.c_str(), tree, e.name.c_str()) != 0) {
          kv::log("package file cannot be moved in (%s): %s", std::strerror(errno), path.c_str());
          ok = false;
        }
        continue;
      }
      struct stat st {};
      if (::fstatat(tree, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        kv::log("package file would replace a folder: %s", path.c_str());
        return false;
      }
      continue;
    }
    bool madeNow = false;
    Fd sub(openOrMakeFolder(tree, e.name.c_str(), madeNow));
    if (madeNow) made.push_back(path);
    Fd stagedSub(::openat(staged, e.name.c_str(), kFolderFlags));
    if (!sub.ok() || !stagedSub.ok()) {
      kv::log("package folder cannot be used (a link or a file): %s", path.c_str());
      if (pass == Pass::Prepare) return false;
      ok = false;
      continue;
    }
    if (!mirror(stagedSub.get(), sub.get(), path, pass, made)) {
      if (pass == Pass::Prepare) return false;
      ok = false;
    }
  }
  return ok;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

ZuPackageInstall::ZuPackageInstall(std::string home, std::string name)
    : m_home(std::move(home)), m_name(std::move(name)), m_stage(stageName(m_name)) {}

std::string ZuPackageInstall::stageName(const std::string& name) {
  return "." + name + kStageSuffix;
}

void ZuPackageInstall::removeStage() const {
  // remove_all removes links themselves, never what they point at.
  std::error_code error;
  std::filesystem::remove_all(stagePath(), error);
  if (error) kv::log("working folder cannot be removed: %s/%s", m_home.c_str(), m_stage.c_str());
}

std::string ZuPackageInstall::early() const {
  return stagePath() + "/" + kEarlyFolder;
}

bool ZuPackageInstall::begin() {
  removeStage();  // a leftover of the same name that no start cleaned
  const std::string stage = stagePath();
  m_begun = ::mkdir(stage.c_str(), kFolderMode) == 0;
  if (!m_begun) {
    kv::log("working folder cannot be made (%s): %s", std::strerror(errno), stage.c_str());
    removeStage();
  }
  return m_begun;
}

bool ZuPackageInstall::install(const std::string& archive, Kind kind, int preparedFd,
                               const ZuZipExtractor::PreparedEntries* prepared) {
  if (!m_begun && !begin()) return false;
  m_begun = false;
  const std::string stage = stagePath();
  std::string target = stage;
  if (kind == Kind::Default) {
    target = stage + "/" + kTreeFolder;
    if (::mkdir(target.c_str(), kFolderMode) != 0) {
      kv::log("working folder cannot be made (%s): %s", std::strerror(errno), target.c_str());
      removeStage();
      return false;
    }
  }
  ZuZipExtractor extractor;
  // A server package may only add to the package tree, not replace the core's other files.
  if (kind == Kind::Server) extractor.setRequiredPrefix(kServerEntryPrefix);
  extractor.usePrepared(preparedFd, prepared);
  const int files = extractor.extract(archive, target);
  if (!extractor.complete() || files == 0) {
    if (extractor.complete()) kv::log("zip holds no file to install: %s", archive.c_str());
    removeStage();
    return false;
  }
  if (!writeMarker(kind, archive)) {
    removeStage();
    return false;
  }
  const int mark = ::open((stage + "/" + kCommitMark).c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (mark < 0 || ::close(mark) != 0) {
    kv::log("working folder cannot be committed: %s", stage.c_str());
    removeStage();
    return false;
  }
  return commit();
}

bool ZuPackageInstall::writeMarker(Kind kind, const std::string& archive) {
  const std::string staged = stagePath() + "/" + kStagedMarker;
  bool ok = false;
  if (kind == Kind::Default) {
    ok = std::rename(archive.c_str(), staged.c_str()) == 0;
  } else {
    const int fd =
        ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    const size_t length = std::strlen(ZuStorage::kInstalledMarker);
    ok = fd >= 0 && ::write(fd, ZuStorage::kInstalledMarker, length) == ssize_t(length);
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
  }
  if (!ok) kv::log("installed marker cannot be written: %s/%s", m_home.c_str(), m_name.c_str());
  return ok;
}

bool ZuPackageInstall::commit() {
  Fd home(::open(m_home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Fd stage(home.ok() ? ::openat(home.get(), m_stage.c_str(), kFolderFlags) : -1);
  if (!stage.ok()) {
    kv::log("working folder unreadable, not installed: %s/%s", m_home.c_str(), m_stage.c_str());
    removeStage();
    return false;
  }
  // No staged tree left: a run killed while removing the folder had moved everything in.
  Fd staged(::openat(stage.get(), kTreeFolder, kFolderFlags));
  if (staged.ok() && !moveIn(home.get(), staged.get())) return false;
  if (::renameat(stage.get(), kStagedMarker, home.get(), m_name.c_str()) != 0) {
    // Already moved by a run killed right after it.
    struct stat st {};
    if (errno != ENOENT || ::fstatat(home.get(), m_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      kv::log("installed marker cannot be moved in: %s/%s", m_home.c_str(), m_name.c_str());
      return false;
    }
  }
  removeStage();
  return true;
}

bool ZuPackageInstall::moveIn(int home, int staged) {
  std::vector<std::string> made;
  bool treeMade = false;
  Fd tree(openOrMakeFolder(home, kTreeFolder, treeMade));
  if (treeMade) made.push_back(kTreeFolder);
  const bool prepared = tree.ok() && mirror(staged, tree.get(), kTreeFolder, Pass::Prepare, made);
  if (!tree.ok()) {
    kv::log("package tree is a link or a file, not installed: %s/%s", m_home.c_str(), kTreeFolder);
  }
  if (!prepared) {
    // Only empty folders were made so far: they go again, and the tree is as it was.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
      ::unlinkat(home, it->c_str(), AT_REMOVEDIR);
    removeStage();
    return false;
  }
  if (!mirror(staged, tree.get(), kTreeFolder, Pass::Move, made)) {
    // The committed folder stays: the next start moves the rest in.
    kv::log("package %s moved in only in part: finished at the next start", m_name.c_str());
    return false;
  }
  return true;
}

void ZuPackageInstall::recover(const std::string& home) {
  Fd folder(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.ok()) return;
  for (const Entry& e : listFolder(folder.get())) {
    const size_t suffix = std::char_traits<char>::length(kStageSuffix);
    if (!e.folder || e.name[0] != '.' || e.name.size() <= 1 + suffix ||
        !endsWith(e.name, kStageSuffix)) {
      continue;
    }
    ZuPackageInstall install(home, e.name.substr(1, e.name.size() - 1 - suffix));
    struct stat st {};
    const std::string mark = e.name + "/" + kCommitMark;
    if (::fstatat(folder.get(), mark.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      kv::log("finishing the install an interrupted run left: %s", install.m_name.c_str());
      install.commit();
    } else {
      kv::log("removing the install an interrupted run left: %s", install.m_name.c_str());
      install.removeStage();
    }
  }
}

bool ZuPackageInstall::placeTreeFile(const std::string& home, const std::string& name,
                                     const std::vector<uint8_t>& bytes) {
  Fd folder(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  bool made = false;
  Fd tree(folder.ok() ? openOrMakeFolder(folder.get(), kTreeFolder, made) : -1);
  if (!tree.ok()) {
    kv::log("package tree is a link or a file, %s not written: %s/%s", name.c_str(), home.c_str(),
            kTreeFolder);
    return false;
  }
  const std::string working = "." + name + ".tmp";
  ::unlinkat(tree.get(), working.c_str(), 0);
  const int fd = ::openat(tree.get(), working.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  ok = ok && ::renameat(tree.get(), working.c_str(), tree.get(), name.c_str()) == 0;
  if (!ok) {
    kv::log("cannot write file %s/%s/%s", home.c_str(), kTreeFolder, name.c_str());
    ::unlinkat(tree.get(), working.c_str(), 0);
  }
  return ok;
}

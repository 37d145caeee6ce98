#include "core/store/ZuZipInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A read that goes on where a window ended (the central directory, read front to back) fills it
// with this much; a read elsewhere (a local header, a few dozen bytes read field by field) fills
// only a small window, so that each entry costs a page of copying, not a whole buffer.
constexpr size_t kBufferBytes = 256 * 1024;
constexpr size_t kSeekBytes = 4096;

}  // namespace

struct ZuZipInput::File {
  // A piece of the file kept in memory.
  struct Window {
    // Not cleared: only what a read filled is used.
    std::unique_ptr<char[]> bytes{new char[kBufferBytes]};
    uint64_t start = 0;  // file offset of bytes[0]
    size_t length = 0;
    uint64_t lastUse = 0;
    bool holds(uint64_t offset) const { return offset >= start && offset < start + length; }
  };

  ZuZipInput* owner = nullptr;
  int fd = -1;
  uint64_t size = 0;
  uint64_t pos = 0;
  bool failed = false;
  // Two windows, so that the central directory and the local headers minizip reads in turn do
  // not push each other out.
  Window windows[2];
  uint64_t uses = 0;

  // The window holding `offset`, filled from there when none does (the one used longer ago);
  // null at the end or on an error.
  Window* windowAt(uint64_t offset) {
    for (Window& w : windows) {
      if (w.holds(offset)) {
        w.lastUse = ++uses;
        return &w;
      }
    }
    Window& w = windows[0].lastUse <= windows[1].lastUse ? windows[0] : windows[1];
    const bool goesOn = w.length > 0 && offset == w.start + w.length;
    const ssize_t n =
        ::pread(fd, w.bytes.get(), goesOn ? kBufferBytes : kSeekBytes, static_cast<off_t>(offset));
    if (n <= 0) {
      failed = failed || n < 0;
      return nullptr;
    }
    w.start = offset;
    w.length = static_cast<size_t>(n);
    w.lastUse = ++uses;
    return &w;
  }
  // The owner reads the file last opened through it.
  void attach() {
    if (owner) owner->m_file = this;
  }
  void detach() {
    if (owner && owner->m_file == this) owner->m_file = nullptr;
  }
  size_t readAt(uint64_t offset, char* out, size_t size) {
    size_t done = 0;
    while (done < size) {
      const uint64_t at = offset + done;
      // Large reads bypass the windows.
      if (size - done >= kBufferBytes && !windows[0].holds(at) && !windows[1].holds(at)) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(at));
        if (n <= 0) {
          failed = failed || n < 0;
          break;
        }
        done += static_cast<size_t>(n);
        continue;
      }
      const Window* w = windowAt(at);
      if (!w) break;
      const size_t from = static_cast<size_t>(at - w->start);
      const size_t n = std::min(size - done, w->length - from);
      std::memcpy(out + done, w->bytes.get() + from, n);
      done += n;
    }
    return done;
  }
};

namespace {

using File = ZuZipInput::File;

voidpf ZCALLBACK openFile(voidpf opaque, const void* filename, int mode) {
  if (!filename || (mode & ZLIB_FILEFUNC_MODE_WRITE)) return nullptr;  // reading only
  const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Only regular files have an st_size that can serve as the archive size and the base for
  // SEEK_END.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  auto* f = new File();
  f->owner = static_cast<ZuZipInput*>(opaque);
  f->fd = fd;
  f->size = static_cast<uint64_t>(st.st_size);
  f->attach();
  return f;
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void* out, uLong size) {
  auto* f = static_cast<File*>(stream);
  const size_t n = f->readAt(f->pos, static_cast<char*>(out), size);
  f->pos += n;
  return static_cast<uLong>(n);
}

uLong ZCALLBACK writeFile(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream) {
  return static_cast<File*>(stream)->pos;
}

long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<File*>(stream);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      base = 0;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = f->pos;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = f->size;
      break;
    default:
      return -1;
  }
  // No system call here: the next read decides whether the buffer still covers the new position.
  f->pos = base + offset;
  return 0;
}

int ZCALLBACK closeFile(voidpf, voidpf stream) {
  auto* f = static_cast<File*>(stream);
  // Detached before the delete, so size() and fd() go back to 0 and -1 instead of reading a freed
  // File.
  f->detach();
  const int result = ::close(f->fd);
  delete f;
  return result;
}

int ZCALLBACK errorFile(voidpf, voidpf stream) {
  return static_cast<File*>(stream)->failed ? 1 : 0;
}

}  // namespace

ZuZipInput::ZuZipInput() = default;

ZuZipInput::~ZuZipInput() = default;

void ZuZipInput::fill(zlib_filefunc64_def& functions) {
  functions.zopen64_file = openFile;
  functions.zread_file = readFile;
  functions.zwrite_file = writeFile;
  functions.ztell64_file = tellFile;
  functions.zseek64_file = seekFile;
  functions.zclose_file = closeFile;
  functions.zerror_file = errorFile;
  // openFile gets this pointer back as its owner, so the table must not be used after this input
  // is gone.
  functions.opaque = this;
}

uint64_t ZuZipInput::size() const {
  return m_file ? m_file->size : 0;
}

int ZuZipInput::fd() const {
  return m_file ? m_file->fd : -1;
}

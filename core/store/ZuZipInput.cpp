#include "core/store/ZuZipInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kBufferBytes = 256 * 1024;

struct BufferedFile {
  int fd = -1;
  uint64_t size = 0;
  uint64_t pos = 0;
  uint64_t bufferStart = 0;  // file offset of buffer[0]
  size_t bufferLength = 0;
  bool failed = false;
  std::vector<char> buffer = std::vector<char>(kBufferBytes);
};

voidpf ZCALLBACK openFile(voidpf, const void* filename, int mode) {
  if (!filename || (mode & ZLIB_FILEFUNC_MODE_WRITE)) return nullptr;  // reading only
  const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto* f = new BufferedFile();
  f->fd = fd;
  f->size = static_cast<uint64_t>(st.st_size);
  return f;
}

uLong ZCALLBACK readFile(voidpf, voidpf stream, void* out, uLong size) {
  auto* f = static_cast<BufferedFile*>(stream);
  char* dst = static_cast<char*>(out);
  uLong done = 0;
  while (done < size) {
    const bool inBuffer = f->pos >= f->bufferStart && f->pos < f->bufferStart + f->bufferLength;
    if (!inBuffer) {
      // Large reads bypass the buffer.
      if (size - done >= kBufferBytes) {
        const ssize_t n = ::pread(f->fd, dst + done, size - done, static_cast<off_t>(f->pos));
        if (n <= 0) {
          f->failed = n < 0;
          break;
        }
        done += static_cast<uLong>(n);
        f->pos += static_cast<uint64_t>(n);
        continue;
      }
      const ssize_t n = ::pread(f->fd, f->buffer.data(), kBufferBytes, static_cast<off_t>(f->pos));
      if (n <= 0) {
        f->failed = n < 0;
        break;
      }
      f->bufferStart = f->pos;
      f->bufferLength = static_cast<size_t>(n);
    }
    const size_t offset = static_cast<size_t>(f->pos - f->bufferStart);
    const size_t n = std::min<size_t>(size - done, f->bufferLength - offset);
    std::memcpy(dst + done, f->buffer.data() + offset, n);
    done += static_cast<uLong>(n);
    f->pos += n;
  }
  return done;
}

uLong ZCALLBACK writeFile(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK tellFile(voidpf, voidpf stream) {
  return static_cast<BufferedFile*>(stream)->pos;
}

long ZCALLBACK seekFile(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* f = static_cast<BufferedFile*>(stream);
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
  f->pos = base + offset;
  return 0;
}

int ZCALLBACK closeFile(voidpf, voidpf stream) {
  auto* f = static_cast<BufferedFile*>(stream);
  const int result = ::close(f->fd);
  delete f;
  return result;
}

int ZCALLBACK errorFile(voidpf, voidpf stream) {
  return static_cast<BufferedFile*>(stream)->failed ? 1 : 0;
}

}  // namespace

void ZuZipInput::fill(zlib_filefunc64_def& functions) {
  functions.zopen64_file = openFile;
  functions.zread_file = readFile;
  functions.zwrite_file = writeFile;
  functions.ztell64_file = tellFile;
  functions.zseek64_file = seekFile;
  functions.zclose_file = closeFile;
  functions.zerror_file = errorFile;
  functions.opaque = nullptr;
}

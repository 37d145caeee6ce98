// Read-only archive input for minizip: a file read through one large buffer with cheap seeks.
// minizip seeks before every block it reads; with stdio each seek throws the buffer away, here a
// seek inside the buffer costs nothing, so an archive is read in few large system calls.
//
// The extractor reads entry data through the same buffer (view()): the block read for
// an entry's local header already holds the start of its data, and usually the next header too.
// One input serves one opened archive at a time.
#pragma once

#include <minizip/ioapi.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class ZuZipInput {
 public:
  ZuZipInput();
  ~ZuZipInput();
  ZuZipInput(const ZuZipInput&) = delete;
  ZuZipInput& operator=(const ZuZipInput&) = delete;

  // Fills `functions` for unzOpen2_64; files opened through them are read by this input.
  void fill(zlib_filefunc64_def& functions);

  // The size of the open archive (0 when none is open).
  uint64_t size() const;
  // Points `data` at the buffered bytes from `offset` on and returns how many there are (up to
  // the buffer's size); 0 at the end of the file or on a read error.
  size_t view(uint64_t offset, const char*& data);

  struct File;

 private:
  File* m_file = nullptr;  // the open archive; owned by minizip's open/close calls
};

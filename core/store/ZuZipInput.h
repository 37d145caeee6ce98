// Read-only archive input for minizip: a file read through two buffers with cheap seeks.
// minizip seeks before every block it reads; with stdio each seek throws the buffer away, here a
// seek inside the buffer costs nothing, so an archive is read in few large system calls.

#pragma once

#include <minizip/ioapi.h>

#include <cstddef>
#include <cstdint>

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
  // The open archive's descriptor (-1 when none is open), for reads of its own (pread).
  int fd() const;

  struct File;

 private:
  File* m_file = nullptr;  // the open archive; owned by minizip's open/close calls
};

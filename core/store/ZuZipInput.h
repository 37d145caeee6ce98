// Read-only archive input for minizip: a file read through one large buffer with cheap seeks.
// minizip seeks before every block it reads; with stdio each seek throws the buffer away, here a
// seek inside the buffer costs nothing, so an archive is read in few large system calls.
#pragma once

#include <minizip/ioapi.h>

class ZuZipInput {
 public:
  // Fills `functions` for unzOpen2_64; the opaque state is made per opened file.
  static void fill(zlib_filefunc64_def& functions);
};

// Builds zip archives with minizip's writer, entry names written exactly as given (also hostile
// ones): the extraction tests' fixtures and the benchmarks' packages.
#pragma once

#include <minizip/zip.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvzip {

struct ZipEntry {
  std::string name;
  std::string data;
  bool stored = false;  // true: no compression, the data stands in the archive as it is
};

inline bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& e : entries) {
    zip_fileinfo info{};
    const int method = e.stored ? 0 : Z_DEFLATED;
    const int level = e.stored ? 0 : Z_DEFAULT_COMPRESSION;
    ok = ok && zipOpenNewFileInZip64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     method, level, 0) == ZIP_OK;
    ok = ok &&
         zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Overwrites a header field of the entry `entry` of the archive `path` in both its local header
// (at `localOffset`) and its central header (at `centralOffset`); returns how many headers were
// patched (2 when the entry was found once).
inline int patchHeaders(const std::string& path, const std::string& entry, size_t localOffset,
                        size_t centralOffset, const std::string& bytes) {
  std::string data;
  {
    std::ifstream in(path, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), {});
  }
  int patched = 0;
  for (size_t at = data.find(entry); at != std::string::npos; at = data.find(entry, at + 1)) {
    if (at >= 30 && data.compare(at - 30, 4, "PK\x03\x04") == 0) {
      data.replace(at - 30 + localOffset, bytes.size(), bytes);
      ++patched;
    } else if (at >= 46 && data.compare(at - 46, 4, "PK\x01\x02") == 0) {
      data.replace(at - 46 + centralOffset, bytes.size(), bytes);
      ++patched;
    }
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
  return patched;
}

// Header fields (offsets in the local and the central header) the fixtures patch.
constexpr size_t kLocalFlagOffset = 6, kCentralFlagOffset = 8;
constexpr size_t kLocalMethodOffset = 8, kCentralMethodOffset = 10;

}  // namespace kvzip

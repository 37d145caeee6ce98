// Builds zip archives with minizip's writer, entry names written exactly as given (also hostile
// ones): the extraction tests' fixtures and the benchmarks' packages.
#pragma once

#include <minizip/zip.h>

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

}  // namespace kvzip

// FileHandle: an open C file that closes itself (std::unique_ptr with fclose), for the host's
// line logs that are written and flushed as they happen.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace kvdesk {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Null when the file cannot be opened.
inline FileHandle openFile(const std::string& path, const char* mode) {
  return FileHandle(std::fopen(path.c_str(), mode));
}

}  // namespace kvdesk

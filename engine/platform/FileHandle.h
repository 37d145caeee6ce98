// FileHandle: an owned stdio FILE*, closed on every path out of the scope that opened it. A
// writer that must know whether the close succeeded (buffered data reaches the file only then)
// ends it with closeFile(), which reports fclose's result.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace kv {

struct FileClose {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileClose>;

inline FileHandle openFile(const std::string& path, const char* mode) {
  return FileHandle(std::fopen(path.c_str(), mode));
}

// Closes now; true when fclose succeeded. The handle is empty afterwards.
inline bool closeFile(FileHandle& file) {
  return !file || std::fclose(file.release()) == 0;
}

}  // namespace kv

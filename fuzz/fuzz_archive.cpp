// Package archives: any bytes unpack below the target folder or not at all. After each run
// nothing exists outside the target but the archive itself, and nothing below it is a link.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/store/ZuZipExtractor.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path root = kvfuzz::scratch() / "archive";
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root / "target");
  const std::string archive = (root / "package.zip").string();
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ZuZipExtractor extractor;
  extractor.extract(archive, (root / "target").string());

  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (name != "target" && name != "package.zip") {
      fprintf(stderr, "written outside the target: %s\n", entry.path().c_str());
      abort();
    }
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / "target")) {
    if (entry.is_symlink()) {
      fprintf(stderr, "link created: %s\n", entry.path().c_str());
      abort();
    }
  }
  // Nothing went above the scratch folder either: its only child is this harness's folder.
  for (const fs::directory_entry& entry : fs::directory_iterator(kvfuzz::scratch()))
    if (entry.path() != root) {
      fprintf(stderr, "written outside the target: %s\n", entry.path().c_str());
      abort();
    }
  return 0;
}

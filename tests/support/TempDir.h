// Temporary folders for tests: one of the running test named after it, or a fresh numbered one
// that goes away with its owner. Both live below the system's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace kvtest {

// The running test's name, fit for a file name (parameterised names hold '/').
inline std::string currentTestName() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

// An empty folder of the running test, "kv_<area>_<pid>_<test>" below the temporary folder;
// whoever asks for it removes it.
inline std::filesystem::path makeTestFolder(const std::string& area) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("kv_" + area + "_" + std::to_string(::getpid()) + "_" + currentTestName());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// A fresh folder below the temporary folder, removed with all it holds at the end.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    static int counter = 0;
    path = std::filesystem::temp_directory_path() /
           ("kelvoria-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path / name).string(); }
};

}  // namespace kvtest

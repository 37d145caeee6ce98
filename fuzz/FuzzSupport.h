// What the fuzz harnesses share: a private temporary folder per process, a director drawing into
// a headless GL frame for harnesses whose code makes textures, and the input written to a file
// for code that reads files only.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "hosts/headless/HeadlessGLView.h"

namespace kvfuzz {

// A folder of this process's own below the system temporary folder, made once.
inline const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("kelvoria-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// Writes the input to `name` below the scratch folder and returns its path.
inline std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::filesystem::path path = scratch() / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path.string();
}

// The director with a small headless frame, so that textures can be made; false without EGL.
inline bool headlessDirector() {
  static const bool ready = [] {
    auto view = kv::HeadlessGLView::create(64, 64);
    if (!view) return false;
    kv::Director::getInstance()->setOpenGLView(std::move(view));
    return true;
  }();
  return ready;
}

}  // namespace kvfuzz

// Package-shaped archives for the benchmarks: entries in a ".package/author/pkg/..." tree, of
// three kinds that load an unpacker differently. Pictures are compressed already (mostly noise,
// some flat runs, deflated for little gain); text deflates well (inflate dominates); stored
// entries are not compressed at all (copying and writing dominate). Same seed, same archive.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tools/zip-fixtures/ZipFixtures.h"

namespace kvzip {

enum class PackKind { Pictures, Text, Stored };

inline const char* packName(PackKind kind) {
  switch (kind) {
    case PackKind::Pictures:
      return "pictures";
    case PackKind::Text:
      return "text";
    case PackKind::Stored:
      return "stored";
  }
  return "";
}

// Picture-like bytes: noise with a flat run every 2 KB.
inline std::string pictureBytes(std::mt19937& random, size_t size) {
  std::string data(size, '\0');
  for (size_t k = 0; k < data.size(); ++k)
    data[k] = (k / 512) % 4 == 0 ? '\x7f' : static_cast<char>(random() & 0xff);
  return data;
}

// Text-like bytes: words of a small vocabulary with spaces and line breaks (about 4:1 deflated).
inline std::string textBytes(std::mt19937& random, size_t size) {
  static const char* const kWords[] = {
      "sticker", "frame",  "layer",   "photo", "brush", "color",  "paper", "shadow",
      "author",  "pack",   "ribbon",  "heart", "star",  "cloud",  "smile", "flower",
      "{",       "}",      "\"id\":", "0.5",   "1024",  "true",   "name",  "scale",
      "rotate",  "offset", "alpha",   "png",   "json",  "border", "glow",  "text"};
  std::uniform_int_distribution<size_t> pick(0, sizeof kWords / sizeof kWords[0] - 1);
  std::string data;
  data.reserve(size + 16);
  while (data.size() < size) {
    data += kWords[pick(random)];
    data += (random() % 12 == 0) ? '\n' : ' ';
  }
  data.resize(size);
  return data;
}

// `count` entries of `minBytes`..`maxBytes`; `unpackedBytes` receives their sum.
inline std::vector<ZipEntry> packEntries(PackKind kind, int count, size_t minBytes, size_t maxBytes,
                                         int64_t& unpackedBytes, uint32_t seed = 309) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<size_t> size(minBytes, maxBytes);
  std::vector<ZipEntry> entries;
  unpackedBytes = 0;
  for (int i = 0; i < count; ++i) {
    const size_t bytes = size(random);
    std::string data =
        kind == PackKind::Text ? textBytes(random, bytes) : pictureBytes(random, bytes);
    unpackedBytes += static_cast<int64_t>(data.size());
    const std::string name = ".package/author" + std::to_string(i % 3) + "/pkg" +
                             std::to_string(i % 7) + "/" + std::to_string(i % 5) + "/item_" +
                             std::to_string(i) + (kind == PackKind::Text ? ".json" : ".png");
    entries.push_back({name, std::move(data), kind == PackKind::Stored});
  }
  return entries;
}

}  // namespace kvzip

// Image: a decoded picture in memory, straight (not premultiplied) RGBA8, rows top-first.
// Reads PNG (libpng) and JPEG (libjpeg) told apart by their content; writes PNG, RGB or RGBA.
// Hostile input is refused with a log line: corrupt or truncated data, sides over kMaxSide, a
// JPEG of more than kMaxJpegScans scans, a PNG chunk over kMaxPngChunkBytes. A caller may ask for
// fewer pixels than the picture has: it is then decoded smaller (JPEG at one of libjpeg's scales,
// PNG averaged row by row), never whole first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class Image {
 public:
  // Larger than any GLES texture a phone offers; bounds the memory a hostile header can ask for.
  static constexpr int kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t(8192) * 8192;
  // Encoders write about ten scans for a progressive JPEG; every further scan makes libjpeg pass
  // over the whole picture again, so a file repeating one scan a thousand times takes a minute.
  static constexpr int kMaxJpegScans = 64;
  // A colour profile or text chunk is kilobytes; a chunk declaring more is refused before libpng
  // allocates for it. Text and unknown chunks kept per picture are capped the same way.
  static constexpr size_t kMaxPngChunkBytes = size_t{8} << 20;
  static constexpr int kMaxPngAncillaryChunks = 256;

  Image() = default;

  // An asset name (through FileUtils) or a path.
  // With maxPixels below the picture's pixel count, decodes it smaller so that it fits: a JPEG at
  // the largest scale n/8 that does (libjpeg's working memory held to 8 bytes per allowed pixel),
  // a PNG by the smallest whole factor (each block of pixels averaged). An interlaced PNG that
  // does not fit is refused. A picture that fits decodes exactly as without the bound.
  bool initWithFile(const std::string& pathOrAssetName, int64_t maxPixels = kMaxPixels);
  bool initWithData(const uint8_t* data, size_t size, int64_t maxPixels = kMaxPixels);
  bool initWithRGBA(const uint8_t* rgba, int width, int height);
  // The size a PNG or JPEG declares in its header, without decoding it; false (no log line)
  // for anything else or a header that cannot be read.
  static bool readSize(const uint8_t* data, size_t size, int& width, int& height);

  int getWidth() const { return m_width; }
  int getHeight() const { return m_height; }
  bool isEmpty() const { return m_pixels.empty(); }
  const uint8_t* getData() const { return m_pixels.data(); }
  uint8_t* getData() { return m_pixels.data(); }
  size_t getDataSize() const { return m_pixels.size(); }

  // Encodes in memory, then writes through a temporary file so a failed or interrupted save
  // never leaves a half PNG under the final name. Without alpha the A channel is dropped.
  bool saveToPng(const std::string& path, bool withAlpha) const;
  // The PNG bytes saveToPng would write (see PngEncoder); empty on failure.
  std::vector<uint8_t> encodePng(bool withAlpha) const;
  // Writes encoded PNG bytes as saveToPng does; false (and a log line) for none or a failure.
  static bool writePng(const std::string& path, const std::vector<uint8_t>& bytes);

 private:
  bool decodePng(const uint8_t* data, size_t size, int64_t maxPixels);
  bool decodeJpeg(const uint8_t* data, size_t size, int64_t maxPixels);
  bool adoptDecoded(bool ok, int width, int height, const char* format, const char* message);
  void clear();

  int m_width = 0;
  int m_height = 0;
  std::vector<uint8_t> m_pixels;
};

}  // namespace kv

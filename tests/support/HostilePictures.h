// Picture files for the hostile-input tests, made in memory: JPEGs from libjpeg (and one whose
// first scan is repeated), a PNG header claiming any size, and a GIF of many full-screen frames
// that is small on disk and large once decoded.
#pragma once

#include <gif_lib.h>
#include <zlib.h>

// jpeglib.h needs size_t and FILE declared first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace kvtest {

// A small photo-like JPEG made with libjpeg: a horizontal grey ramp.
inline std::vector<uint8_t> makeJpeg(int width, int height, bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int x = 0; x < width; ++x)
    row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// How many scans (start-of-scan markers) a JPEG holds; entropy data never holds the marker, as
// every 0xFF in it is followed by 0x00.
inline int jpegScanCount(const std::vector<uint8_t>& jpeg) {
  int scans = 0;
  for (size_t i = 0; i + 1 < jpeg.size(); ++i)
    scans += jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA;
  return scans;
}

// The progressive JPEG with its first scan (the DC one: header and entropy data) repeated
// `extra` more times before the end marker. Such a scan decodes the same whatever came before
// it, so libjpeg only warns about the progression and reads every copy in full.
inline std::vector<uint8_t> withFirstScanRepeated(const std::vector<uint8_t>& jpeg, int extra) {
  size_t start = 0;
  while (start + 3 < jpeg.size() && !(jpeg[start] == 0xFF && jpeg[start + 1] == 0xDA))
    ++start;
  // Entropy data ends at the first marker that is neither a stuffed 0xFF nor a restart.
  size_t end = start + 2 + (size_t(jpeg.at(start + 2)) << 8 | jpeg.at(start + 3));
  while (end + 1 < jpeg.size() &&
         !(jpeg[end] == 0xFF && jpeg[end + 1] != 0x00 && (jpeg[end + 1] & 0xF8) != 0xD0))
    ++end;
  const size_t eoi = jpeg.size() - 2;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(eoi));
  for (int n = 0; n < extra; ++n)
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(start), jpeg.begin() + std::ptrdiff_t(end));
  out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(eoi), jpeg.end());
  return out;
}

// The JPEG with the size in its frame header replaced: the header claims what the data is not.
inline std::vector<uint8_t> withJpegSize(std::vector<uint8_t> jpeg, int width, int height) {
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] != 0xFF || (jpeg[i + 1] != 0xC0 && jpeg[i + 1] != 0xC2)) continue;
    // Marker, length (2), precision (1), height (2), width (2), big-endian.
    jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
    jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
    break;
  }
  return jpeg;
}

// A PNG header claiming the given size, with a valid checksum, and no image data.
inline std::vector<uint8_t> pngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8)
      chunk.push_back(uint8_t(v >> shift));
  }
  for (uint8_t b : {8, 6, 0, 0, 0})
    chunk.push_back(b);
  uint32_t crc = uint32_t(crc32(0, chunk.data(), uInt(chunk.size())));
  png.insert(png.end(), chunk.begin(), chunk.end());
  for (int shift = 24; shift >= 0; shift -= 8)
    png.push_back(uint8_t(crc >> shift));
  return png;
}

// Appends one PNG chunk (length, type, data, checksum) to `png`.
inline void appendPngChunk(std::vector<uint8_t>& png, const char type[4],
                           const std::vector<uint8_t>& data, uint32_t declaredLength) {
  for (int shift = 24; shift >= 0; shift -= 8)
    png.push_back(uint8_t(declaredLength >> shift));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  const uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
  png.insert(png.end(), body.begin(), body.end());
  for (int shift = 24; shift >= 0; shift -= 8)
    png.push_back(uint8_t(crc >> shift));
}

// A valid 10 x 10 header, then a text chunk that declares 0x7fffffff bytes and holds none.
inline std::vector<uint8_t> pngWithHugeChunk() {
  std::vector<uint8_t> png = pngHeaderOnly(10, 10);
  appendPngChunk(png, "tEXt", {}, 0x7fffffff);
  return png;
}

// A `width` x `height` RGB PNG of one colour, deflated row by row as it is made, so that a
// picture of hundreds of megabytes of pixels costs a few kilobytes of memory and of file.
inline std::vector<uint8_t> solidPng(uint32_t width, uint32_t height, uint8_t r, uint8_t g,
                                     uint8_t b) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8)
      ihdr.push_back(uint8_t(v >> shift));
  for (uint8_t v : {8, 2, 0, 0, 0})
    ihdr.push_back(v);
  appendPngChunk(png, "IHDR", ihdr, uint32_t(ihdr.size()));
  std::vector<uint8_t> row(1 + size_t(width) * 3);
  for (uint32_t x = 0; x < width; ++x) {
    row[1 + x * 3] = r;
    row[2 + x * 3] = g;
    row[3 + x * 3] = b;
  }
  z_stream z{};
  deflateInit(&z, Z_BEST_COMPRESSION);
  std::vector<uint8_t> idat, out(1 << 16);
  for (uint32_t y = 0; y < height; ++y) {
    z.next_in = row.data();
    z.avail_in = uInt(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      z.next_out = out.data();
      z.avail_out = uInt(out.size());
      result = deflate(&z, flush);
      idat.insert(idat.end(), out.data(), out.data() + (out.size() - z.avail_out));
    } while (flush == Z_FINISH ? result == Z_OK : z.avail_out == 0);
  }
  deflateEnd(&z);
  appendPngChunk(png, "IDAT", idat, uint32_t(idat.size()));
  appendPngChunk(png, "IEND", {}, 0);
  return png;
}

// A GIF with a `side` x `side` screen and `frames` frames of one colour covering it, written by
// giflib's encoder; or empty when the encoder refused. One frame is encoded and its block copied,
// so a file of many large frames costs little to make.
inline std::vector<uint8_t> solidFramesGif(int side, int frames) {
  std::vector<uint8_t> out;
  auto write = [](GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  if (!gif) return {};
  std::vector<GifColorType> colours(256, GifColorType{200, 40, 40});
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  bool ok = EGifPutScreenDesc(gif, side, side, 8, 0, map) == GIF_OK;
  const size_t frameStart = out.size();
  ok = ok && EGifPutImageDesc(gif, 0, 0, side, side, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(size_t(side), 1);
  for (int y = 0; ok && y < side; ++y)
    ok = EGifPutLine(gif, row.data(), side) == GIF_OK;
  GifFreeMapObject(map);
  // The header and table are written at once, the frame's last bytes only when closing: copy
  // the frame once the file is complete.
  ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
  if (!ok || out.empty() || out.back() != 0x3B) return {};
  const std::vector<uint8_t> frame(out.begin() + std::ptrdiff_t(frameStart), out.end() - 1);
  out.pop_back();
  for (int n = 1; n < frames; ++n)
    out.insert(out.end(), frame.begin(), frame.end());
  out.push_back(0x3B);
  return out;
}

}  // namespace kvtest

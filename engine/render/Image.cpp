#include "engine/render/Image.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/PngEncoder.h"

namespace kv {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The width and height of a PNG's IHDR chunk, read from the header alone.
bool pngHeaderSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height) {
  // Eight signature bytes, then the chunk's length (4), type (4), width (4) and height (4) make
  // 24; hence the offsets 12, 16 and 20 below. The signature itself is checked by the callers.
  constexpr size_t kIhdrEnd = 24;
  if (size < kIhdrEnd || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
  auto be32 = [](const uint8_t* p) {
    // Widening to 64 bits before the shift keeps a top byte of 0x80 or more from turning the value
    // negative.
    return int64_t(p[0]) << 24 | int64_t(p[1]) << 16 | int64_t(p[2]) << 8 | int64_t(p[3]);
  };
  width = be32(data + 16);
  height = be32(data + 20);
  return true;
}
constexpr size_t kMessageSize = 200;

// The first chunk other than image data that declares more than kMaxPngChunkBytes, as
// "TYPE: ..." in `message`. libpng only warns about such a length and then allocates all of it
// (2 GiB for a 141-byte file), so the chunk list is walked before libpng sees it. Image data is
// streamed through a small buffer by libpng, whatever its chunks declare.
bool hasOversizedPngChunk(const uint8_t* data, size_t size, char* message) {
  uint64_t pos = sizeof kPngSignature;
  while (pos + 8 <= size) {
    const uint8_t* p = data + pos;
    const uint32_t length =
        uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    const char* type = reinterpret_cast<const char*>(p + 4);
    if (std::memcmp(type, "IDAT", 4) != 0 && length > Image::kMaxPngChunkBytes) {
      std::snprintf(message, kMessageSize, "%.4s: chunk data is too large (%u bytes)", type,
                    length);
      return true;
    }
    if (std::memcmp(type, "IEND", 4) == 0) break;
    pos += uint64_t(length) + 12;
  }
  return false;
}

// The area limit is tighter than the two side limits together: 16384 x 4096 is exactly kMaxPixels
// and passes, 16384 x 4097 does not. At four bytes a pixel this caps the buffer at 256 MiB.
bool sizeAllowed(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= Image::kMaxSide && height <= Image::kMaxSide &&
         width * height <= Image::kMaxPixels;
}

// ---------------------------------------------------------------- PNG

struct PngSource {
  // Serves as both libpng's read pointer and its error pointer. The bytes are borrowed and must
  // outlive the decode; pos never passes size.
  const uint8_t* data;
  size_t size;
  size_t pos;
  char message[kMessageSize];
};

// libpng requires that an error handler never return. The text is copied first, since adoptDecoded
// logs it after the jump.
void pngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, kMessageSize, "%s", message);
  png_longjmp(png, 1);
}

// Warnings concern ancillary chunks (colour profiles, text) that do not change our pixels.
void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // Because pos <= size, the subtraction cannot wrap, whereas pos + length could for a huge
  // length. png_error does not return, so the copy below runs only when enough bytes remain.
  if (length > source->size - source->pos) png_error(png, "file is truncated");
  std::memcpy(out, source->data + source->pos, length);
  source->pos += length;
}

// The largest whole divisor of the sides that brings the picture within maxPixels (1: whole).
int reductionFor(int64_t width, int64_t height, int64_t maxPixels) {
  int factor = 1;
  while (((width + factor - 1) / factor) * ((height + factor - 1) / factor) > maxPixels)
    ++factor;
  return factor;
}

// Reads the rows one at a time and averages each factor x factor block into one pixel, so that
// only one source row is ever held beside the smaller picture.
void readPngReduced(png_structp png, png_uint_32 width, png_uint_32 height, int factor,
                    std::vector<uint8_t>& pixels, int& outWidth, int& outHeight) {
  const size_t outW = (width + factor - 1) / factor, outH = (height + factor - 1) / factor;
  pixels.resize(outW * outH * 4);
  std::vector<uint8_t> row(size_t(width) * 4);
  std::vector<uint32_t> sums(outW * 4);
  for (size_t oy = 0; oy < outH; ++oy) {
    std::fill(sums.begin(), sums.end(), 0);
    const png_uint_32 first = png_uint_32(oy * factor);
    const png_uint_32 rows = std::min<png_uint_32>(png_uint_32(factor), height - first);
    for (png_uint_32 r = 0; r < rows; ++r) {
      png_read_row(png, row.data(), nullptr);
      for (png_uint_32 x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c)
          sums[(x / factor) * 4 + c] += row[size_t(x) * 4 + c];
    }
    for (size_t ox = 0; ox < outW; ++ox) {
      const uint32_t columns = std::min<uint32_t>(uint32_t(factor), width - uint32_t(ox * factor));
      const uint32_t count = columns * rows;
      for (int c = 0; c < 4; ++c)
        pixels[(oy * outW + ox) * 4 + c] = uint8_t((sums[ox * 4 + c] + count / 2) / count);
    }
  }
  png_read_end(png, nullptr);
  outWidth = int(outW);
  outHeight = int(outH);
}

// Everything between setjmp and a libpng error lives in the caller, so nothing is skipped by
// the jump but libpng's own frames.
bool runPngDecode(png_structp png, png_infop info, int64_t maxPixels, std::vector<uint8_t>& pixels,
                  std::vector<png_bytep>& rows, int& outWidth, int& outHeight) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, Image::kMaxSide, Image::kMaxSide);
  // Without these libpng takes a chunk's declared length (up to 2 GiB) at its word, and keeps
  // any number of text and unknown chunks.
  png_set_chunk_malloc_max(png, Image::kMaxPngChunkBytes);
  png_set_chunk_cache_max(png, Image::kMaxPngAncillaryChunks);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
  if (!sizeAllowed(width, height)) png_error(png, "image is too large");
  const int factor = reductionFor(width, height, maxPixels);
  // The passes of an interlaced picture fill the whole picture in turn: it cannot be reduced
  // row by row.
  if (factor > 1 && interlace != PNG_INTERLACE_NONE)
    png_error(png, "interlaced picture too large to reduce");

  // Whatever the stored format, ask libpng for 8-bit RGBA.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (hasTransparency) png_set_tRNS_to_alpha(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !hasTransparency) {
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
  if (factor > 1) {
    readPngReduced(png, width, height, factor, pixels, outWidth, outHeight);
    return true;
  }

  pixels.resize(size_t(width) * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    rows[y] = pixels.data() + size_t(y) * width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  outWidth = int(width);
  outHeight = int(height);
  return true;
}

// ---------------------------------------------------------------- JPEG

struct JpegErrors {
  // Must stay the first member: libjpeg hands back a pointer to manager, and the handlers cast it
  // to the whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Called by libjpeg as it reads a progressive file in, scan by scan.
void jpegProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  // A monitor cannot return a failure, so it leaves the same way as a fatal error, with its own
  // message. Scan 64 is still accepted, scan 65 is not.
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= Image::kMaxJpegScans) return;
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  std::snprintf(errors->message, sizeof errors->message, "more than %d scans",
                Image::kMaxJpegScans);
  std::longjmp(errors->jump, 1);
}

// libjpeg only warns about missing data and paints the rest grey; a picture with a hole in it
// is a failed read for us. Other warnings (stray bytes between markers) leave the pixels whole.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
  // libjpeg marks warnings with a negative level; zero and above are trace messages.
  if (level >= 0) return;
  int code = cinfo->err->msg_code;
  if (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) jpegErrorExit(cinfo);
}

// libjpeg's working memory in a bounded decode, per allowed output pixel: room for the
// coefficients a progressive file keeps of the whole picture (2 bytes each, 1.5 to 3 per pixel).
constexpr int64_t kJpegWorkBytesPerPixel = 8;

// Picks the largest of libjpeg's scales n/8 whose output stays within maxPixels; false when even
// 1/8 does not.
bool chooseJpegScale(jpeg_decompress_struct& cinfo, int64_t maxPixels) {
  cinfo.scale_denom = 8;
  for (unsigned num = 8; num >= 1; --num) {
    cinfo.scale_num = num;
    jpeg_calc_output_dimensions(&cinfo);
    if (int64_t(cinfo.output_width) * cinfo.output_height <= maxPixels) return true;
  }
  return false;
}

bool runJpegDecode(jpeg_decompress_struct& cinfo, JpegErrors& errors, const uint8_t* data,
                   size_t size, int64_t maxPixels, std::vector<uint8_t>& pixels, int& outWidth,
                   int& outHeight) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = jpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!sizeAllowed(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(errors.message, sizeof errors.message, "image is too large");
    return false;
  }
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (maxPixels < Image::kMaxPixels) {
    // Decoded at a smaller scale straight away, and libjpeg's own buffers (a progressive file
    // keeps every coefficient of the whole picture) held to the same bound as the pixels.
    if (!chooseJpegScale(cinfo, maxPixels)) {
      std::snprintf(errors.message, sizeof errors.message, "image is too large");
      return false;
    }
    cinfo.mem->max_memory_to_use =
        static_cast<long>(std::min<int64_t>(maxPixels * kJpegWorkBytesPerPixel, LONG_MAX));
  }
  jpeg_start_decompress(&cinfo);
  const int width = int(cinfo.output_width), height = int(cinfo.output_height);
  const int components = cinfo.output_components;
  if (components != 3 && components != 4) {
    std::snprintf(errors.message, sizeof errors.message, "unsupported colour layout");
    return false;
  }
  pixels.resize(size_t(width) * height * 4);
  // Decode each row into the back of its own RGBA row, then widen in place from the front.
  while (cinfo.output_scanline < cinfo.output_height) {
    uint8_t* row = pixels.data() + size_t(cinfo.output_scanline) * width * 4;
    uint8_t* packed = row + size_t(width) * (4 - components);
    JSAMPROW rowPointer = packed;
    jpeg_read_scanlines(&cinfo, &rowPointer, 1);
    for (int x = 0; x < width; ++x) {
      const uint8_t* in = packed + x * components;
      uint8_t r = in[0], g = in[1], b = in[2];
      if (components == 4) {
        // Adobe writes CMYK inverted: the samples are already 255 - ink.
        uint8_t k = in[3];
        r = uint8_t(r * k / 255);
        g = uint8_t(g * k / 255);
        b = uint8_t(b * k / 255);
      }
      row[x * 4 + 0] = r;
      row[x * 4 + 1] = g;
      row[x * 4 + 2] = b;
      row[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&cinfo);
  outWidth = width;
  outHeight = height;
  return true;
}

// Stops after the header, so no pixel memory is needed; the jump works as in runJpegDecode.
bool runJpegHeader(jpeg_decompress_struct& cinfo, JpegErrors& errors, const uint8_t* data,
                   size_t size, int& outWidth, int& outHeight) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  outWidth = int(cinfo.image_width);
  outHeight = int(cinfo.image_height);
  return true;
}

// Replaces libjpeg's printing handler, so that a warning neither fails readSize nor produces
// output.
void quietJpegMessage(j_common_ptr, int) {}

// libjpeg's error manager, made to jump back to us instead of ending the process; `emit` decides
// what its warnings do.
void setUpJpegErrors(jpeg_decompress_struct& cinfo, JpegErrors& errors,
                     void (*emit)(j_common_ptr, int)) {
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&errors, 0, sizeof errors);
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jpegErrorExit;
  errors.manager.emit_message = emit;
}

}  // namespace

void Image::clear() {
  m_width = m_height = 0;
  m_pixels.clear();
  // Clearing alone would keep the capacity, and a decoded picture can be large.
  m_pixels.shrink_to_fit();
}

bool Image::initWithFile(const std::string& pathOrAssetName, int64_t maxPixels) {
  std::vector<uint8_t> bytes = FileUtils::getInstance()->getDataFromFile(pathOrAssetName);
  if (bytes.empty()) {
    clear();
    log("Image: cannot read %s", pathOrAssetName.c_str());
    return false;
  }
  if (!initWithData(bytes.data(), bytes.size(), maxPixels)) {
    log("Image: %s is not a readable picture", pathOrAssetName.c_str());
    return false;
  }
  return true;
}

bool Image::initWithData(const uint8_t* data, size_t size, int64_t maxPixels) {
  clear();
  if (!data || size == 0) {
    log("Image: no data");
    return false;
  }
  if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
    return decodePng(data, size, maxPixels);
  }
  if (size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff) {
    return decodeJpeg(data, size, maxPixels);
  }
  log("Image: unknown picture format (%zu bytes)", size);
  return false;
}

bool Image::initWithRGBA(const uint8_t* rgba, int width, int height) {
  // The old pixels go before the new ones are read, so rgba must not point into this same image.
  clear();
  if (!rgba || !sizeAllowed(width, height)) {
    log("Image: bad RGBA picture %dx%d", width, height);
    return false;
  }
  m_pixels.assign(rgba, rgba + size_t(width) * height * 4);
  m_width = width;
  m_height = height;
  return true;
}

bool Image::readSize(const uint8_t* data, size_t size, int& width, int& height) {
  width = height = 0;
  if (!data) return false;
  int64_t w = 0, h = 0;
  if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0 &&
      pngHeaderSize(data, size, w, h)) {
    if (w <= 0 || h <= 0 || w > INT32_MAX || h > INT32_MAX) return false;
    width = int(w);
    height = int(h);
    return true;
  }
  if (size < 3 || data[0] != 0xff || data[1] != 0xd8 || data[2] != 0xff) return false;
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  setUpJpegErrors(cinfo, errors, quietJpegMessage);
  const bool ok = runJpegHeader(cinfo, errors, data, size, width, height);
  jpeg_destroy_decompress(&cinfo);
  return ok && width > 0 && height > 0;
}

bool Image::decodePng(const uint8_t* data, size_t size, int64_t maxPixels) {
  // Refuse an oversized picture from its header alone, before libpng reads any further.
  int64_t headerWidth = 0, headerHeight = 0;
  if (pngHeaderSize(data, size, headerWidth, headerHeight) && headerWidth > 0 && headerHeight > 0 &&
      !sizeAllowed(headerWidth, headerHeight)) {
    log("Image: corrupt PNG: image is too large (%lldx%lld)", static_cast<long long>(headerWidth),
        static_cast<long long>(headerHeight));
    return false;
  }
  PngSource source{data, size, 0, {}};
  if (hasOversizedPngChunk(data, size, source.message))
    return adoptDecoded(false, 0, 0, "PNG", source.message);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, pngError, pngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    log("Image: out of memory for PNG");
    return false;
  }
  png_set_read_fn(png, &source, pngRead);
  std::vector<png_bytep> rows;
  int width = 0, height = 0;
  bool ok = runPngDecode(png, info, maxPixels, m_pixels, rows, width, height);
  png_destroy_read_struct(&png, &info, nullptr);
  return adoptDecoded(ok, width, height, "PNG", source.message);
}

bool Image::decodeJpeg(const uint8_t* data, size_t size, int64_t maxPixels) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  setUpJpegErrors(cinfo, errors, jpegEmitMessage);
  int width = 0, height = 0;
  bool ok = runJpegDecode(cinfo, errors, data, size, maxPixels, m_pixels, width, height);
  jpeg_destroy_decompress(&cinfo);
  return adoptDecoded(ok, width, height, "JPEG", errors.message);
}

// The decoders' common end: the pixels decoded into m_pixels become the image, or nothing does.
bool Image::adoptDecoded(bool ok, int width, int height, const char* format, const char* message) {
  if (!ok) {
    // The decoders write straight into m_pixels, so a failure can leave a partly filled buffer
    // behind.
    clear();
    log("Image: corrupt %s: %s", format, message);
    return false;
  }
  m_width = width;
  m_height = height;
  return true;
}

std::vector<uint8_t> Image::encodePng(bool withAlpha) const {
  if (isEmpty()) {
    log("Image: nothing to encode");
    return {};
  }
  std::vector<uint8_t> out =
      encodePngRows({m_pixels.data(), std::ptrdiff_t(m_width) * 4, m_width, m_height}, withAlpha);
  if (out.empty()) log("Image: PNG encoding failed (%dx%d)", m_width, m_height);
  return out;
}

bool Image::saveToPng(const std::string& path, bool withAlpha) const {
  // A failed encode gives an empty vector, which writePng turns into false without touching the
  // file.
  return writePng(path, encodePng(withAlpha));
}

bool Image::writePng(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (bytes.empty()) return false;
  if (!FileUtils::getInstance()->writeDataToFile(path, bytes.data(), bytes.size(), true)) {
    log("Image: cannot write %s", path.c_str());
    return false;
  }
  return true;
}

}  // namespace kv

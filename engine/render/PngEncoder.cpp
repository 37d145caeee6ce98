#include "engine/render/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace kv {

namespace {

constexpr int kDeflateLevel = 6;  // libpng's default, as is the filtered strategy
constexpr size_t kWindow = 32768;
// A band below this many filtered bytes is not worth a thread of its own.
constexpr size_t kMinBandBytes = 128 * 1024;
constexpr unsigned kMaxThreads = 16;

uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

// The row's samples as the file stores them (alpha dropped when not kept).
void packRow(const uint8_t* rgba, int width, bool withAlpha, uint8_t* out) {
  if (withAlpha) {
    std::memcpy(out, rgba, size_t(width) * 4);
    return;
  }
  for (int x = 0; x < width; ++x, rgba += 4, out += 3) {
    out[0] = rgba[0];
    out[1] = rgba[1];
    out[2] = rgba[2];
  }
}

// Writes the filter byte and the filtered row (rowBytes) to `out`, choosing the filter with the
// least sum of absolute residuals (as signed bytes). `prior` is the row above, zeros for the top.
// One pass sums the residuals of all five filters, a second writes the chosen one's.
void filterRow(const uint8_t* row, const uint8_t* prior, size_t rowBytes, int bpp, uint8_t* out) {
  auto magnitude = [](int residual) {
    const int v = int8_t(uint8_t(residual));
    return unsigned(v < 0 ? -v : v);
  };
  unsigned sums[5] = {};
  const size_t step = size_t(bpp);
  for (size_t i = 0; i < rowBytes; ++i) {
    const int a = i >= step ? row[i - step] : 0;
    const int b = prior[i];
    const int c = i >= step ? prior[i - step] : 0;
    const int x = row[i];
    sums[0] += magnitude(x);
    sums[1] += magnitude(x - a);
    sums[2] += magnitude(x - b);
    sums[3] += magnitude(x - ((a + b) >> 1));
    sums[4] += magnitude(x - paeth(a, b, c));
  }
  int best = 0;
  for (int f = 1; f < 5; ++f)
    if (sums[f] < sums[best]) best = f;
  out[0] = uint8_t(best);
  uint8_t* dst = out + 1;
  for (size_t i = 0; i < rowBytes; ++i) {
    const int a = i >= step ? row[i - step] : 0;
    const int b = prior[i];
    const int c = i >= step ? prior[i - step] : 0;
    const int x = row[i];
    switch (best) {
      case 0:
        dst[i] = uint8_t(x);
        break;
      case 1:
        dst[i] = uint8_t(x - a);
        break;
      case 2:
        dst[i] = uint8_t(x - b);
        break;
      case 3:
        dst[i] = uint8_t(x - ((a + b) >> 1));
        break;
      default:
        dst[i] = uint8_t(x - paeth(a, b, c));
    }
  }
}

// Filters rows [first, last) into `out` (one filter byte and rowBytes each).
void filterRows(const PngRows& rows, bool withAlpha, int first, int last, uint8_t* out) {
  const int bpp = withAlpha ? 4 : 3;
  const size_t rowBytes = size_t(rows.width) * bpp;
  std::vector<uint8_t> packed(rowBytes * 2, 0);
  uint8_t* prior = packed.data();
  uint8_t* current = packed.data() + rowBytes;
  if (first > 0) packRow(rows.top + (first - 1) * rows.stride, rows.width, withAlpha, prior);
  for (int y = first; y < last; ++y) {
    packRow(rows.top + y * rows.stride, rows.width, withAlpha, current);
    filterRow(current, prior, rowBytes, bpp, out);
    out += rowBytes + 1;
    std::swap(prior, current);
  }
}

struct Band {
  const uint8_t* data = nullptr;
  size_t size = 0;
  const uint8_t* dictionary = nullptr;  // the bytes just before the band, up to a window
  size_t dictionarySize = 0;
  bool last = false;
  std::vector<uint8_t> deflated;
  uLong adler = 1;
  bool ok = false;
};

// Raw deflate of one band: ends on a byte boundary (sync flush) unless it is the last.
void deflateBand(Band& band) {
  z_stream zs{};
  if (deflateInit2(&zs, kDeflateLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return;
  if (band.dictionarySize > 0)
    deflateSetDictionary(&zs, band.dictionary, uInt(band.dictionarySize));
  band.deflated.resize(deflateBound(&zs, uLong(band.size)) + 16);
  zs.next_in = const_cast<Bytef*>(band.data);
  zs.avail_in = uInt(band.size);
  zs.next_out = band.deflated.data();
  zs.avail_out = uInt(band.deflated.size());
  const int result = deflate(&zs, band.last ? Z_FINISH : Z_SYNC_FLUSH);
  band.ok = band.last ? result == Z_STREAM_END : (result == Z_OK && zs.avail_in == 0);
  band.deflated.resize(band.deflated.size() - zs.avail_out);
  deflateEnd(&zs);
  band.adler = adler32(1, band.data, uInt(band.size));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

// Appends a chunk: length, type, data, CRC of type and data.
void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  put32(out, uint32_t(size));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  put32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(size + 4))));
}

}  // namespace

std::vector<uint8_t> encodePngRows(const PngRows& rows, bool withAlpha) {
  std::vector<uint8_t> out;
  if (!rows.top || rows.width <= 0 || rows.height <= 0) return out;
  const size_t lineBytes = size_t(rows.width) * (withAlpha ? 4 : 3) + 1;
  const size_t total = lineBytes * size_t(rows.height);
  if (total > 0x7fffffffu) return out;  // one IDAT chunk holds at most 2^31 - 1 bytes

  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const unsigned bands = unsigned(
      std::clamp<size_t>(std::min<size_t>(total / kMinBandBytes, std::min(hardware, kMaxThreads)),
                         1, size_t(rows.height)));
  std::vector<uint8_t> filtered(total);
  std::vector<Band> parts(bands);
  std::vector<int> firstRow(bands + 1);
  for (unsigned i = 0; i <= bands; ++i)
    firstRow[i] = int(int64_t(rows.height) * i / bands);
  for (unsigned i = 0; i < bands; ++i) {
    Band& band = parts[i];
    band.data = filtered.data() + lineBytes * size_t(firstRow[i]);
    band.size = lineBytes * size_t(firstRow[i + 1] - firstRow[i]);
    band.last = i + 1 == bands;
  }
  // Each thread filters and deflates its band at once. The band's dictionary is the end of
  // the band before it: the thread filters those rows again itself (a dozen rows) instead of
  // waiting for the other thread.
  auto encodeBand = [&](unsigned i) {
    Band& band = parts[i];
    uint8_t* own = filtered.data() + lineBytes * size_t(firstRow[i]);
    filterRows(rows, withAlpha, firstRow[i], firstRow[i + 1], own);
    std::vector<uint8_t> before;
    if (i > 0) {
      const int dictionaryRows =
          int(std::min<size_t>((kWindow + lineBytes - 1) / lineBytes, size_t(firstRow[i])));
      before.resize(lineBytes * size_t(dictionaryRows));
      filterRows(rows, withAlpha, firstRow[i] - dictionaryRows, firstRow[i], before.data());
      band.dictionarySize = std::min(kWindow, before.size());
      band.dictionary = before.data() + before.size() - band.dictionarySize;
    }
    deflateBand(band);
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < bands; ++i)
    threads.emplace_back(encodeBand, i);
  encodeBand(0);
  for (auto& t : threads)
    t.join();

  std::vector<uint8_t> idat;
  size_t deflatedSize = 0;
  for (const Band& band : parts) {
    if (!band.ok) return out;
    deflatedSize += band.deflated.size();
  }
  idat.reserve(deflatedSize + 6);
  idat.push_back(0x78);  // deflate, 32 KB window
  idat.push_back(0x9c);  // default level; (0x789c % 31) == 0
  uLong adler = 1;
  for (const Band& band : parts) {
    idat.insert(idat.end(), band.deflated.begin(), band.deflated.end());
    adler = adler32_combine(adler, band.adler, z_off_t(band.size));
  }
  put32(idat, uint32_t(adler));

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.reserve(idat.size() + 64);
  out.insert(out.end(), kSignature, kSignature + 8);
  const uint32_t w = uint32_t(rows.width), h = uint32_t(rows.height);
  // Size, 8 bits a sample, truecolour (with alpha), deflate, adaptive filters, no interlace.
  const uint8_t header[13] = {uint8_t(w >> 24),
                              uint8_t(w >> 16),
                              uint8_t(w >> 8),
                              uint8_t(w),
                              uint8_t(h >> 24),
                              uint8_t(h >> 16),
                              uint8_t(h >> 8),
                              uint8_t(h),
                              8,
                              uint8_t(withAlpha ? 6 : 2),
                              0,
                              0,
                              0};
  putChunk(out, "IHDR", header, sizeof header);
  putChunk(out, "IDAT", idat.data(), idat.size());
  putChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace kv

#include "engine/render/PngEncoder.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/base/Processors.h"

namespace kv {

namespace {

// Rows per segment. A segment closes its deflate blocks (a few bytes) and cannot reach into the
// one before it, which costs the run-length strategy next to nothing; segments of this size keep
// two threads busy on a saved picture (800 x 1195: ten segments).
constexpr int kSegmentRows = 128;
// Filtered photographs and drawings deflate smallest with runs only: the longer matches the
// other strategies find between rows of residuals cost more bits than they save. The memory
// level sets how many symbols a block holds before zlib starts a new one (with new codes):
// 7 (8K symbols) measured smallest on the saved pictures.
constexpr int kStrategy = Z_RLE;
constexpr int kLevel = Z_BEST_COMPRESSION;
constexpr int kMemoryLevel = 7;
constexpr int kRawWindowBits = -15;  // raw deflate, 32 KB window: the zlib header is ours
// Less filtered data than this is not worth another thread.
constexpr size_t kMinBytesPerThread = 128 * 1024;
// Each thread holds about 0.6 MB (its filtered segment, candidate rows, a deflater): past four,
// a saved picture gains little time and the app's peak memory grows by that much a thread.
constexpr unsigned kMaxThreads = 4;
constexpr int kFilters = 5;  // none, sub, up, average, Paeth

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

// The residuals of every filter for one row, each filter in a loop of its own (the simple ones
// vectorise). `prior` is the row above (zeros for the top), `bpp` the bytes of a pixel; out[f]
// receives rowBytes residuals.
void residuals(const uint8_t* row, const uint8_t* prior, size_t rowBytes, size_t bpp,
               uint8_t* const out[kFilters]) {
  std::memcpy(out[0], row, rowBytes);
  for (size_t i = 0; i < bpp; ++i) {
    out[1][i] = row[i];
    out[2][i] = uint8_t(row[i] - prior[i]);
    out[3][i] = uint8_t(row[i] - (prior[i] >> 1));
    out[4][i] = uint8_t(row[i] - prior[i]);  // Paeth with a = c = 0 predicts b
  }
  for (size_t i = bpp; i < rowBytes; ++i)
    out[1][i] = uint8_t(row[i] - row[i - bpp]);
  for (size_t i = bpp; i < rowBytes; ++i)
    out[2][i] = uint8_t(row[i] - prior[i]);
  for (size_t i = bpp; i < rowBytes; ++i)
    out[3][i] = uint8_t(row[i] - ((row[i - bpp] + prior[i]) >> 1));
  for (size_t i = bpp; i < rowBytes; ++i)
    out[4][i] = uint8_t(row[i] - paeth(row[i - bpp], prior[i], prior[i - bpp]));
}

// The filter whose residual bytes have the least entropy: the largest sum of n log2 n over the
// counts of each byte value. `nLogN` holds n log2 n for every count a row can reach. Each count
// is kept in four parts (bytes i, i + 1, i + 2, i + 3), so that a run of one value is not one long
// chain of increments of one counter.
int leastEntropyFilter(const uint8_t* const residual[kFilters], size_t rowBytes,
                       const std::vector<double>& nLogN) {
  int best = 0;
  double bestScore = -1;
  for (int f = 0; f < kFilters; ++f) {
    uint32_t counts[4][256] = {};
    const uint8_t* r = residual[f];
    size_t i = 0;
    for (; i + 3 < rowBytes; i += 4) {
      ++counts[0][r[i]];
      ++counts[1][r[i + 1]];
      ++counts[2][r[i + 2]];
      ++counts[3][r[i + 3]];
    }
    for (; i < rowBytes; ++i)
      ++counts[0][r[i]];
    double score = 0;
    for (int v = 0; v < 256; ++v)
      score += nLogN[counts[0][v] + counts[1][v] + counts[2][v] + counts[3][v]];
    if (score > bestScore) {
      bestScore = score;
      best = f;
    }
  }
  return best;
}

struct Encoded {
  std::vector<uint8_t> deflated;
  uLong adler = 1;  // of the filtered bytes
  bool ok = false;
};

struct Segment {
  int first = 0;  // rows [first, last)
  int last = 0;
  Encoded encoded;
};

// What every thread reads.
struct Job {
  const PngRows& rows;
  bool withAlpha;
  size_t rowBytes;
  std::vector<double> nLogN;
  std::vector<Segment> segments;
};

// One thread's buffers and deflater, kept from one segment to the next.
class SegmentEncoder {
 public:
  explicit SegmentEncoder(const Job& job)
      : m_job(job),
        m_rows(job.rowBytes * 3, 0),
        m_residuals(job.rowBytes * kFilters),
        m_filtered((job.rowBytes + 1) * kSegmentRows),
        // More than deflate makes of a segment (stored blocks cost 5 bytes per 16 KB), its flush
        // included: the deflater never runs out of room.
        m_deflated(m_filtered.size() + m_filtered.size() / 8 + 64) {
    m_ready =
        deflateInit2(&m_zs, kLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, kStrategy) == Z_OK;
  }
  ~SegmentEncoder() {
    if (m_ready) deflateEnd(&m_zs);
  }
  SegmentEncoder(const SegmentEncoder&) = delete;
  SegmentEncoder& operator=(const SegmentEncoder&) = delete;

  void encode(Segment& segment, bool lastSegment) {
    const size_t size = filter(segment);
    Encoded& out = segment.encoded;
    if (!m_ready || deflateReset(&m_zs) != Z_OK) return;
    m_zs.next_in = m_filtered.data();
    m_zs.avail_in = uInt(size);
    m_zs.next_out = m_deflated.data();
    m_zs.avail_out = uInt(m_deflated.size());
    // A segment before the last ends with an empty stored block: on a byte boundary, not final.
    const int result = deflate(&m_zs, lastSegment ? Z_FINISH : Z_SYNC_FLUSH);
    out.ok = lastSegment ? result == Z_STREAM_END : (result == Z_OK && m_zs.avail_in == 0);
    out.deflated.assign(m_deflated.data(), m_deflated.data() + m_zs.total_out);
    out.adler = adler32(1, m_filtered.data(), uInt(size));
  }

 private:
  // Filters the segment's rows into m_filtered (a filter byte and the residuals each); returns
  // the bytes written.
  size_t filter(const Segment& segment) {
    const PngRows& rows = m_job.rows;
    const size_t rowBytes = m_job.rowBytes;
    const size_t bpp = m_job.withAlpha ? 4 : 3;
    uint8_t* packed[2] = {m_rows.data(), m_rows.data() + rowBytes};
    const uint8_t* prior = m_rows.data() + 2 * rowBytes;  // zeros above the top row
    if (segment.first > 0) {
      packRow(rows.top + (segment.first - 1) * rows.stride, rows.width, m_job.withAlpha, packed[1]);
      prior = packed[1];
    }
    uint8_t* residualRows[kFilters];
    for (int f = 0; f < kFilters; ++f)
      residualRows[f] = m_residuals.data() + size_t(f) * rowBytes;
    uint8_t* out = m_filtered.data();
    for (int y = segment.first; y < segment.last; ++y) {
      uint8_t* current = packed[y % 2];
      packRow(rows.top + y * rows.stride, rows.width, m_job.withAlpha, current);
      residuals(current, prior, rowBytes, bpp, residualRows);
      const int f = leastEntropyFilter(residualRows, rowBytes, m_job.nLogN);
      *out++ = uint8_t(f);
      std::memcpy(out, residualRows[f], rowBytes);
      out += rowBytes;
      prior = current;
    }
    return (rowBytes + 1) * size_t(std::max(0, segment.last - segment.first));
  }

  const Job& m_job;
  std::vector<uint8_t> m_rows;  // two packed rows (the one above, the current one), a row of zeros
  std::vector<uint8_t> m_residuals;  // a row of every filter's residuals
  std::vector<uint8_t> m_filtered;
  std::vector<uint8_t> m_deflated;
  z_stream m_zs{};
  bool m_ready = false;
};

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

// Encodes every segment on up to `threads` threads (the caller's among them).
void encodeSegments(Job& job, unsigned threads) {
  const size_t count = job.segments.size();
  std::atomic<size_t> next{0};
  auto work = [&] {
    SegmentEncoder encoder(job);
    for (size_t i = next++; i < count; i = next++)
      encoder.encode(job.segments[i], i + 1 == count);
  };
  std::vector<std::thread> helpers;
  try {
    for (unsigned i = 1; i < threads; ++i)
      helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads: the ones running take the rest.
  }
  work();
  for (auto& t : helpers)
    t.join();
}

}  // namespace

std::vector<uint8_t> encodePngRows(const PngRows& rows, bool withAlpha) {
  std::vector<uint8_t> out;
  if (!rows.top || rows.width <= 0 || rows.height <= 0) return out;
  const size_t rowBytes = size_t(rows.width) * (withAlpha ? 4 : 3);
  const size_t total = (rowBytes + 1) * size_t(rows.height);
  if (total > 0x7fffffffu) return out;  // one IDAT chunk holds at most 2^31 - 1 bytes

  Job job{rows, withAlpha, rowBytes, std::vector<double>(rowBytes + 1, 0.0), {}};
  for (size_t n = 2; n <= rowBytes; ++n)
    job.nLogN[n] = double(n) * std::log2(double(n));
  for (int first = 0; first < rows.height; first += kSegmentRows) {
    Segment& segment = job.segments.emplace_back();
    segment.first = first;
    segment.last = std::min(rows.height, first + kSegmentRows);
  }
  const unsigned threads =
      unsigned(std::max<size_t>(1, std::min({size_t(usableProcessors()), job.segments.size(),
                                             total / kMinBytesPerThread, size_t(kMaxThreads)})));
  encodeSegments(job, threads);

  size_t deflatedSize = 0;
  for (const Segment& segment : job.segments) {
    if (!segment.encoded.ok) return out;
    deflatedSize += segment.encoded.deflated.size();
  }
  if (deflatedSize + 6 > 0x7fffffffu) return out;
  std::vector<uint8_t> idat;
  idat.reserve(deflatedSize + 6);
  idat.push_back(0x78);  // deflate, 32 KB window
  idat.push_back(0xda);  // best compression; (0x78da % 31) == 0
  uLong adler = 1;
  for (const Segment& segment : job.segments) {
    const Encoded& encoded = segment.encoded;
    idat.insert(idat.end(), encoded.deflated.begin(), encoded.deflated.end());
    const z_off_t filteredBytes = z_off_t((rowBytes + 1) * size_t(segment.last - segment.first));
    adler = adler32_combine(adler, encoded.adler, filteredBytes);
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

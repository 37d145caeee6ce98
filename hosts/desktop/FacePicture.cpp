/*
 * Turns a photo into a round face PNG of fixed size. The largest centred square is cut out, each
 * output pixel is averaged from it by sampleBox(), and its alpha is then faded towards a circle
 * before the picture is saved.
 */
#include "hosts/desktop/FacePicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Image.h"

namespace kvdesk {

namespace {

// Width in output pixels of the mask's soft edge.
constexpr float kMaskFeather = 6.0f;

// Area average of the source pixels that fall in one output pixel: good enough for any
// reduction and no worse than nearest when enlarging.
void sampleBox(const kv::Image& src, int x0, int y0, float side, int ox, int oy, int outSide,
               uint8_t out[4]) {
  // A side of 900 gives step 3 for 300 output pixels, so output column 1 averages source columns
  // x0 + 3 to x0 + 5. When enlarging, step is below 1, and the max() calls below keep the box at
  // least one pixel wide and high.
  const float step = side / outSide;
  const int sx0 = x0 + static_cast<int>(ox * step);
  const int sy0 = y0 + static_cast<int>(oy * step);
  const int sx1 = std::max(sx0 + 1, x0 + static_cast<int>((ox + 1) * step));
  const int sy1 = std::max(sy0 + 1, y0 + static_cast<int>((oy + 1) * step));
  uint32_t sum[4] = {0, 0, 0, 0};
  uint32_t n = 0;
  const uint8_t* data = src.getData();
  for (int y = sy0; y < std::min(sy1, src.getHeight()); ++y) {
    for (int x = sx0; x < std::min(sx1, src.getWidth()); ++x) {
      const uint8_t* p = data + (static_cast<size_t>(y) * src.getWidth() + x) * 4;
      for (int c = 0; c < 4; ++c)
        sum[c] += p[c];
      ++n;
    }
  }
  for (int c = 0; c < 4; ++c)
    out[c] = n ? static_cast<uint8_t>(sum[c] / n) : 0;
}

}  // namespace

bool makeFacePicture(const std::string& photo, const std::string& facePath, std::string& error) {
  kv::Image src;
  if (!src.initWithFile(photo) || src.getWidth() <= 0 || src.getHeight() <= 0) {
    error = "cannot read the photo " + photo;
    return false;
  }
  const int side = std::min(src.getWidth(), src.getHeight());
  // An 800 by 600 photo gives side 600, x0 = 100 and y0 = 0.
  const int x0 = (src.getWidth() - side) / 2;
  const int y0 = (src.getHeight() - side) / 2;

  std::vector<uint8_t> face(static_cast<size_t>(kFaceSide) * kFaceSide * 4);
  const float centre = kFaceSide / 2.0f;
  const float radius = centre - 1.0f;
  for (int y = 0; y < kFaceSide; ++y) {
    for (int x = 0; x < kFaceSide; ++x) {
      uint8_t* p = face.data() + (static_cast<size_t>(y) * kFaceSide + x) * 4;
      sampleBox(src, x0, y0, static_cast<float>(side), x, y, kFaceSide, p);
      const float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      // With radius 149, the mask is 1 up to a distance of 143, 0.5 at 146 and 0 from 149 on. It
      // multiplies the photo's own alpha, so transparent parts stay transparent.
      const float mask = std::clamp((radius - d) / kMaskFeather, 0.0f, 1.0f);
      p[3] = static_cast<uint8_t>(std::lround(p[3] * mask));
    }
  }
  kv::Image out;
  if (!out.initWithRGBA(face.data(), kFaceSide, kFaceSide) || !out.saveToPng(facePath, true)) {
    error = "cannot write the face " + facePath;
    return false;
  }
  return true;
}

}  // namespace kvdesk

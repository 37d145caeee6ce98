#include "core/canvas/GIFSprite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"

namespace {

// The whole file in memory, handed out to giflib piece by piece.
struct MemoryInput {
  const std::vector<uint8_t>* bytes;
  size_t offset = 0;
  bool refusedFrameSize = false;
  bool refusedTotal = false;
  int framesCounted = 0;
  int64_t framePixels = 0;
};

// giflib leaves its error code at 0 (no text) for some failures, a frame 0 pixels wide among them.
const char* gifErrorText(int code) {
  const char* text = GifErrorString(code);
  return text ? text : "unknown giflib error";
}

bool sizeAllowed(int64_t width, int64_t height) {
  return width <= GIFSprite::kMaxSide && height <= GIFSprite::kMaxSide &&
         width * height <= GIFSprite::kMaxPixels;
}

// giflib allocates a frame's raster right after reading its descriptor, so a hostile descriptor
// (65535 x 32767) would cost gigabytes before decoding fails. Every frame descriptor is followed
// by at least one more read, so refusing that read stops such a file first. The same read sees
// each new frame once (the frame count has just grown), which is where the total is kept.
int readFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  if (wanted <= 0) return 0;
  if (!sizeAllowed(gif->Image.Width, gif->Image.Height)) {
    in->refusedFrameSize = true;
    return 0;
  }
  if (gif->ImageCount > in->framesCounted) {
    in->framesCounted = gif->ImageCount;
    in->framePixels += int64_t(gif->Image.Width) * gif->Image.Height;
  }
  if (in->framePixels > GIFSprite::kMaxTotalFramePixels) {
    in->refusedTotal = true;
    return 0;
  }
  const size_t left = in->bytes->size() - in->offset;
  const size_t n = std::min(left, size_t(wanted));
  std::memcpy(out, in->bytes->data() + in->offset, n);
  in->offset += n;
  return int(n);
}

}  // namespace

void GIFSprite::GifCloser::operator()(GifFileType* gif) const {
  int error = 0;
  DGifCloseFile(gif, &error);
}

kv::RefPtr<GIFSprite> GIFSprite::create() {
  return kv::RefPtr<GIFSprite>(new GIFSprite());
}

bool GIFSprite::isGifFile(const std::string& path) {
  char head[4] = {};
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  return file && std::fread(head, 1, sizeof head, file.get()) == sizeof head &&
         std::memcmp(head, "GIF8", sizeof head) == 0;
}

GIFSprite::~GIFSprite() {
  if (!m_is_destroyed) destoryObj();
}

bool GIFSprite::loadImage(const std::string& path, float size, bool centred, bool snapshot) {
  if (m_is_destroyed) {
    kv::log("gif sprite already released: %s", path.c_str());
    return false;
  }
  releaseDecoded();
  m_path = path;
  GifPtr gif = getGifData8(path);
  if (!gif) return false;

  m_gif = std::move(gif);
  m_frame_count = m_gif->ImageCount;
  m_frame_index = 0;
  m_shown_frame = -1;
  m_width = m_gif->SWidth;
  m_height = m_gif->SHeight;

  // Opaque white until a frame is shown; a file without a colour table stays so. A snapshot
  // shows one frame: it needs one texture.
  m_snapshot = snapshot;
  const int64_t framePixels = int64_t(m_width) * m_height * m_frame_count;
  m_keeps_frames = !snapshot && framePixels <= kMaxKeptFramePixels;
  m_shown_slot = 0;
  // The renderer's choice: the way its GPU turns indices into pixels faster, measured once.
  const kv::Renderer* renderer = kv::Director::getInstance()->getRenderer();
  m_frames = kv::PaletteTexture::create(m_width, m_height,
                                        snapshot ? 1 : (m_keeps_frames ? m_frame_count + 1 : 2),
                                        renderer ? renderer->getPalettePathChoice() : nullptr);
  if (!m_frames) {
    kv::log("gif texture failed %dx%d: %s", m_width, m_height, path.c_str());
    releaseDecoded();
    return false;
  }
  m_frames->setPalette(m_colours);
  setTexture(m_frames->output(0));
  setContentSize(kv::Size(float(m_width), float(m_height)));
  setAnchorPoint(centred ? kv::Vec2(0.5f, 0.5f) : kv::Vec2(0, 0));
  // Fitted by its height, unlike a PNG in a button (fitted by its larger side).
  setScale(size / float(m_height));

  if (snapshot)
    frameLoop(0);
  else
    setPlaying(true);
  return true;
}

GIFSprite::GifPtr GIFSprite::getGifData8(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (!kv::FileUtils::getInstance()->readFile(path, bytes) || bytes.empty()) {
    kv::log("cannot open file %s", path.c_str());
    return nullptr;
  }
  MemoryInput input{&bytes};
  int error = 0;
  GifPtr gif(DGifOpen(&input, readFromMemory, &error));
  if (!gif) {
    kv::log("cannot open file %s (%s)", path.c_str(), gifErrorText(error));
    return nullptr;
  }
  // The screen size comes with the header; refuse absurd ones before any frame is read.
  if (gif->SWidth < 1 || gif->SHeight < 1 || !sizeAllowed(gif->SWidth, gif->SHeight)) {
    kv::log("gif screen size %dx%d refused: %s", gif->SWidth, gif->SHeight, path.c_str());
    return nullptr;
  }
  if (DGifSlurp(gif.get()) != GIF_OK) {
    if (input.refusedFrameSize)
      kv::log("cannot DGifSlurp %s (frame size refused)", path.c_str());
    else if (input.refusedTotal)
      kv::log("cannot DGifSlurp %s (frames over %lld pixels in all)", path.c_str(),
              static_cast<long long>(kMaxTotalFramePixels));
    else
      kv::log("cannot DGifSlurp %s (%s)", path.c_str(), gifErrorText(gif->Error));
    return nullptr;
  }
  if (gif->ImageCount < 1) {
    kv::log("gif has no frames: %s", path.c_str());
    return nullptr;
  }
  m_colours.fill(0);
  m_has_colours = false;
  if (const ColorMapObject* map = gif->SColorMap; map && map->Colors && map->ColorCount > 0) {
    // An index past a short colour table has no colour: it is left out (transparent) rather
    // than read from beyond the table.
    const int count = std::min(map->ColorCount, int(m_colours.size()));
    for (int i = 0; i < count; ++i) {
      if (i == kTransparentIndex) continue;
      const uint8_t rgba[4] = {map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue, 255};
      std::memcpy(&m_colours[size_t(i)], rgba, sizeof rgba);
    }
    m_has_colours = true;
  } else {
    kv::log("gif has no global colour table: %s", path.c_str());
  }
  return gif;
}

void GIFSprite::frameLoop(float) {
  if (m_is_destroyed || !m_gif || m_frame_count < 1) return;
  const SavedImage& frame = m_gif->SavedImages[m_frame_index];
  // Only frames covering the whole screen are shown; any other halts playback where it is.
  if (frame.ImageDesc.Width != m_width || frame.ImageDesc.Height != m_height || !frame.RasterBits)
    return;
  // A one-frame file, or a file without colours, would otherwise re-send the same pixels.
  if (m_frame_index != m_shown_frame && m_has_colours && m_frames) {
    convertGIFToRGBAPixcels(frame.RasterBits);
    m_shown_frame = m_frame_index;
  }
  m_frame_index = (m_frame_index + 1) % m_frame_count;
}

void GIFSprite::convertGIFToRGBAPixcels(const GifByteType* raster) {
  // The raster stays in m_gif as long as m_frames lives, as drawing it again after a context
  // loss needs.
  kv::Texture2D* shown = nullptr;
  if (m_snapshot) {
    shown = m_frames->draw(0, raster);
  } else if (m_keeps_frames) {
    const int slot = m_frame_index + 1;
    shown = m_frames->isDrawn(slot) ? m_frames->output(slot) : m_frames->draw(slot, raster);
    m_shown_slot = slot;
  } else {
    m_shown_slot = (m_shown_slot + 1) % 2;
    shown = m_frames->draw(m_shown_slot, raster);
  }
  if (shown) setTexture(shown);
  // The shown texture may be the one drawn into again: its pixels changed all the same.
  if (m_drawn_by_parent && getParent())
    getParent()->markForRedraw();
  else
    markForRedraw();
}

const uint8_t* GIFSprite::getPixels() const {
  if (!m_frames || !getTexture()) return nullptr;
  m_read_back = m_frames->readPixels(getTexture());
  return m_read_back.empty() ? nullptr : m_read_back.data();
}

void GIFSprite::setPlaying(bool playing) {
  if (!playing) {
    unschedule(kFrameTimerKey);
  } else if (!isPlaying() && !m_is_destroyed && m_gif && !m_snapshot) {
    schedule([this](float dt) { frameLoop(dt); }, kFrameInterval, kFrameTimerKey);
  }
}

void GIFSprite::draw(kv::Renderer& renderer, const kv::AffineTransform& nodeToWorld) {
  if (m_is_destroyed) return;
  // The texture already holds the current frame (frameLoop writes it when the frame changes),
  // so a draw is the plain quad. The default premultiplied blending lets the transparent index
  // show what lies beneath instead of punching a black hole into it.
  drawQuad(renderer, nodeToWorld);
}

void GIFSprite::releaseDecoded() {
  unschedule(kFrameTimerKey);
  setTexture(nullptr);
  // Before the decoded file: it draws from the file's rasters.
  m_frames = nullptr;
  m_read_back.clear();
  m_gif.reset();
  m_width = 0;
  m_height = 0;
  m_frame_count = 0;
  m_frame_index = 0;
  m_shown_frame = -1;
}

void GIFSprite::destoryObj() {
  if (m_is_destroyed) return;
  releaseDecoded();
  m_has_colours = false;
  m_is_destroyed = true;
}

// GIFSprite: plays an animated GIF as a sprite (menu icons and shop previews of animated
// stickers). The file is decoded once with giflib. A frame's colour indices are looked up in a
// premultiplied table made once from the global colour table, by a GPU pass or on the CPU,
// whichever the renderer measured to be faster (kv::PaletteTexture). A file small enough keeps
// every frame so drawn in a texture of its own, made at load, so that once each frame was shown
// a step only switches textures; a larger one draws each step into the one of two textures
// that the last frame does not sample. Only
// full-screen frames are shown, offsets and
// the file's own delays and disposal are not used. Unreadable or hostile files (absurd sizes,
// frames adding up to more than kMaxTotalFramePixels) show nothing.
#pragma once

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/PaletteTexture.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"

class GIFSprite : public kv::Sprite {
 public:
  // Every frame step waits this long, whatever delays the file asks for.
  static constexpr float kFrameInterval = 0.3f;
  // The colour index drawn fully transparent, in every file.
  static constexpr int kTransparentIndex = 254;
  // Larger logical screens or frames are refused before anything is allocated for them.
  static constexpr int kMaxSide = 4096;
  static constexpr int64_t kMaxPixels = int64_t(2048) * 2048;
  // The whole file is decoded up front at one byte per pixel and frame: a small file of many
  // large frames would otherwise take gigabytes and seconds on the main thread. A file whose
  // frames add up to more is refused before the frame that crosses it is allocated.
  static constexpr int64_t kMaxTotalFramePixels = int64_t(32) << 20;
  // Files whose frames add up to no more keep each frame in a texture of its own, made at load
  // and drawn when first shown (4 bytes a pixel of GPU memory, 8 MiB at most); larger ones use
  // two textures in turn.
  static constexpr int64_t kMaxKeptFramePixels = int64_t(2) << 20;
  // Key of the frame step timer.
  static constexpr const char* kFrameTimerKey = "gif_frame_loop";

  // An empty sprite: draws nothing until loadImage succeeds.
  static kv::RefPtr<GIFSprite> create();
  // Whether the file opens with a GIF signature ("GIF8"): package pictures carry no extension,
  // so their first bytes tell a GIF from a PNG or JPEG.
  static bool isGifFile(const std::string& path);
  ~GIFSprite() override;

  // Decodes `path` (a file path or an asset name) and starts playback: content size = the
  // logical screen, anchor (0.5, 0.5) when centred else (0, 0), scale = size / screen height.
  // With `snapshot` only the first frame is shown and nothing is scheduled. Returns false, with a
  // log line, when the file cannot be opened or decoded; the sprite then shows nothing.
  bool loadImage(const std::string& path, float size, bool centred, bool snapshot);
  // Shows frame m_frame_index and moves on to the next; a frame that is not the size of the
  // logical screen halts playback on the previous picture. The texture is only rewritten when
  // the picture changes.
  void frameLoop(float dt);
  // Stops or restarts the frame steps of a playing sprite (not of a snapshot): a player whose
  // frames nobody draws (a picture button scrolled out of view) need not convert them.
  void setPlaying(bool playing);
  bool isPlaying() const { return isScheduled(kFrameTimerKey); }
  // A hidden player whose parent draws its texture (a canvas item): each new frame asks for a
  // frame on the parent's behalf, since the player itself shows nothing.
  void setDrawnByParent(bool drawnByParent) { m_drawn_by_parent = drawnByParent; }
  // Releases the pixels and the decoded file and stops playback; the sprite draws nothing after
  // it. Runs at most once; the destructor calls it if it has not run.
  void destoryObj();

  void draw(kv::Renderer& renderer, const kv::AffineTransform& nodeToWorld) override;

  const std::string& getPath() const { return m_path; }
  int getGifWidth() const { return m_width; }
  int getGifHeight() const { return m_height; }
  int getFrameCount() const { return m_frame_count; }
  // The next frame to show, 0 to getFrameCount() - 1.
  int getFrameIndex() const { return m_frame_index; }
  // The frame whose pixels are in the buffer, -1 before any (the buffer is still white).
  int getShownFrame() const { return m_shown_frame; }
  // RGBA of the picture being shown, getGifWidth() x getGifHeight(), rows top-first, read back
  // from GL (for checks, not for drawing); null when nothing is loaded. Every pixel is opaque or
  // fully transparent (0, 0, 0, 0), so straight and premultiplied are the same. Valid until the
  // next call.
  const uint8_t* getPixels() const;
  bool isDestroyed() const { return m_is_destroyed; }

 protected:
  GIFSprite() = default;

 private:
  struct GifCloser {
    void operator()(GifFileType* gif) const;
  };
  using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

  // Reads and decodes the whole file; fills m_colours from its global colour table. Null and a
  // log line on failure.
  GifPtr getGifData8(const std::string& path);
  // One frame of width x height colour indices into the texture shown next, which becomes the
  // sprite's texture.
  void convertGIFToRGBAPixcels(const GifByteType* raster);
  void releaseDecoded();

  int m_width = 0;
  int m_height = 0;
  std::string m_path;
  GifPtr m_gif;
  int m_frame_count = 0;
  int m_frame_index = 0;
  // Premultiplied RGBA of every colour index, in memory order; indices past a short colour
  // table and the transparent index are (0, 0, 0, 0).
  std::array<uint32_t, 256> m_colours{};
  bool m_has_colours = false;
  bool m_snapshot = false;
  bool m_drawn_by_parent = false;
  // Its outputs. Slot 0 is the white picture shown before the first step (for a snapshot, also
  // its frame). Kept frames: frame i in slot i + 1, drawn when first shown. Otherwise two slots
  // in turn: the next frame goes into the one the frames drawn since the last step do not use.
  kv::RefPtr<kv::PaletteTexture> m_frames;
  bool m_keeps_frames = false;
  int m_shown_slot = 0;
  mutable std::vector<uint8_t> m_read_back;
  bool m_is_destroyed = false;
  int m_shown_frame = -1;
};

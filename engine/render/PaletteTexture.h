// PaletteTexture: RGBA textures drawn on the GPU from 8-bit colour indices and a 256-entry
// palette (animated GIF frames). A frame costs one byte per pixel to upload; a GLES 2.0 pass
// looks each index up in the palette and writes premultiplied RGBA into one of the output
// textures (slots). The outputs are plain Texture2D objects: sprites draw, filter and tint them
// like any other, and none keeps a pixel copy: after a GL context loss each is drawn again from
// the indices it was last drawn from.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/GLProgram.h"
#include "engine/render/Texture2D.h"

namespace kv {

class PaletteTexture : public Ref {
 public:
  static constexpr int kColours = 256;

  // `slots` outputs of width x height. Slot 0 is made at once, opaque white; the others when
  // first drawn into. Null and a log line without a GL context, beyond the GL limits or when the
  // lookup pass cannot be built.
  static RefPtr<PaletteTexture> create(int width, int height, int slots);
  ~PaletteTexture() override;

  // Premultiplied RGBA of every index, in memory order (R first). Used from the next draw on.
  void setPalette(const std::array<uint32_t, kColours>& colours);
  // Draws width x height indices (rows top-first) into output `slot` and returns it (null for a
  // slot out of range). The indices must stay alive and unchanged as long as this object: a
  // context loss draws them again. Draw into a slot that the frames being drawn do not sample:
  // the GPU would otherwise have to finish them first.
  Texture2D* draw(int slot, const uint8_t* indices);
  // The output of `slot`; null until it is made.
  Texture2D* output(int slot) const;
  bool isDrawn(int slot) const;
  int getSlotCount() const { return int(m_slots.size()); }
  // The pixels of `texture` (one of the outputs) as GL holds them: premultiplied RGBA, rows
  // top-first. Empty for a texture that is not an output.
  std::vector<uint8_t> readPixels(const Texture2D* texture) const;

 private:
  struct Slot {
    RefPtr<Texture2D> texture;
    const uint8_t* indices = nullptr;  // drawn from last; null: white
    bool reloadedSinceObjects = false;
  };

  PaletteTexture() = default;
  bool init(int width, int height, int slots);
  bool makeOutput(size_t slot);
  // Index and palette textures and the framebuffer, made anew in the current context; `probe`
  // (an output) tells whether the framebuffer is complete with such textures.
  bool createGLObjects(const Texture2D& probe);
  void releaseGLObjects();
  // Binds the framebuffer to `texture` with the caller's framebuffer, viewport and scissor kept
  // in `saved`, to be given back by unbindOutput.
  struct SavedState {
    int framebuffer = 0;
    int viewport[4] = {};
    bool scissor = false;
  };
  SavedState bindOutput(const Texture2D& texture) const;
  void unbindOutput(const SavedState& saved) const;
  void fillWhite(size_t slot);
  void drawInto(size_t slot, const uint8_t* indices);
  // A rebuilt output: drawn again; the GL objects died with the old context, once per loss.
  void onOutputReloaded(size_t slot);

  int m_width = 0;
  int m_height = 0;
  std::vector<Slot> m_slots;
  RefPtr<GLProgram> m_program;
  std::array<uint32_t, kColours> m_palette{};
  bool m_paletteSent = false;
  // Two index textures in turn: an upload into the one the last pass read would wait for it.
  std::array<unsigned, 2> m_indexTextures{};
  size_t m_nextIndexTexture = 0;
  unsigned m_paletteTexture = 0;
  unsigned m_framebuffer = 0;
};

}  // namespace kv

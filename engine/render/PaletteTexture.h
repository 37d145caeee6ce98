// PaletteTexture: RGBA textures drawn from 8-bit colour indices and a 256-entry palette
// (animated GIF frames), into one of the output textures (slots), one of two ways with the same
// bytes: a GLES 2.0 pass looks each index up in the palette (one byte per pixel to upload), or
// the CPU looks each up in a table and uploads the RGBA. A PalettePathChoice shared by the
// renderer's palette textures measures which way is faster on the GPU at hand. The outputs are
// plain Texture2D objects: sprites draw, filter and tint them like any other, and none keeps a
// pixel copy: after a GL context loss each is drawn again from the indices it was last drawn
// from.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/render/GLProgram.h"
#include "engine/render/PalettePathChoice.h"
#include "engine/render/Texture2D.h"

namespace kv {

class PaletteTexture : public Ref {
 public:
  static constexpr int kColours = 256;

  // `slots` outputs of width x height, all made at once: slot 0 opaque white, the others
  // undefined until drawn into (a frame's first showing then only fills its texture). `choice` says
  // which way draws go (null: one of its own, measured by this texture's first draws). Null and a
  // log line without a GL context, beyond the GL limits or when the lookup pass cannot be built.
  static RefPtr<PaletteTexture> create(int width, int height, int slots,
                                       std::shared_ptr<PalettePathChoice> choice = nullptr);
  ~PaletteTexture() override;

  // Premultiplied RGBA of every index, in memory order (R first). Used from the next draw on.
  void setPalette(const std::array<uint32_t, kColours>& colours);
  // Draws width x height indices (rows top-first) into output `slot` and returns it (null for a
  // slot out of range). The indices must stay alive and unchanged as long as this object: a
  // context loss draws them again. Draw into a slot that the frames being drawn do not sample:
  // the GPU would otherwise have to finish them first. A trial of the choice waits for the GPU
  // before and after the draw (glFinish), to time it alone.
  Texture2D* draw(int slot, const uint8_t* indices);
  // The output of `slot`; null out of range.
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
  void drawOnGpu(size_t slot, const uint8_t* indices);
  void drawOnCpu(size_t slot, const uint8_t* indices);
  // A rebuilt output: drawn again; the GL objects died with the old context, once per loss.
  void onOutputReloaded(size_t slot);

  int m_width = 0;
  int m_height = 0;
  std::vector<Slot> m_slots;
  RefPtr<GLProgram> m_program;
  std::array<uint32_t, kColours> m_palette{};
  bool m_paletteSent = false;
  std::shared_ptr<PalettePathChoice> m_choice;
  // The CPU way's RGBA of one frame, made on its first use and reused (4 bytes a pixel).
  std::vector<uint32_t> m_rgba;
  // Two index textures in turn: an upload into the one the last pass read would wait for it.
  std::array<unsigned, 2> m_indexTextures{};
  size_t m_nextIndexTexture = 0;
  unsigned m_paletteTexture = 0;
  unsigned m_framebuffer = 0;
};

}  // namespace kv

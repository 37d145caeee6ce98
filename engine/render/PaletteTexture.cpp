#include "engine/render/PaletteTexture.h"

#include <GLES2/gl2.h>

#include <chrono>

#include "engine/base/Log.h"

namespace kv {

namespace {

constexpr const char* kVertexShader = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() { gl_Position = a_position; v_texCoord = a_texCoord; }
)";

// The index arrives as i / 255; entry i of the palette has its centre at (i + 0.5) / 256. High
// precision where the GPU has it: medium precision is only just fine enough for 256 entries.
constexpr const char* kLookupShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_texture;
uniform sampler2D u_palette;
varying vec2 v_texCoord;
void main() {
  float index = texture2D(u_texture, v_texCoord).r;
  gl_FragColor = texture2D(u_palette, vec2(index * (255.0 / 256.0) + 0.5 / 256.0, 0.5));
}
)";

// The pass covers the whole output, texel row r from index row r: no flip, since an output's
// rows are stored top-first like the indices.
constexpr float kCorners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
// Vertex for vertex in the order of kCorners, as both feed the same triangle strip: clip corner
// (-1, -1) takes texture corner (0, 0).
constexpr float kTexCoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

unsigned newNearestTexture() {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  setClampedSampling(TextureFilter::Nearest);
  return name;
}

}  // namespace

RefPtr<PaletteTexture> PaletteTexture::create(int width, int height, int slots,
                                              std::shared_ptr<PalettePathChoice> choice) {
  RefPtr<PaletteTexture> texture(new PaletteTexture());
  texture->m_choice = choice ? std::move(choice) : std::make_shared<PalettePathChoice>();
  if (!texture->init(width, height, slots)) return nullptr;
  return texture;
}

PaletteTexture::~PaletteTexture() {
  // An output may outlive this object in a sprite; it must not call back into it.
  for (Slot& slot : m_slots)
    if (slot.texture) slot.texture->setReloadListener(nullptr);
  releaseGLObjects();
}

bool PaletteTexture::init(int width, int height, int slots) {
  if (slots < 1 || width < 1 || height < 1) {
    log("PaletteTexture: %d outputs of %dx%d refused", slots, width, height);
    return false;
  }
  m_width = width;
  m_height = height;
  m_slots.resize(size_t(slots));
  m_program = GLProgram::createWithSources(kVertexShader, kLookupShader);
  if (!m_program) return false;
  // Every output is made up front, so that a frame's first showing only fills one: on llvmpipe
  // a texture made between frames costs as much again as filling it, at load it is not seen.
  for (size_t slot = 0; slot < m_slots.size(); ++slot)
    if (!makeOutput(slot)) return false;
  if (!createGLObjects(*m_slots[0].texture)) return false;
  fillWhite(0);
  return true;
}

// The listener captures the slot's index and a bare `this`, which is why the destructor has to
// clear it.
bool PaletteTexture::makeOutput(size_t slot) {
  RefPtr<Texture2D> texture = Texture2D::createForDrawing(m_width, m_height);
  if (!texture) return false;
  texture->setReloadListener([this, slot] { onOutputReloaded(slot); });
  m_slots[slot].texture = texture;
  return true;
}

bool PaletteTexture::createGLObjects(const Texture2D& probe) {
  for (Slot& slot : m_slots)
    slot.reloadedSinceObjects = false;
  // The new palette texture has no contents yet, so the next draw must upload m_palette even if
  // the colours have not changed.
  m_paletteSent = false;
  // Only errors of these calls count (a bounded drain: a lost context may repeat its error).
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  glActiveTexture(GL_TEXTURE0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (unsigned& name : m_indexTextures) {
    name = newNearestTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, m_width, m_height, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, nullptr);
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  m_paletteTexture = newNearestTexture();
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kColours, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &m_framebuffer);
  bool complete = false;
  if (m_framebuffer) {
    const SavedState saved = bindOutput(probe);
    complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    unbindOutput(saved);
  }
  const GLenum error = glGetError();
  if (!m_indexTextures[1] || !m_paletteTexture || !complete || error != GL_NO_ERROR) {
    log("PaletteTexture: %dx%d cannot be drawn on the GPU (GL 0x%x)", m_width, m_height, error);
    return false;
  }
  return true;
}

// glDeleteTextures ignores the name 0, so this also works after an init that stopped halfway.
void PaletteTexture::releaseGLObjects() {
  if (m_framebuffer) glDeleteFramebuffers(1, &m_framebuffer);
  const GLuint textures[3] = {m_indexTextures[0], m_indexTextures[1], m_paletteTexture};
  glDeleteTextures(3, textures);
  m_framebuffer = m_paletteTexture = 0;
  m_indexTextures = {};
}

PaletteTexture::SavedState PaletteTexture::bindOutput(const Texture2D& texture) const {
  // A draw may come between two frames or inside one: the caller's state comes back afterwards.
  SavedState saved;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &saved.framebuffer);
  glGetIntegerv(GL_VIEWPORT, saved.viewport);
  saved.scissor = glIsEnabled(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getName(), 0);
  glViewport(0, 0, m_width, m_height);
  // A scissor box left on by the caller would clip both the lookup quad and the white clear to
  // part of the output.
  glDisable(GL_SCISSOR_TEST);
  return saved;
}

// Scissor needs only the enable branch: bindOutput has turned it off, which is already right for a
// caller that had it off.
void PaletteTexture::unbindOutput(const SavedState& saved) const {
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(saved.framebuffer));
  glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
  if (saved.scissor) glEnable(GL_SCISSOR_TEST);
}

void PaletteTexture::fillWhite(size_t slot) {
  if (!m_framebuffer || !m_slots[slot].texture) return;
  const SavedState saved = bindOutput(*m_slots[slot].texture);
  // The clear colour is not part of SavedState, so it is kept and put back here.
  GLfloat clear[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  unbindOutput(saved);
}

// Copies the colours without touching GL. The upload waits for drawInto, so several calls between
// two draws cost one upload.
void PaletteTexture::setPalette(const std::array<uint32_t, kColours>& colours) {
  m_palette = colours;
  m_paletteSent = false;
}

Texture2D* PaletteTexture::output(int slot) const {
  if (slot < 0 || slot >= getSlotCount()) return nullptr;
  return m_slots[size_t(slot)].texture.get();
}

// Goes by the indices, not the texture: slot 0 has a white texture from init but does not count as
// drawn until it is given indices.
bool PaletteTexture::isDrawn(int slot) const {
  return slot >= 0 && slot < getSlotCount() && m_slots[size_t(slot)].indices;
}

Texture2D* PaletteTexture::draw(int slot, const uint8_t* indices) {
  if (slot < 0 || slot >= getSlotCount() || !indices) return nullptr;
  drawInto(size_t(slot), indices);
  return m_slots[size_t(slot)].texture.get();
}

void PaletteTexture::drawInto(size_t slot, const uint8_t* indices) {
  m_slots[slot].indices = indices;
  if (!m_framebuffer || !m_program) return;
  const PalettePath path = m_choice->next();
  auto drawOnce = [&] {
    if (path == PalettePath::Cpu)
      drawOnCpu(slot, indices);
    else
      drawOnGpu(slot, indices);
  };
  if (m_choice->isDecided()) {
    drawOnce();
    return;
  }
  // A trial: the GPU's earlier work is finished first, so that only this draw is charged.
  using Clock = std::chrono::steady_clock;
  glFinish();
  const Clock::time_point start = Clock::now();
  drawOnce();
  glFinish();
  const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
  m_choice->record(path, spent.count() / (double(m_width) * double(m_height)));
}

void PaletteTexture::drawOnCpu(size_t slot, const uint8_t* indices) {
  const size_t pixels = size_t(m_width) * size_t(m_height);
  m_rgba.resize(pixels);
  uint32_t* rgba = m_rgba.data();
  for (size_t i = 0; i < pixels; ++i)
    rgba[i] = m_palette[indices[i]];
  m_slots[slot].texture->uploadDrawn(reinterpret_cast<const uint8_t*>(rgba));
}

void PaletteTexture::drawOnGpu(size_t slot, const uint8_t* indices) {
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m_paletteTexture);
  if (!m_paletteSent) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kColours, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                    m_palette.data());
    m_paletteSent = true;
  }
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_indexTextures[m_nextIndexTexture]);
  m_nextIndexTexture = (m_nextIndexTexture + 1) % m_indexTextures.size();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_width, m_height, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                  indices);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);

  const SavedState saved = bindOutput(*m_slots[slot].texture);
  glDisable(GL_BLEND);
  m_program->use();
  // Set each time: a relinked program forgets it.
  glUniform1i(m_program->getUniformLocation("u_palette"), 1);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glVertexAttribPointer(GLProgram::kAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
  glVertexAttribPointer(GLProgram::kAttribTexCoord, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
  glEnableVertexAttribArray(GLProgram::kAttribPosition);
  glEnableVertexAttribArray(GLProgram::kAttribTexCoord);
  glDisableVertexAttribArray(GLProgram::kAttribColor);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  unbindOutput(saved);
}

std::vector<uint8_t> PaletteTexture::readPixels(const Texture2D* texture) const {
  std::vector<uint8_t> pixels;
  bool isOutput = false;
  for (const Slot& slot : m_slots)
    isOutput = isOutput || (texture && slot.texture.get() == texture);
  // Only this object's outputs are known to be m_width x m_height, the size that the buffer and
  // the read below assume.
  if (!isOutput || !m_framebuffer) return pixels;
  pixels.resize(size_t(m_width) * size_t(m_height) * 4);
  const SavedState saved = bindOutput(*texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Framebuffer row y is texel row y: rows come back top-first.
  glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  unbindOutput(saved);
  return pixels;
}

void PaletteTexture::onOutputReloaded(size_t slot) {
  // The first output rebuilt after a loss, or one rebuilt a second time (a second loss), finds
  // the GL objects dead: their names are forgotten, not deleted, as they were the old context's.
  bool anotherRebuilt = false;
  for (size_t i = 0; i < m_slots.size(); ++i)
    anotherRebuilt = anotherRebuilt || (i != slot && m_slots[i].reloadedSinceObjects);
  // Example with slots 0 and 1. First loss: slot 0 finds no flag set and makes new objects; slot 1
  // then sees slot 0's flag and reuses them. Second loss, slot 1 first: its own flag is still set,
  // so it makes new objects, which clears both flags; slot 0 then sees only slot 1's flag and
  // reuses them.
  if (m_slots[slot].reloadedSinceObjects || !anotherRebuilt) {
    m_framebuffer = m_paletteTexture = 0;
    m_indexTextures = {};
    if (!createGLObjects(*m_slots[slot].texture)) return;
  }
  // Must come after createGLObjects, which clears the flags of all slots. Set earlier, it would be
  // lost, and the next output to reload would discard the objects just made.
  m_slots[slot].reloadedSinceObjects = true;
  if (m_slots[slot].indices)
    drawInto(slot, m_slots[slot].indices);
  else
    fillWhite(slot);
}

}  // namespace kv

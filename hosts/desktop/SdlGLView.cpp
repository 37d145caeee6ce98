/*
 * Shows the engine's picture in an SDL window and turns mouse and keyboard into touches and key
 * presses. The engine draws into an offscreen framebuffer of fixed frame size; presenting
 * stretches that texture over the window and then makes the framebuffer the drawing target again.
 * Events enter through pollEvents or waitForEvents and pass through handleEvent to the pointer
 * methods, which track up to two emulated fingers, the second mirrored about a pivot, and report
 * them to the input sink. GL work depends on the order in init: window, context, then framebuffer
 * and program.
 */
#include "hosts/desktop/SdlGLView.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/render/ProgramBuilder.h"
#include "engine/render/Texture2D.h"

namespace kv {

namespace {

// Share of the usable display the window may take when the zoom is picked automatically; the
// rest leaves room for the title bar.
constexpr float kAutoZoomScreenShare = 0.92f;
// An automatic zoom may shrink the frame but does not enlarge it.
constexpr float kMaxAutoZoom = 1.0f;
// The mirrored finger goes down only this far (frame pixels) from the pivot, so a pinch never
// starts at zero distance.
constexpr float kMinPivotDistance = 12.0f;

// Locations away from the renderer's 0..2, so presenting leaves its vertex arrays alone.
constexpr GLuint kPositionAttribute = 5;
constexpr GLuint kTexCoordAttribute = 6;

// Positions arrive in clip space already, so no matrix is needed.
constexpr const char* kBlitVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
  gl_Position = vec4(a_position, 0.0, 1.0);
  v_texCoord = a_texCoord;
})";
constexpr const char* kBlitFragmentShader = R"(
precision mediump float;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform float u_alpha;
void main() {
  gl_FragColor = texture2D(u_texture, v_texCoord) * u_alpha;
})";

// GL state that presenting changes and the renderer may rely on.
struct SavedGLState {
  GLint program = 0, arrayBuffer = 0, texture = 0, activeTexture = 0, framebuffer = 0;
  GLint viewport[4] = {};
  GLboolean blend = GL_FALSE;
  GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;

  SavedGLState() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // Texture bindings belong to a unit, and presenting uses unit 0, so that unit's binding is the
    // one to save. The active unit has to be read before this call changes it. Unit 0 stays
    // selected afterwards, and composeWindow relies on that.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
  }
  ~SavedGLState() {
    glUseProgram(GLuint(program));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    // Must come before the active unit is restored: unit 0 is still selected here, and it is the
    // unit whose binding was saved.
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glActiveTexture(GLenum(activeTexture));
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (blend)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    glBlendFuncSeparate(GLenum(blendSrcRgb), GLenum(blendDstRgb), GLenum(blendSrcAlpha),
                        GLenum(blendDstAlpha));
  }
  // A copy would restore the state a second time, at some later moment.
  SavedGLState(const SavedGLState&) = delete;
  SavedGLState& operator=(const SavedGLState&) = delete;
};

}  // namespace

// ---------------------------------------------------------------------------- set-up

std::unique_ptr<SdlGLView> SdlGLView::create(int frameWidth, int frameHeight, float zoom,
                                             const std::string& title) {
  // Zero would also break init, which divides by both sizes to pick a zoom.
  if (frameWidth <= 0 || frameHeight <= 0) {
    log("SdlGLView: bad frame size %dx%d", frameWidth, frameHeight);
    return nullptr;
  }
  std::unique_ptr<SdlGLView> view(new SdlGLView(frameWidth, frameHeight));
  // When init fails, the unique_ptr destroys the half-built view, and the destructor frees just
  // what had been created.
  if (!view->init(zoom, title)) return nullptr;
  return view;
}

SdlGLView::SdlGLView(int frameWidth, int frameHeight)
    : m_frameWidth(frameWidth), m_frameHeight(frameHeight) {}

bool SdlGLView::init(float zoom, const std::string& title) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log("SdlGLView: no video: %s", SDL_GetError());
    return false;
  }
  if (zoom <= 0) {
    // Starts as the frame's size, so if neither display query succeeds the zoom comes out as 0.92.
    SDL_Rect usable{0, 0, m_frameWidth, m_frameHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    // The tighter of the two directions wins. For a 640x1136 frame on a usable area of 1920x1040,
    // the width allows 2.76 and the height 0.842, so the window becomes 539x957.
    zoom = std::min({kMaxAutoZoom, kAutoZoomScreenShare * usable.w / m_frameWidth,
                     kAutoZoomScreenShare * usable.h / m_frameHeight});
  }
  m_zoom = zoom;
  const int windowWidth = std::max(1, int(std::lround(m_frameWidth * zoom)));
  const int windowHeight = std::max(1, int(std::lround(m_frameHeight * zoom)));

  // SDL reads these attributes when it creates the window and the context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // The window itself receives one flat quad, which needs no depth buffer.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              windowWidth, windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!m_window) {
    log("SdlGLView: cannot open a window: %s", SDL_GetError());
    return false;
  }
  // Also makes the new context current, which the GL calls below need.
  m_context = SDL_GL_CreateContext(m_window);
  if (!m_context) {
    log("SdlGLView: no GLES 2 context: %s", SDL_GetError());
    return false;
  }
  // The runner paces frames by the animation interval itself; waiting for vsync as well
  // would halve the rate on some drivers.
  SDL_GL_SetSwapInterval(0);
  if (!createFrameBuffer() || !createBlitProgram()) return false;
  log("SdlGLView: frame %dx%d, window %dx%d (zoom %.2f)", m_frameWidth, m_frameHeight, windowWidth,
      windowHeight, double(m_zoom));
  return makeCurrent();
}

SdlGLView::~SdlGLView() {
  if (m_context) {
    // GL deletes objects in the current context, and with several views that may be another one's.
    // The objects go first, then the context, then the window.
    SDL_GL_MakeCurrent(m_window, m_context);
    if (m_frameTexture) glDeleteTextures(1, &m_frameTexture);
    if (m_frameBuffer) glDeleteFramebuffers(1, &m_frameBuffer);
    if (m_program) glDeleteProgram(m_program);
    SDL_GL_DeleteContext(m_context);
  }
  if (m_window) SDL_DestroyWindow(m_window);
  // SDL video stays initialised for the process: quitting it unloads the GL driver, and a view
  // made later (a second window, a test) would pay for loading it again.
}

bool SdlGLView::createFrameBuffer() {
  glGenTextures(1, &m_frameTexture);
  glBindTexture(GL_TEXTURE_2D, m_frameTexture);
  // GLES 2 samples textures whose sides are not powers of two, such as 640x1136, only with clamped
  // edges and without mipmaps.
  setClampedSampling();
  // Null data reserves storage without filling it, so the content is undefined until something is
  // drawn.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_frameWidth, m_frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
  glGenFramebuffers(1, &m_frameBuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_frameTexture, 0);
  // This unbinds the texture from its unit; it stays attached to the framebuffer.
  glBindTexture(GL_TEXTURE_2D, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    log("SdlGLView: frame buffer of %dx%d is incomplete", m_frameWidth, m_frameHeight);
    return false;
  }
  return true;
}

bool SdlGLView::createBlitProgram() {
  // Fixing the attribute locations at build time lets drawTexturedQuad use the constants without
  // asking the program.
  m_program =
      buildGLProgram("SdlGLView", kBlitVertexShader, kBlitFragmentShader,
                     {{kPositionAttribute, "a_position"}, {kTexCoordAttribute, "a_texCoord"}});
  if (!m_program) return false;
  m_samplerLocation = glGetUniformLocation(m_program, "u_texture");
  return true;
}

// Leaves the offscreen frame, not the window, as the target for whatever is drawn next.
bool SdlGLView::makeCurrent() {
  if (SDL_GL_MakeCurrent(m_window, m_context) != 0) {
    log("SdlGLView: makeCurrent failed: %s", SDL_GetError());
    return false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
  glViewport(0, 0, m_frameWidth, m_frameHeight);
  return true;
}

Size SdlGLView::getWindowSize() const {
  int w = 0, h = 0;
  // This is the size in pixels, which on a high-density display can exceed the size from
  // SDL_GetWindowSize. Viewports and read-back need pixels.
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  return Size(float(w), float(h));
}

// ---------------------------------------------------------------------------- presenting

void SdlGLView::drawTexturedQuad(unsigned texture, float x0, float y0, float x1, float y1,
                                 bool flipV) {
  // Unflipped, v = 0 lies at the bottom, as it does in a texture GL has rendered into. Flipping
  // suits images stored top row first.
  const float v0 = flipV ? 1.f : 0.f, v1 = flipV ? 0.f : 1.f;
  // Strip: bottom-left, bottom-right, top-left, top-right, in clip space.
  const GLfloat positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
  const GLfloat texCoords[] = {0, v0, 1, v0, 0, v1, 1, v1};
  // With no buffer bound, the attribute pointers below are plain memory addresses; with one bound
  // they would be taken as offsets into it. The local arrays need to live only until glDrawArrays
  // returns.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glEnableVertexAttribArray(kPositionAttribute);
  glEnableVertexAttribArray(kTexCoordAttribute);
  glVertexAttribPointer(kPositionAttribute, 2, GL_FLOAT, GL_FALSE, 0, positions);
  glVertexAttribPointer(kTexCoordAttribute, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  // Otherwise a later draw could read through pointers to arrays that no longer exist.
  glDisableVertexAttribArray(kPositionAttribute);
  glDisableVertexAttribArray(kTexCoordAttribute);
}

// Changes GL state freely, so each caller holds a SavedGLState around it. It also counts on the
// texture unit 0 selected by that object's constructor.
void SdlGLView::composeWindow() {
  glUseProgram(m_program);
  glUniform1i(m_samplerLocation, 0);
  const Size window = getWindowSize();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, GLsizei(window.width), GLsizei(window.height));
  // The frame's alpha must not mix its colours with the black underneath.
  glDisable(GL_BLEND);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glUniform1f(glGetUniformLocation(m_program, "u_alpha"), 1.f);
  // The quad spans all of clip space, so the frame is stretched to the window whatever the
  // window's proportions.
  drawTexturedQuad(m_frameTexture, -1, -1, 1, 1, false);
}

void SdlGLView::swapBuffers() {
  {
    // The inner block makes the saved state come back before the framebuffer is bound below; at
    // the end of the function it would undo that binding.
    SavedGLState saved;
    composeWindow();
    SDL_GL_SwapWindow(m_window);
  }
  // The renderer draws into whatever is bound: the frame again.
  glBindFramebuffer(GL_FRAMEBUFFER, m_frameBuffer);
  glViewport(0, 0, m_frameWidth, m_frameHeight);
}

// Composes the window's picture and reads it without swapping, because the back buffer's content
// is undefined after a swap. The result is RGBA at the window's pixel size, top row first.
std::vector<uint8_t> SdlGLView::composeAndReadWindow() {
  const Size window = getWindowSize();
  const int w = int(window.width), h = int(window.height);
  std::vector<uint8_t> bottomUp(size_t(w) * h * 4);
  {
    SavedGLState saved;
    composeWindow();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  }
  std::vector<uint8_t> rows(bottomUp.size());
  const size_t stride = size_t(w) * 4;
  // GL delivers the bottom row first, so the rows are reversed: with a height of 3, output rows 0,
  // 1, 2 come from rows 2, 1, 0.
  for (int y = 0; y < h; ++y)
    std::copy_n(bottomUp.data() + size_t(h - 1 - y) * stride, stride, rows.data() + y * stride);
  return rows;
}

// ---------------------------------------------------------------------------- input

Vec2 SdlGLView::windowToFrame(int x, int y) const {
  int w = 1, h = 1;
  // Mouse events use window units, so this size is the right divisor rather than the one in
  // pixels.
  SDL_GetWindowSize(m_window, &w, &h);
  // The half aims at the middle of the window pixel. In a window 320 wide showing a 640 frame, x =
  // 0 maps to 1 and x = 319 to 639.
  return clampToFrame(Vec2((x + 0.5f) * m_frameWidth / std::max(1, w),
                           (y + 0.5f) * m_frameHeight / std::max(1, h)));
}

// The last valid coordinate is size - 1: 639 for a width of 640. A drag that leaves the window
// slides along the frame's edge.
Vec2 SdlGLView::clampToFrame(Vec2 p) const {
  return Vec2(std::clamp(p.x, 0.f, float(m_frameWidth - 1)),
              std::clamp(p.y, 0.f, float(m_frameHeight - 1)));
}

Vec2 SdlGLView::mirrored(Vec2 p) const {
  // Reflects the point through the pivot: with the pivot at (100,100), (130,90) becomes (70,110).
  // Near an edge the clamp shortens the finger's distance.
  return clampToFrame(m_pivot * 2 - p);
}

void SdlGLView::pollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    handleEvent(event);
}

void SdlGLView::waitForEvents(double seconds) {
  // Longer than any timer of the app: a wake or an input ends it first.
  constexpr double kLongestWaitSeconds = 3600;
  // A negative value stands for no limit of the caller's own and becomes the longest wait.
  if (seconds < 0 || seconds > kLongestWaitSeconds) seconds = kLongestWaitSeconds;
  // Rounding up keeps a wait of 0.4 ms at 1 ms; rounded down it would be 0 and return at once.
  const int milliseconds = int(std::ceil(seconds * 1000));
  if (milliseconds <= 0) return;
  // The event that ended the wait is handled here, any later ones by the next pollEvents().
  SDL_Event event;
  if (SDL_WaitEventTimeout(&event, milliseconds) == 1) handleEvent(event);
}

namespace {

// An empty event of our own: it only ends a wait. SDL_PushEvent is safe from any thread.
Uint32 wakeEventType() {
  // A local static is initialised once even with several threads, so pushes share one event
  // number.
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// handleEvent has no case for this type, so the event has no effect beyond ending the wait.
void pushWakeEvent() {
  SDL_Event event{};
  event.type = wakeEventType();
  SDL_PushEvent(&event);
}

}  // namespace

// The handler is a plain function without a pointer to the view.
GLView::WakeHandler SdlGLView::wakeHandler() const {
  wakeEventType();  // registered on the main thread, before any worker pushes one
  return &pushWakeEvent;
}

void SdlGLView::presentKeptFrame() {
  // Restores the framebuffer and viewport as well, so an expose event handled between frames
  // leaves the drawing target as it was.
  SavedGLState saved;
  composeWindow();
  SDL_GL_SwapWindow(m_window);
}

void SdlGLView::handleEvent(const SDL_Event& event) {
  const Uint32 windowId = SDL_GetWindowID(m_window);
  switch (event.type) {
    case SDL_QUIT:
      m_shouldClose = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != windowId) break;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) m_shouldClose = true;
      // The button or Ctrl may be released while another window has the focus, and that event
      // would not arrive here. Without this, fingers and Ctrl would stay down.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        cancelFingers();
        m_ctrlHeld = false;
      }
      // A minimised window is an app in the background.
      if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) notifyLifecycle(false);
      if (event.window.event == SDL_WINDOWEVENT_RESTORED) notifyLifecycle(true);
      // The engine draws only when its picture changes; the window's own buffer may have been
      // lost meanwhile.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) presentKeptFrame();
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)
        pointerDown(windowToFrame(event.button.x, event.button.y),
                    event.button.button == SDL_BUTTON_RIGHT);
      break;
    case SDL_MOUSEMOTION:
      pointerMove(windowToFrame(event.motion.x, event.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button == SDL_BUTTON_LEFT || event.button.button == SDL_BUTTON_RIGHT)
        pointerUp(windowToFrame(event.button.x, event.button.y));
      break;
    case SDL_KEYDOWN:
      // Holding a key thus gives one back or letter press, and holding Ctrl does not keep moving
      // the pivot.
      if (event.key.repeat) break;
      switch (event.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
          if (InputSink* in = getInputSink()) in->backKey();
          break;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
          secondFingerWanted(true);
          break;
        default:
          // SDL's letter keycodes are consecutive, so SDLK_c gives 'a' + 2 = 'c'. The letter is
          // sent in lower case, with Shift as a separate flag.
          if (event.key.keysym.sym >= SDLK_a && event.key.keysym.sym <= SDLK_z) {
            if (InputSink* in = getInputSink())
              in->letterKey(static_cast<char>('a' + (event.key.keysym.sym - SDLK_a)),
                            (event.key.keysym.mod & KMOD_CTRL) != 0,
                            (event.key.keysym.mod & KMOD_SHIFT) != 0);
          }
          break;
      }
      break;
    case SDL_KEYUP:
      if (event.key.keysym.sym == SDLK_LCTRL || event.key.keysym.sym == SDLK_RCTRL)
        secondFingerWanted(false);
      break;
    default:
      break;
  }
}

// The left button puts finger 0 down at once, and finger 1 too while Ctrl is held. The right
// button only marks the pivot.
void SdlGLView::pointerDown(Vec2 p, bool rightButton) {
  m_pointer = p;
  if (m_buttonHeld) return;  // one button drives the fingers at a time
  m_buttonHeld = true;
  m_rightDrag = rightButton;
  if (rightButton) {
    // Both fingers go down once the mouse has left the pivot (see pointerMove).
    m_pivot = p;
    return;
  }
  m_finger0 = true;
  touchDown(0, p);
  // The pivot was set when Ctrl went down. If the pointer is still within 12 pixels of it, finger
  // 0 starts alone and pointerMove adds the second later.
  if (m_ctrlHeld && p.distance(m_pivot) >= kMinPivotDistance) {
    m_finger1 = true;
    m_finger1At = mirrored(p);
    touchDown(1, m_finger1At);
  }
}

void SdlGLView::pointerMove(Vec2 p) {
  m_pointer = p;
  if (!m_buttonHeld) return;
  const bool farEnough = p.distance(m_pivot) >= kMinPivotDistance;
  // A right drag reports nothing for the first 12 pixels. Then both fingers go down in the same
  // event, and moves start with the next one.
  if (m_rightDrag && !m_finger0) {
    if (!farEnough) return;
    m_finger0 = m_finger1 = true;
    m_finger1At = mirrored(p);
    touchDown(0, p);
    touchDown(1, m_finger1At);
    return;
  }
  if (!m_finger0) return;
  // Lets the second finger join a drag already under way, when Ctrl is pressed in the middle of
  // it.
  if ((m_ctrlHeld || m_rightDrag) && !m_finger1 && farEnough) {
    m_finger1 = true;
    m_finger1At = mirrored(p);
    touchDown(1, m_finger1At);
  }
  if (m_finger1) {
    // Once down, finger 1 keeps following even closer to the pivot than the starting distance.
    // Both fingers go out in one call, so the sink gets the pair's movement together.
    m_finger1At = mirrored(p);
    touchesMove({0, 1}, {p, m_finger1At});
  } else {
    touchesMove({0}, {p});
  }
}

void SdlGLView::pointerUp(Vec2 p) {
  if (!m_buttonHeld) return;
  m_pointer = p;
  m_buttonHeld = false;
  m_rightDrag = false;
  // Finger 1 lifts at its last mirrored point. After a right click without enough movement neither
  // finger is down, and nothing is reported.
  if (m_finger1) {
    m_finger1 = false;
    touchUp(1, m_finger1At);
  }
  if (m_finger0) {
    m_finger0 = false;
    touchUp(0, p);
  }
}

void SdlGLView::secondFingerWanted(bool wanted) {
  m_ctrlHeld = wanted;
  if (wanted) {
    // The pivot is where the pointer rests as Ctrl goes down. A right drag has its own pivot, and
    // replacing it would make finger 1 jump.
    if (!m_rightDrag) m_pivot = m_pointer;
    return;
  }
  // Letting go of Ctrl lifts the second finger while the first goes on dragging. In a right drag
  // both stay until the button is released.
  if (m_finger1 && !m_rightDrag) {
    m_finger1 = false;
    touchUp(1, m_finger1At);
  }
}

void SdlGLView::cancelFingers() {
  // A cancel rather than an up, so that losing the focus is not reported as a finished touch.
  if (m_finger1) touchCancel(1, m_finger1At);
  if (m_finger0) touchCancel(0, m_pointer);
  // With the button marked as released, a late button-up event is ignored by pointerUp.
  m_finger0 = m_finger1 = m_buttonHeld = m_rightDrag = false;
}

// ---- what the emulated fingers report; nothing without a sink
void SdlGLView::touchDown(int id, Vec2 p) {
  if (InputSink* in = getInputSink()) in->touchDown(id, p);
}

// The lists run in parallel: points[i] belongs to ids[i].
void SdlGLView::touchesMove(const std::vector<int>& ids, const std::vector<Vec2>& points) {
  if (InputSink* in = getInputSink()) in->touchesMove(ids, points);
}

void SdlGLView::touchUp(int id, Vec2 p) {
  if (InputSink* in = getInputSink()) in->touchUp(id, p);
}

void SdlGLView::touchCancel(int id, Vec2 p) {
  if (InputSink* in = getInputSink()) in->touchCancel(id, p);
}

}  // namespace kv

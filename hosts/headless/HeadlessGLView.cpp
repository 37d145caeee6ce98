/*
 * Sets up a GLES 2 context through EGL with an off-screen frame, and limits how many frames may be
 * queued on the GPU. make() runs initDisplay(), which picks the display and the config, and then
 * createContext(), which builds the frame and leaves the context current. After that a null
 * m_surface means that the frame is the framebuffer object, and makeCurrent() and swapBuffers()
 * act accordingly. Each swapBuffers() adds a fence to m_frameFences, and destroyContext() drops
 * those fences before it releases the context.
 */
#include "hosts/headless/HeadlessGLView.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#include "engine/base/Log.h"

namespace kv {

namespace {

// Matches whole names in a space-separated list; a null list has no extensions. Looking for
// "EGL_KHR_image" in "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and is
// rejected, and the search goes on behind it to the second, which ends the string and counts.
bool hasExtension(const char* list, const char* name) {
  if (!list) return false;
  size_t len = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += len) {
    bool startOk = p == list || p[-1] == ' ';
    bool endOk = p[len] == '\0' || p[len] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<HeadlessGLView> HeadlessGLView::create(int width, int height) {
  return make(width, height, false);
}

std::unique_ptr<HeadlessGLView> HeadlessGLView::createWithFramebuffer(int width, int height) {
  return make(width, height, true);
}

std::unique_ptr<HeadlessGLView> HeadlessGLView::make(int width, int height, bool framebufferOnly) {
  if (width <= 0 || height <= 0) {
    log("HeadlessGLView: bad frame size %dx%d", width, height);
    return nullptr;
  }
  std::unique_ptr<HeadlessGLView> view(new HeadlessGLView(width, height, framebufferOnly));
  // On failure the view is destroyed here, so destroyContext() has to cope with a view that is
  // only partly set up.
  if (!view->initDisplay() || !view->createContext()) return nullptr;
  return view;
}

HeadlessGLView::HeadlessGLView(int width, int height, bool framebufferOnly)
    : m_width(width), m_height(height), m_framebufferOnly(framebufferOnly) {}

// The display stays initialised: EGL hands every view of the process the same display, and
// terminating it would pull the context out from under a view made after this one.
HeadlessGLView::~HeadlessGLView() {
  destroyContext();
}

// Prefers Mesa's surfaceless platform: it needs no X or Wayland server and no GPU device.
bool HeadlessGLView::initDisplay() {
  EGLDisplay display = EGL_NO_DISPLAY;
  // Asking without a display yields the client extensions, or null where EGL does not support that
  // query; hasExtension() then says no and the default display is used.
  const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay && hasExtension(clientExts, "EGL_MESA_platform_surfaceless")) {
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY && !eglInitialize(display, nullptr, nullptr)) {
      // Forgetting a display that did not initialise sends control into the default display branch
      // below.
      display = EGL_NO_DISPLAY;
    }
  }
  if (display == EGL_NO_DISPLAY) {
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
      log("HeadlessGLView: no EGL display (0x%x)", eglGetError());
      return false;
    }
  }
  // Stored only once initialised, so a null m_display tells destroyContext() that there is nothing
  // to release.
  m_display = display;
  if (!eglBindAPI(EGL_OPENGL_ES_API)) {
    log("HeadlessGLView: EGL has no GLES API (0x%x)", eglGetError());
    return false;
  }

  const EGLint pbufferAttribs[] = {EGL_SURFACE_TYPE,
                                   EGL_PBUFFER_BIT,
                                   EGL_RENDERABLE_TYPE,
                                   EGL_OPENGL_ES2_BIT,
                                   EGL_RED_SIZE,
                                   8,
                                   EGL_GREEN_SIZE,
                                   8,
                                   EGL_BLUE_SIZE,
                                   8,
                                   EGL_ALPHA_SIZE,
                                   8,
                                   EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with no match at all, so the count is tested as well as the
  // result.
  if (!m_framebufferOnly && eglChooseConfig(display, pbufferAttribs, &config, 1, &count) &&
      count > 0) {
    m_config = config;
    return true;
  }
  // No pbuffer: a context without a surface draws into our own framebuffer object.
  // EGL_SURFACE_TYPE defaults to windows, which a surfaceless display has none of.
  const EGLint anyAttribs[] = {EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_ES2_BIT, EGL_NONE};
  // Without this extension a context cannot be made current with EGL_NO_SURFACE, which is what
  // createContext() does when there is no pbuffer.
  if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") ||
      !eglChooseConfig(display, anyAttribs, &config, 1, &count) || count == 0) {
    log("HeadlessGLView: no GLES 2 config (0x%x)", eglGetError());
    return false;
  }
  m_config = config;
  m_surface = nullptr;
  return true;
}

bool HeadlessGLView::createContext() {
  auto display = static_cast<EGLDisplay>(m_display);
  auto config = static_cast<EGLConfig>(m_config);
  const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    log("HeadlessGLView: cannot create a GLES 2 context (0x%x)", eglGetError());
    return false;
  }
  m_context = context;

  EGLint surfaceType = 0;
  eglGetConfigAttrib(display, config, EGL_SURFACE_TYPE, &surfaceType);
  // The fallback config accepts any surface type and may offer pbuffers too, so the flag is tested
  // again here; otherwise a view from createWithFramebuffer() could end up with a surface.
  if ((surfaceType & EGL_PBUFFER_BIT) && !m_framebufferOnly) {
    const EGLint surfaceAttribs[] = {EGL_WIDTH, m_width, EGL_HEIGHT, m_height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE) {
      log("HeadlessGLView: cannot create a %dx%d pbuffer (0x%x)", m_width, m_height, eglGetError());
      return false;
    }
    m_surface = surface;
  }
  EGLSurface surface = m_surface ? static_cast<EGLSurface>(m_surface) : EGL_NO_SURFACE;
  if (!eglMakeCurrent(display, surface, surface, context)) {
    log("HeadlessGLView: cannot make the context current (0x%x)", eglGetError());
    return false;
  }
  // GL calls work only from here on, because the context has just become current. The renderbuffer
  // gives the frame colour storage only; no depth or stencil buffer is attached.
  if (!m_surface) {
    glGenFramebuffers(1, &m_framebuffer);
    glGenRenderbuffers(1, &m_colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorBuffer);
    // RGBA8 renderbuffers are an extension in GLES 2; Mesa has it, RGB565 is the fallback.
    const char* exts = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    GLenum format = hasExtension(exts, "GL_OES_rgb8_rgba8") ? 0x8058 /* GL_RGBA8_OES */ : GL_RGB565;
    glRenderbufferStorage(GL_RENDERBUFFER, format, m_width, m_height);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log("HeadlessGLView: off-screen frame %dx%d is incomplete", m_width, m_height);
      return false;
    }
  }
  // A context first made current without a surface starts with an empty viewport, so the size is
  // set explicitly.
  glViewport(0, 0, m_width, m_height);
  return true;
}

void HeadlessGLView::destroyContext() {
  auto display = static_cast<EGLDisplay>(m_display);
  if (!display) return;
  dropFences();
  // These deletes act on the current context, so they come before it is released below.
  if (m_context && m_framebuffer) {
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_colorBuffer);
  }
  // Cleared so that makeCurrent() cannot bind a name from the old context after a recreation.
  m_framebuffer = m_colorBuffer = 0;
  // EGL puts off destroying a context or surface that is still current, so both are released
  // first.
  eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (m_surface) eglDestroySurface(display, static_cast<EGLSurface>(m_surface));
  if (m_context) eglDestroyContext(display, static_cast<EGLContext>(m_context));
  m_surface = nullptr;
  m_context = nullptr;
}

// The display and the config are kept, so the new context gets the same kind of frame as the old
// one.
bool HeadlessGLView::recreateContext() {
  destroyContext();
  return createContext();
}

bool HeadlessGLView::makeCurrent() {
  // The context is null after a recreateContext() that could not create a new one.
  if (!m_context) return false;
  EGLSurface surface = m_surface ? static_cast<EGLSurface>(m_surface) : EGL_NO_SURFACE;
  if (!eglMakeCurrent(static_cast<EGLDisplay>(m_display), surface, surface,
                      static_cast<EGLContext>(m_context))) {
    log("HeadlessGLView: makeCurrent failed (0x%x)", eglGetError());
    return false;
  }
  // The framebuffer binding belongs to the context and may have been changed by drawing into
  // another target; this makes the frame the target again.
  if (m_framebuffer) glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
  return true;
}

void HeadlessGLView::swapBuffers() {
  if (m_surface) {
    eglSwapBuffers(static_cast<EGLDisplay>(m_display), static_cast<EGLSurface>(m_surface));
  } else {
    // With no surface there is nothing to swap, so a flush submits the queued commands.
    glFlush();
  }
  limitFramesInFlight();
}

// EGL_KHR_fence_sync, looked up once; all null where the driver has none.
struct FenceSync {
  PFNEGLCREATESYNCKHRPROC create = nullptr;
  PFNEGLCLIENTWAITSYNCKHRPROC wait = nullptr;
  PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
  static const FenceSync& get() {
    static const FenceSync sync{
        reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR")),
        reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR")),
        reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"))};
    return sync;
  }
  // All three are required, since a fence that could not be waited for or destroyed would be of no
  // use.
  bool available() const { return create && wait && destroy; }
};

// A fence after each frame; the oldest is waited for once too many are pending. Without fence
// syncs every frame is finished before the next begins.
void HeadlessGLView::limitFramesInFlight() {
  auto display = static_cast<EGLDisplay>(m_display);
  const FenceSync& sync = FenceSync::get();
  EGLSyncKHR fence =
      sync.available() ? sync.create(display, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
  // This covers both a driver without fence syncs and a fence that could not be created, so either
  // way the frame is finished here.
  if (fence == EGL_NO_SYNC_KHR) {
    glFinish();
    return;
  }
  // The fence is itself a queued command; the flush sends it off along with the frame it follows.
  glFlush();
  m_frameFences.push_back(fence);
  // With a limit of 2, the third frame makes three fences, so the loop waits for the first frame
  // and leaves the second and third pending.
  while (m_frameFences.size() > kMaxFramesInFlight) {
    sync.wait(display, m_frameFences.front(), EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, EGL_FOREVER_KHR);
    sync.destroy(display, m_frameFences.front());
    m_frameFences.pop_front();
  }
}

// Destroys the fences without waiting for them. Where the driver has no fence syncs the queue is
// empty, so the null destroy pointer is not called.
void HeadlessGLView::dropFences() {
  const FenceSync& sync = FenceSync::get();
  for (void* fence : m_frameFences)
    sync.destroy(static_cast<EGLDisplay>(m_display), fence);
  m_frameFences.clear();
}

Size HeadlessGLView::getFrameSize() const {
  return Size(static_cast<float>(m_width), static_cast<float>(m_height));
}

}  // namespace kv

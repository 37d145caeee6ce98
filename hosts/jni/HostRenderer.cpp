/*
 * Turns a phone host's calls into work on the shared kv::Director and on the application delegate
 * held here. Folders and fonts come first, then surfaceCreated, which sets up clock, view and
 * input sink and launches the application; once launched, a further surfaceCreated only refreshes
 * size and GL objects. Frames and timers then go to the director, pause and resume to the
 * delegate, touches and the back key to the input sink. The m_launched flag separates the phases:
 * setup calls are refused once it is set, frame, life-cycle and input calls until it is.
 */
#include "hosts/jni/HostRenderer.h"

#include <cmath>
#include <memory>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/FontFileCatalog.h"
#include "engine/render/FontResolver.h"
#include "engine/scene/Director.h"
#include "engine/scene/DirectorInput.h"
#include "hosts/jni/ExternalGLView.h"

namespace kvjni {

HostRenderer::HostRenderer() = default;
// Defined here because the header only forward-declares DirectorInput, and destroying the
// unique_ptr needs the complete type.
HostRenderer::~HostRenderer() = default;

// ---------------------------------------------------------------- the host's folders

void HostRenderer::setAssetRoot(const std::string& dir) {
  if (m_launched || dir.empty()) {
    kv::log("nativeSetAssetRoot: %s, ignored", m_launched ? "after nativeInit" : "empty path");
    return;
  }
  kv::FileUtils::getInstance()->setAssetRoot(dir);
  kv::log("nativeSetAssetRoot: %s", kv::FileUtils::getInstance()->getAssetRoot().c_str());
}

void HostRenderer::setWritablePath(const std::string& dir) {
  if (m_launched || dir.empty()) {
    kv::log("nativeSetWritablePath: %s, ignored", m_launched ? "after nativeInit" : "empty path");
    return;
  }
  kv::FileUtils* files = kv::FileUtils::getInstance();
  // The folder is made before the path is switched, so a failure leaves the previous writable path
  // in force.
  if (!files->createDirectories(dir)) {
    kv::log("nativeSetWritablePath: cannot create %s, ignored", dir.c_str());
    return;
  }
  // The settings store follows the writable path, so it reads and writes the file below it.
  files->setWritablePath(dir);
  kv::log("nativeSetWritablePath: %s", files->getWritablePath().c_str());
}

void HostRenderer::setFontFiles(const std::vector<std::string>& paths) {
  if (m_launched) {
    kv::log("nativeSetFontFiles: after nativeInit, ignored");
    return;
  }
  // Replaces the whole catalogue, so a second call before the launch discards the first list; an
  // empty list is accepted, unlike an empty folder path.
  kv::FontResolver::setCatalog(std::make_unique<kv::FontFileCatalog>(paths));
  kv::log("nativeSetFontFiles: %zu files", paths.size());
}

// ---------------------------------------------------------------- surface and frames

void HostRenderer::surfaceCreated(int width, int height) {
  // Both sides must lie in 1 to kMaxFrameSide: 16384 is accepted, 0 and 16385 are refused.
  if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide) {
    kv::log("nativeInit: bad surface size %dx%d, ignored", width, height);
    return;
  }
  // Without a current context every GL object would be made against nothing.
  if (!ExternalGLView::hasCurrentContext()) {
    kv::log("nativeInit: no current GL context, ignored");
    return;
  }
  kv::Director* director = kv::Director::getInstance();
  if (m_launched) {
    if (director->getOpenGLView() != m_view) {
      kv::log("nativeInit: the director has another view, ignored");
      return;
    }
    const kv::Size size(static_cast<float>(width), static_cast<float>(height));
    if (!(m_view->getFrameSize() == size)) {
      m_view->setFrameSize(width, height);
      director->setFrameSize(size);  // the touch dispatcher follows the visible height
    }
    director->reloadGLObjects();
    // Posted rather than called, so the delegate is notified when the director runs its posted
    // work; the lambda holds this, which must still exist then.
    director->post([this] { m_app.applicationWillEnterForeground(); });
    return;
  }
  // A phone's frames come at the display's pace; the engine's time must be real time.
  director->setClock(std::make_unique<kv::RealClock>());
  auto view = std::make_unique<ExternalGLView>(width, height);
  // The raw pointer is taken before ownership moves to the director; m_view stays usable only
  // while the director keeps this view.
  m_view = view.get();
  // The host's touches and keys reach the director through the view's input sink.
  m_input = std::make_unique<kv::DirectorInput>(*director);
  view->setInputSink(m_input.get());
  director->setOpenGLView(std::move(view));
  // Returning here leaves m_launched false, so the next surfaceCreated goes through the whole
  // first-time path again with a new view and input sink.
  if (!director->getRenderer()) {
    kv::log("nativeInit: no renderer on the host's context, ignored");
    return;
  }
  m_launched = m_app.applicationDidFinishLaunching();
  kv::log("nativeInit: launched on a %dx%d surface", width, height);
}

bool HostRenderer::renderFrame() {
  if (!readyFor("nativeRender")) return false;
  kv::Director* director = kv::Director::getInstance();
  director->mainLoop();
  // Read after the frame, so the frame in which the engine ends already returns false.
  return !director->isEnded();
}

bool HostRenderer::advance() {
  if (!readyFor("nativeAdvance")) return false;
  return kv::Director::getInstance()->advance();
}

double HostRenderer::secondsUntilWork() const {
  if (!m_launched) return kv::Director::kNoWork;
  return kv::Director::getInstance()->secondsUntilWork();
}

void HostRenderer::pause() {
  if (readyFor("nativeOnPause")) m_app.applicationDidEnterBackground();
}

void HostRenderer::resume() {
  if (readyFor("nativeOnResume")) m_app.applicationWillEnterForeground();
}

// ---------------------------------------------------------------- input

void HostRenderer::touchBegan(int id, kv::Vec2 point) {
  if (!readyFor("nativeTouchesBegin") || !finite("nativeTouchesBegin", point)) return;
  input().touchDown(id, point);
}

void HostRenderer::touchesMoved(const std::vector<int>& ids, const std::vector<kv::Vec2>& points) {
  if (!readyFor("nativeTouchesMove") || !allFinite("nativeTouchesMove", points)) return;
  input().touchesMove(ids, points);
}

void HostRenderer::touchEnded(int id, kv::Vec2 point) {
  if (!readyFor("nativeTouchesEnd") || !finite("nativeTouchesEnd", point)) return;
  input().touchUp(id, point);
}

void HostRenderer::touchesCancelled(const std::vector<int>& ids,
                                    const std::vector<kv::Vec2>& points) {
  if (!readyFor("nativeTouchesCancel") || !allFinite("nativeTouchesCancel", points)) return;
  // Stops at the shorter list: three ids with two points cancel the first two touches only.
  for (size_t i = 0; i < ids.size() && i < points.size(); ++i)
    input().touchCancel(ids[i], points[i]);
}

bool HostRenderer::keyDown(int keyCode) {
  if (!readyFor("nativeKeyDown")) return false;
  if (keyCode != kKeycodeBack) return false;
  input().backKey();
  return true;
}

// ---------------------------------------------------------------- checks

kv::InputSink& HostRenderer::input() const {
  // Dereferenced without a check: callers must pass readyFor first, and m_launched is set only
  // after m_input exists.
  return *m_input;
}

bool HostRenderer::readyFor(const char* call) const {
  if (m_launched) return true;
  kv::log("%s: before nativeInit, ignored", call);
  return false;
}

// A NaN or infinite coordinate would travel into node positions and never leave them.
bool HostRenderer::finite(const char* call, kv::Vec2 point) {
  if (std::isfinite(point.x) && std::isfinite(point.y)) return true;
  kv::log("%s: coordinates not finite, ignored", call);
  return false;
}

// One bad point drops the whole batch: if the second of three is NaN, no finger moves and one line
// is logged.
bool HostRenderer::allFinite(const char* call, const std::vector<kv::Vec2>& points) {
  for (const kv::Vec2& p : points)
    if (!finite(call, p)) return false;
  return true;
}

}  // namespace kvjni

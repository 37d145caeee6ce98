#include "engine/scene/Director.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/platform/GLView.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Action.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace kv {

Director* Director::getInstance() {
  return Singleton<Director>::get();
}

Director* Director::existingInstance() {
  return Singleton<Director>::existing();
}

void Director::destroyInstance() {
  if (Director* d = existingInstance()) d->teardown();
  Singleton<Director>::destroy();
}

// The order of ending, in one place. Scenes go first, while the director is still reachable
// (their nodes unregister from its services as they go), then GL objects, then the view.
void Director::teardown() {
  m_touch->cancelAll();
  if (m_running && m_running->isRunning()) m_running->onExit();
  m_running.reset();
  setNotificationNode(nullptr);
  m_stack.clear();
  m_queue->clear();
  if (m_renderer) TextureCache::getInstance()->removeAllTextures();
  m_renderer.reset();
  m_queue->setWakeHandler(nullptr);
  m_view.reset();
}

Director::Director()
    : m_clock(std::make_unique<VirtualClock>()),
      m_scheduler(std::make_unique<Scheduler>()),
      m_actions(std::make_unique<ActionManager>()),
      m_touch(std::make_unique<TouchDispatcher>()) {
  m_touch->setVisibleHeight(getVisibleSize().height);
}

Director::~Director() = default;

// ---------------------------------------------------------------- set-up

void Director::setOpenGLView(std::unique_ptr<GLView> view) {
  m_renderer.reset();
  m_view = std::move(view);
  m_queue->setWakeHandler(m_view ? m_view->wakeHandler() : nullptr);
  m_frameWanted = true;
  if (m_view && m_view->makeCurrent()) {
    m_renderer = std::make_unique<Renderer>();
  }
  m_touch->setVisibleHeight(getVisibleSize().height);
}

void Director::setClock(std::unique_ptr<Clock> clock) {
  // A null clock is ignored, since clock() and mainLoop dereference m_clock without a check.
  if (clock) m_clock = std::move(clock);
}

void Director::setDesignResolutionSize(float width, float height) {
  m_design = Size(width, height);
  m_touch->setVisibleHeight(getVisibleSize().height);
}

void Director::setFrameSize(Size pixels) {
  m_frameNoView = pixels;
  m_touch->setVisibleHeight(getVisibleSize().height);
}

Size Director::getFrameSize() const {
  return m_view ? m_view->getFrameSize() : m_frameNoView;
}

// A frame 1280 pixels wide over a design width of 640 gives 2. A frame of no width gives 1, so
// callers can divide by the result.
float Director::getContentScale() const {
  Size frame = getFrameSize();
  return frame.width > 0 ? frame.width / m_design.width : 1.0f;
}

Size Director::getVisibleSize() const {
  // Fixed width: the design width always fills the frame; the height follows its aspect.
  float scale = getContentScale();
  // A 1280 x 1920 frame has scale 2, so the visible size is 640 x 960 whatever the design height
  // says.
  return Size(m_design.width, getFrameSize().height / scale);
}

Vec2 Director::frameToView(Vec2 p) const {
  float scale = getContentScale();
  return {p.x / scale, p.y / scale};
}

// Scales and flips y: at scale 2 and visible height 960, world (100, 60) becomes frame pixel (200,
// 1800).
Vec2 Director::worldToFrame(Vec2 world) const {
  const float scale = getContentScale();
  return {world.x * scale, (getVisibleSize().height - world.y) * scale};
}

// ---------------------------------------------------------------- scenes

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  if (!m_stack.empty()) {
    replaceScene(scene);
    return;
  }
  m_stack.push_back(RefPtr<Scene>(scene));
  // The first scene enters at once, inside this call; later changes wait for mainLoop.
  setNextScene();
}

void Director::pushScene(Scene* scene) {
  if (!scene) return;
  m_stack.push_back(RefPtr<Scene>(scene));
  m_sceneChanged = true;
}

void Director::popScene() {
  if (m_stack.empty()) return;
  // The popped scene may still be running: m_running holds it until the switch. When the last one
  // is popped there is no switch, and it stays entered until the director is destroyed.
  m_stack.pop_back();
  if (m_stack.empty()) {
    end();
    return;
  }
  m_sceneChanged = true;
}

void Director::replaceScene(Scene* scene) {
  if (!scene) return;
  if (m_stack.empty()) {
    runWithScene(scene);
    return;
  }
  // Only the top entry is replaced; scenes below it stay covered. m_running keeps a running scene
  // alive until its onExit has been called.
  m_stack.back() = RefPtr<Scene>(scene);
  m_sceneChanged = true;
}

Scene* Director::getRunningScene() const {
  return m_running.get();
}

void Director::setNextScene() {
  m_sceneChanged = false;
  RefPtr<Scene> next = m_stack.empty() ? RefPtr<Scene>() : m_stack.back();
  if (next == m_running) return;
  // A covered scene stops running: its timers wait and its layers take no touches.
  m_touch->cancelAll();
  if (m_running && m_running->isRunning()) m_running->onExit();
  m_running = next;
  m_releaseUnusedTextures = true;
  if (m_running) m_running->onEnter();
}

void Director::setNotificationNode(Node* node) {
  // Setting the same node again must not make it exit and enter.
  if (node == m_notification.get()) return;
  if (m_notification && m_notification->isRunning()) m_notification->onExit();
  m_notification = RefPtr<Node>(node);
  if (m_notification) m_notification->onEnter();
}

void Director::end() {
  m_ended = true;
}

// ---------------------------------------------------------------- frame loop

void Director::pause() {
  m_paused = true;
}

void Director::resume() {
  if (!m_paused) return;
  m_paused = false;
  m_frameWanted = true;
  m_clock->tick();  // the time spent in the background is not a frame delta
}

void Director::requestFrameIfAlive() {
  if (Director* d = existingInstance()) d->requestFrame();
}

bool Director::advance() {
  if (m_ended || m_paused) return false;
  // Work from another thread usually changes what is shown (a picture arrived, a download moved
  // on); drawing once more is cheaper than asking each task.
  if (m_queue->drain() > 0) m_frameWanted = true;
  if (m_sceneChanged) setNextScene();
  float dt = static_cast<float>(m_clock->tick());
  m_scheduler->update(dt);
  m_actions->update(dt);
  if (m_sceneChanged) setNextScene();
  return m_frameWanted;
}

void Director::mainLoop() {
  if (m_ended || m_paused) return;
  advance();
  if (m_view && m_renderer && (m_frameWanted || !m_view->keepsPictureBetweenFrames())) {
    drawScene();
    // Lazy content brought up to date while drawing (a label's text) is in this frame already.
    m_frameWanted = false;
    m_view->swapBuffers();
    ++m_framesDrawn;
  }
  // A scene popped or replaced is gone by now, and the first frame of the next one was drawn (the
  // renderer lets go of the last texture it batched): the pictures only the old scene showed go.
  if (m_releaseUnusedTextures && m_renderer) {
    m_releaseUnusedTextures = false;
    TextureCache::getInstance()->removeUnusedTextures();
  }
  ++m_frames;
}

double Director::secondsUntilWork() const {
  if (m_ended || m_paused) return kNoWork;
  if (m_frameWanted || m_sceneChanged || m_queue->pending() > 0 || m_actions->hasRunning())
    return 0;
  return m_scheduler->secondsToNextTimer();
}

void Director::drawScene() {
  if (!m_view || !m_renderer) return;
  Size frame = m_view->getFrameSize();
  m_renderer->beginFrame(static_cast<int>(frame.width), static_cast<int>(frame.height),
                         getVisibleSize(), m_clearColor);
  if (m_running) m_running->visit(*m_renderer, AffineTransform::identity());
  if (m_notification) m_notification->visit(*m_renderer, AffineTransform::identity());
  m_renderer->endFrame();
}

void Director::reloadGLObjects() {
  if (!m_view || !m_view->makeCurrent()) return;
  if (m_renderer) m_renderer->reloadGLObjects();
  m_frameWanted = true;
  log("GL objects reloaded");
}

// ---------------------------------------------------------------- input

void Director::handleTouchDown(int id, float x, float y) {
  m_frameWanted = true;
  m_touch->touchDown(id, frameToView({x, y}));
}

void Director::handleTouchesMove(const std::vector<int>& ids, const std::vector<Vec2>& points) {
  m_frameWanted = true;
  std::vector<std::pair<int, Vec2>> moved;
  for (size_t i = 0; i < ids.size() && i < points.size(); ++i)
    moved.push_back({ids[i], frameToView(points[i])});
  m_touch->touchesMove(moved);
}

void Director::handleTouchUp(int id, float x, float y) {
  m_frameWanted = true;
  m_touch->touchUp(id, frameToView({x, y}));
}

void Director::handleTouchCancel(int id, float x, float y) {
  m_frameWanted = true;
  m_touch->touchCancel(id, frameToView({x, y}));
}

void Director::handleBackKey() {
  m_frameWanted = true;
  visitKeyReceivers([](Layer* layer) {
    layer->onBackKey();
    return false;
  });
}

bool Director::handleKeyDown(const KeyEvent& key) {
  m_frameWanted = true;
  return visitKeyReceivers([&key](Layer* layer) { return layer->onKeyDown(key); });
}

// Most recently enabled first; a handler may disable others or itself.
bool Director::visitKeyReceivers(const std::function<bool(Layer*)>& visit) {
  // Handlers may change m_backKeys, so the walk uses a reversed copy. Each entry is looked up
  // again by id before its layer pointer is touched, because a removed layer may already be
  // destroyed.
  std::vector<BackKey> receivers(m_backKeys.rbegin(), m_backKeys.rend());
  for (auto& r : receivers) {
    auto still = std::find_if(m_backKeys.begin(), m_backKeys.end(),
                              [&](const BackKey& b) { return b.id == r.id; });
    if (still == m_backKeys.end() || !r.layer->isRunning()) continue;
    // Holds the layer while its handler runs, even if the handler removes it from the tree.
    RefPtr<Layer> keep(r.layer);
    if (visit(r.layer)) return true;
  }
  return false;
}

int Director::addBackKeyReceiver(Layer* layer) {
  // Ids start at 1 and are not reused, so Layer can use 0 for "not registered".
  int id = m_nextBackKey++;
  m_backKeys.push_back(BackKey{id, layer});
  return id;
}

void Director::removeBackKeyReceiver(int id) {
  std::erase_if(m_backKeys, [id](const BackKey& b) { return b.id == id; });
}

}  // namespace kv

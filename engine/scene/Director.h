// Director: the engine's conductor, one per process. It owns the GL view, the renderer, the
// clock, the scheduler, the actions, the touch dispatcher and the main-thread queue, keeps the
// scene stack, maps the frame to the design resolution and runs the frame loop.
//
// Resolution: design 640 x 1136 with a fixed width. scale = frame width / 640; the visible
// height is frame height / scale. Touches arrive in frame pixels (origin top-left).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/TaskQueue.h"
#include "engine/input/KeyEvent.h"

namespace kv {

class Scene;
class Node;
class GLView;
class Renderer;
class Scheduler;
class ActionManager;
class TouchDispatcher;
class Layer;
template <class T>
class Singleton;

class Director {
 public:
  static Director* getInstance();
  // The live director or null; never creates one (destructors use it).
  static Director* existingInstance();
  // Tears the director down (end of the process, or between tests).
  static void destroyInstance();

  // ---- set-up
  // Takes the view; creates the renderer on its GL context. Null runs without GL (logic tests).
  void setOpenGLView(std::unique_ptr<GLView> view);
  GLView* getOpenGLView() const { return m_view.get(); }
  Renderer* getRenderer() const { return m_renderer.get(); }
  void setClock(std::unique_ptr<Clock> clock);
  Clock& clock() const { return *m_clock; }
  void setAnimationInterval(double seconds) { m_interval = seconds; }
  double getAnimationInterval() const { return m_interval; }
  void setDisplayStats(bool on) { m_displayStats = on; }
  void setDesignResolutionSize(float width, float height);
  // Frame size in pixels (the view's, or the one set here when there is no view).
  void setFrameSize(Size pixels);
  Size getFrameSize() const;
  Size getWinSize() const { return getVisibleSize(); }
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const { return {}; }
  // Design points per frame pixel is 1 / getContentScale().
  float getContentScale() const;
  void setClearColor(Color4F c) { m_clearColor = c; }

  // ---- scenes
  void runWithScene(Scene* scene);
  void pushScene(Scene* scene);
  void popScene();
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const;
  size_t getSceneCount() const { return m_stack.size(); }
  // A node drawn over whichever scene runs and kept across scene changes (the host's toasts):
  // it runs (its timers tick) while it is set, and takes no touches. Null removes it.
  void setNotificationNode(Node* node);
  Node* getNotificationNode() const { return m_notification.get(); }
  // Asks the loop to end after the current frame.
  void end();
  bool isEnded() const { return m_ended; }

  // ---- frame loop
  // Background: no drawing, no timers. Foreground: go on.
  void pause();
  void resume();
  bool isPaused() const { return m_paused; }
  // One step of the loop: advance(), then draw and present when a frame is wanted (or the view
  // cannot keep its picture between presents).
  void mainLoop();
  // The step without drawing: drain the main-thread queue, scene switch, timers and actions.
  // True when a frame is wanted afterwards.
  bool advance();
  // Frames are drawn on demand: a node whose look changes, a task from another thread, a touch,
  // a scene change or the host asks for one; an unchanged screen draws nothing.
  void requestFrame() { m_frameWanted = true; }
  // requestFrame() on the live director, if there is one (nodes call it as they change).
  static void requestFrameIfAlive();
  bool isFrameWanted() const { return m_frameWanted; }
  // Seconds until the loop has work again: 0 while a frame is wanted, an action runs, a task
  // waits or a timer fires every frame; the time to the next timer otherwise; kNoWork when only
  // something from outside (input, another thread, the host) can bring any.
  static constexpr double kNoWork = -1;
  double secondsUntilWork() const;
  // Draws the running scene into the view's framebuffer without presenting (screenshots).
  void drawScene();
  // Rebuilds GL objects after the GL context was lost and made again.
  void reloadGLObjects();

  // ---- services
  Scheduler& getScheduler() const { return *m_scheduler; }
  ActionManager& getActionManager() const { return *m_actions; }
  TouchDispatcher& getTouchDispatcher() const { return *m_touch; }
  TaskQueue& getTaskQueue() { return *m_queue; }
  // The same queue for a worker thread to hold: posting into it stays safe after the director is
  // gone (nothing drains it then). Handed out on the main thread, so that no other thread ever
  // needs the director itself.
  std::shared_ptr<TaskQueue> shareTaskQueue() const { return m_queue; }
  // Thread-safe: runs `task` on the main thread at the start of the next frame.
  void post(TaskQueue::Task task) { m_queue->post(std::move(task)); }
  // Loop steps (mainLoop calls) and the frames of them that were drawn.
  unsigned long getFrameCount() const { return m_frames; }
  unsigned long getDrawnFrameCount() const { return m_framesDrawn; }

  // ---- input from the view, in frame pixels, origin top-left
  void handleTouchDown(int id, float x, float y);
  void handleTouchesMove(const std::vector<int>& ids, const std::vector<Vec2>& framePoints);
  void handleTouchUp(int id, float x, float y);
  void handleTouchCancel(int id, float x, float y);
  void handleBackKey();
  // A letter key: to the running back-key layers, most recently enabled first, until one
  // takes it. True when one did.
  bool handleKeyDown(const KeyEvent& key);
  Vec2 frameToView(Vec2 framePixels) const;  // frame pixels -> design points, origin top-left
  // World points (origin bottom-left) -> the frame pixel (origin top-left) a finger touches to
  // land on them: what tests, scripts and screenshots use to aim at a node.
  Vec2 worldToFrame(Vec2 worldPoint) const;

  // Back-key receivers (layers with the keypad enabled).
  int addBackKeyReceiver(Layer* layer);
  void removeBackKeyReceiver(int id);

 private:
  friend class Singleton<Director>;
  Director();
  ~Director();
  void teardown();
  void setNextScene();
  // Calls `visit` on the running back-key layers until it returns true.
  bool visitKeyReceivers(const std::function<bool(Layer*)>& visit);

  std::unique_ptr<GLView> m_view;
  std::unique_ptr<Renderer> m_renderer;
  std::unique_ptr<Clock> m_clock;
  std::unique_ptr<Scheduler> m_scheduler;
  std::unique_ptr<ActionManager> m_actions;
  std::unique_ptr<TouchDispatcher> m_touch;
  std::shared_ptr<TaskQueue> m_queue = std::make_shared<TaskQueue>();
  std::vector<RefPtr<Scene>> m_stack;
  RefPtr<Scene> m_running;
  RefPtr<Node> m_notification;
  bool m_sceneChanged = false;
  double m_interval = 1.0 / 60.0;
  bool m_displayStats = false;
  Size m_design{640, 1136};
  Size m_frameNoView{640, 1136};
  Color4F m_clearColor{0, 0, 0, 1};
  bool m_paused = false;
  bool m_ended = false;
  unsigned long m_frames = 0;
  unsigned long m_framesDrawn = 0;
  bool m_frameWanted = true;
  bool m_releaseUnusedTextures = false;
  struct BackKey {
    int id;
    Layer* layer;
  };
  std::vector<BackKey> m_backKeys;
  int m_nextBackKey = 1;
};

}  // namespace kv

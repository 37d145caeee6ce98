// The SDL2 window backend on a real display (Xvfb under CTest): the frame drawn off-screen and
// scaled into the window, the host's toast in it, and mouse and keys turned into fingers, the
// back key and a close request, reported to the input sink the desktop app object gives it. Skipped
// when there is no display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/input/Touch.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "hosts/desktop/DesktopApp.h"
#include "hosts/desktop/HostToast.h"
#include "hosts/desktop/SdlGLView.h"

namespace kv {
namespace {

// A design-wide frame (one point per frame pixel) shown at half size.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 1136;
constexpr float kZoom = 0.5f;

struct Rgba {
  int r, g, b, a;
};

Rgba pixel(const std::vector<uint8_t>& rows, int width, int x, int y) {
  const uint8_t* p = rows.data() + (size_t(y) * width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Records every touch event that reaches the scene, as "phase id:x,y ..." in frame pixels.
class TouchRecorder : public Layer {
 public:
  explicit TouchRecorder(std::vector<std::string>& log) : m_log(log) {
    setTouchMode(TouchMode::AllAtOnce);
    setTouchEnabled(true);
    setKeypadEnabled(true);
  }
  void onTouchesBegan(const std::vector<Touch*>& ts) override { record("began", ts); }
  void onTouchesMoved(const std::vector<Touch*>& ts) override { record("moved", ts); }
  void onTouchesEnded(const std::vector<Touch*>& ts) override { record("ended", ts); }
  void onTouchesCancelled(const std::vector<Touch*>& ts) override { record("cancelled", ts); }
  void onBackKey() override { m_log.push_back("back"); }
  bool onKeyDown(const KeyEvent& key) override {
    m_log.push_back(std::string("key ") + (key.ctrl ? "ctrl+" : "") + (key.shift ? "shift+" : "") +
                    key.key);
    return true;
  }

 private:
  void record(const char* phase, const std::vector<Touch*>& ts) {
    std::string line = phase;
    for (Touch* t : ts) {
      const Vec2 v = t->getLocationInView();
      line += " " + std::to_string(t->getId()) + ":" + std::to_string(int(v.x)) + "," +
              std::to_string(int(v.y));
    }
    m_log.push_back(line);
  }
  std::vector<std::string>& m_log;
};

class WindowBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: the window test runs under Xvfb";
    kvdesk::DesktopApp::Setup setup;
    setup.options.frameWidth = kFrameWidth;
    setup.options.frameHeight = kFrameHeight;
    setup.options.zoom = kZoom;
    setup.simulatedHost = false;
    setup.clock = std::make_unique<VirtualClock>();
    app = std::make_unique<kvdesk::DesktopApp>(std::move(setup));
    std::string error;
    ASSERT_TRUE(app->boot(error)) << "a display is set but no GLES 2 window could be made";
    director = app->director();
    view = static_cast<SdlGLView*>(app->view());
    director->setClearColor(Color4F(0, 0, 0, 1));
    scene = Scene::create();
    app->runScene(scene);
    director->mainLoop();
    settleEvents();
  }
  void TearDown() override {
    scene.reset();
    app.reset();
  }
  // Lets the window's own start-up events (map, focus, enter) pass before the test's own.
  void settleEvents() {
    for (int i = 0; i < 5; ++i) {
      SDL_Delay(10);
      view->pollEvents();
    }
  }
  void push(const SDL_Event& event) {
    SDL_Event copy = event;
    SDL_PushEvent(&copy);
  }
  void mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  void mouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
  }
  void key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    push(e);
  }
  std::vector<std::string> deliver() {
    events.clear();
    view->pollEvents();
    return events;
  }
  RefPtr<TouchRecorder> addRecorder() {
    RefPtr<TouchRecorder> recorder(new TouchRecorder(events));
    scene->addChild(recorder);
    return recorder;
  }

  std::unique_ptr<kvdesk::DesktopApp> app;
  Director* director = nullptr;
  SdlGLView* view = nullptr;
  RefPtr<Scene> scene;
  std::vector<std::string> events;
};

TEST_F(WindowBackendTest, DrawsTheSceneIntoTheFrameAndScalesItIntoTheWindow) {
  EXPECT_EQ(view->getFrameSize(), Size(kFrameWidth, kFrameHeight));
  EXPECT_EQ(view->getWindowSize(), Size(kFrameWidth * kZoom, kFrameHeight * kZoom));
  const std::vector<uint8_t> white(100 * 100 * 4, 255);
  RefPtr<Sprite> sprite =
      Sprite::createWithTexture(Texture2D::createWithRGBA(white.data(), 100, 100));
  sprite->setColor(Color3B{255, 0, 0});
  sprite->setPosition(160, 900);
  scene->addChild(sprite);
  RefPtr<Label> label = Label::create("Window 창 窓", "null", 48);
  label->setColor(Color3B{0, 255, 0});
  label->setPosition(320, 300);
  scene->addChild(label);

  director->drawScene();
  const Image frame = director->getRenderer()->readPixels();
  ASSERT_EQ(frame.getWidth(), kFrameWidth);
  const std::vector<uint8_t> frameRows(frame.getData(),
                                       frame.getData() + size_t(kFrameWidth) * kFrameHeight * 4);
  // Frame rows are top-first: design y 900 is row 1136 - 900.
  const Rgba red = pixel(frameRows, kFrameWidth, 160, kFrameHeight - 900);
  EXPECT_GT(red.r, 250);
  EXPECT_LT(red.g + red.b, 5);
  int greenInk = 0;
  const Rect box = label->getBoundingBox();
  for (int y = int(box.minY()); y < int(box.maxY()); ++y)
    for (int x = int(box.minX()); x < int(box.maxX()); ++x) {
      const Rgba p = pixel(frameRows, kFrameWidth, x, kFrameHeight - 1 - y);
      greenInk += p.g > 128 && p.r < 64 && p.b < 64;
    }
  EXPECT_GT(greenInk, 500);

  // The window shows the same picture at half size.
  const int ww = int(kFrameWidth * kZoom);
  const std::vector<uint8_t> window = view->composeAndReadWindow();
  ASSERT_EQ(window.size(), size_t(ww) * int(kFrameHeight * kZoom) * 4);
  const Rgba shown = pixel(window, ww, 80, int((kFrameHeight - 900) * kZoom));
  EXPECT_GT(shown.r, 240);
  EXPECT_LT(shown.g + shown.b, 10);
  const Rgba outside = pixel(window, ww, 10, 10);
  EXPECT_LT(outside.r + outside.g + outside.b, 5);
  // Presenting leaves the frame bound for the next frame.
  view->swapBuffers();
  director->drawScene();
  const Image again = director->getRenderer()->readPixels();
  EXPECT_EQ(std::vector<uint8_t>(again.getData(), again.getData() + frameRows.size()), frameRows);
}

// The host's toast is part of the frame, so the window shows it as a screenshot does.
TEST_F(WindowBackendTest, ToastShowsInTheWindowForItsTime) {
  const int ww = int(kFrameWidth * kZoom), wh = int(kFrameHeight * kZoom);
  auto litPixels = [&] {
    director->drawScene();
    const std::vector<uint8_t> window = view->composeAndReadWindow();
    int lit = 0;
    for (int y = 0; y < wh; ++y)
      for (int x = 0; x < ww; ++x) {
        const Rgba p = pixel(window, ww, x, y);
        lit += p.r + p.g + p.b > 60;
      }
    return lit;
  };
  EXPECT_EQ(litPixels(), 0);
  ASSERT_TRUE(kvdesk::HostToast::show("저장되었습니다 Saved", 2.0f));
  EXPECT_GT(litPixels(), 1000);
  for (int i = 0; i < 2 * 60 + 5; ++i)
    director->mainLoop();
  EXPECT_EQ(kvdesk::HostToast::shown(), "");
  EXPECT_EQ(litPixels(), 0);
}

TEST_F(WindowBackendTest, MouseIsFingerZeroInFramePixels) {
  addRecorder();
  mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200);
  mouseMove(110, 220);
  mouseButton(SDL_MOUSEBUTTONUP, 110, 220);
  // Window (x, y) at zoom 0.5 is the frame pixel (2x + 1, 2y + 1): the centre of its cell.
  EXPECT_EQ(deliver(),
            (std::vector<std::string>{"began 0:201,401", "moved 0:221,441", "ended 0:221,441"}));
  mouseMove(50, 50);  // hovering touches nothing
  EXPECT_TRUE(deliver().empty());
}

TEST_F(WindowBackendTest, CtrlAddsAMirroredSecondFinger) {
  addRecorder();
  mouseMove(100, 100);  // pivot: frame (201, 201)
  key(SDL_KEYDOWN, SDLK_LCTRL);
  mouseButton(SDL_MOUSEBUTTONDOWN, 150, 100);  // frame (301, 201), mirror (101, 201)
  mouseMove(100, 150);                         // frame (201, 301), mirror (201, 101)
  key(SDL_KEYUP, SDLK_LCTRL);                  // finger 1 lifts, finger 0 stays
  mouseMove(110, 150);
  mouseButton(SDL_MOUSEBUTTONUP, 110, 150);
  EXPECT_EQ(deliver(), (std::vector<std::string>{"began 0:301,201", "began 1:101,201",
                                                 "moved 0:201,301 1:201,101", "ended 1:201,101",
                                                 "moved 0:221,301", "ended 0:221,301"}));
}

TEST_F(WindowBackendTest, RightDragPinchesAboutWhereItStarted) {
  addRecorder();
  mouseButton(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_RIGHT);  // pivot frame (201, 201)
  mouseMove(102, 100);  // too near the pivot for a pinch: nothing yet
  mouseMove(150, 100);
  mouseMove(160, 100);
  mouseButton(SDL_MOUSEBUTTONUP, 160, 100, SDL_BUTTON_RIGHT);
  EXPECT_EQ(deliver(), (std::vector<std::string>{"began 0:301,201", "began 1:101,201",
                                                 "moved 0:321,201 1:81,201", "ended 1:81,201",
                                                 "ended 0:321,201"}));
}

TEST_F(WindowBackendTest, ZeroZoomFitsTheDisplay) {
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  auto tall = SdlGLView::create(1080, 1920, 0, "fit");
  ASSERT_TRUE(tall);
  EXPECT_GT(tall->getZoom(), 0);
  EXPECT_LE(tall->getWindowSize().height, usable.h);
  EXPECT_LE(tall->getWindowSize().width, usable.w);
  EXPECT_EQ(tall->getFrameSize(), Size(1080, 1920));
  tall.reset();
  ASSERT_TRUE(view->makeCurrent());
}

TEST_F(WindowBackendTest, BackKeysAndClosing) {
  addRecorder();
  key(SDL_KEYDOWN, SDLK_ESCAPE);
  key(SDL_KEYDOWN, SDLK_BACKSPACE);
  key(SDL_KEYDOWN, SDLK_a);
  EXPECT_EQ(deliver(), (std::vector<std::string>{"back", "back", "key a"}));
  EXPECT_FALSE(view->shouldClose());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  deliver();
  EXPECT_TRUE(view->shouldClose());
}

// The view reports to the sink it was given and to nothing else.
TEST_F(WindowBackendTest, WithoutAnInputSinkNothingArrives) {
  addRecorder();
  kv::InputSink* sink = view->getInputSink();
  ASSERT_NE(sink, nullptr);
  view->setInputSink(nullptr);
  mouseButton(SDL_MOUSEBUTTONDOWN, 100, 200);
  mouseButton(SDL_MOUSEBUTTONUP, 100, 200);
  key(SDL_KEYDOWN, SDLK_ESCAPE);
  key(SDL_KEYDOWN, SDLK_z, KMOD_LCTRL);
  EXPECT_TRUE(deliver().empty());
  view->setInputSink(sink);
  key(SDL_KEYDOWN, SDLK_ESCAPE);
  EXPECT_EQ(deliver(), (std::vector<std::string>{"back"}));
}

// Letter keys reach the layers with the modifiers held (the editor's undo and redo keys).
TEST_F(WindowBackendTest, LetterKeysCarryTheirModifiers) {
  addRecorder();
  key(SDL_KEYDOWN, SDLK_z, KMOD_LCTRL);
  key(SDL_KEYDOWN, SDLK_z, KMOD_RCTRL | KMOD_LSHIFT);
  key(SDL_KEYDOWN, SDLK_y, KMOD_LCTRL);
  key(SDL_KEYDOWN, SDLK_1, KMOD_LCTRL);  // not a letter
  EXPECT_EQ(deliver(), (std::vector<std::string>{"key ctrl+z", "key ctrl+shift+z", "key ctrl+y"}));
}

}  // namespace
}  // namespace kv

// The renderer entry points called from a real JVM, on the thread where a headless GL context is
// current (as a phone's GL thread has the surface's context): launch, frames, a lost and remade
// context, background and foreground (the pause writes the editor's canvas draft), touches in
// frame pixels, the back key, calls before the launch and bad arguments. The app is launched once
// per process, so the cases share it; the first case sees the process before the launch and the
// last one ends the app.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <jni.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/canvas/CanvasDraft.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/CanvasDraftKeeper.h"
#include "core/screens/editor/EditScene.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Settings.h"
#include "engine/render/FontResolver.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "hosts/headless/HeadlessGLView.h"
#include "tests/support/TestJvm.h"

namespace {

constexpr int kFrameWidth = 480;   // content scale 0.75
constexpr int kFrameHeight = 960;  // visible height 1280 design points
constexpr float kVisibleHeight = 1280;
constexpr int kKeycodeBack = 4;
constexpr const char* kDriver = "com/kelvoria/host/SurfaceDriver";
constexpr const char* kHostHelper = "com/kelvoria/host/HostHelper";

// ---------------------------------------------------------------- process-wide fixtures

JavaVM* javaVM() {
  return kvtest::testJavaVM(KELVORIA_SURFACE_DRIVER_JAR, KELVORIA_JNI_LIBRARY_DIR);
}

// The host's GL context, current on the test thread from start to end.
std::unique_ptr<kv::HeadlessGLView>& hostContext() {
  static std::unique_ptr<kv::HeadlessGLView> view;
  return view;
}

std::filesystem::path& storageRoot() {
  static std::filesystem::path root;
  return root;
}

class SurfaceEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/kelvoria-jni-surface-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    storageRoot() = pattern;
    hostContext() = kv::HeadlessGLView::create(kFrameWidth, kFrameHeight);
  }
  void TearDown() override {
    // GL objects go while their context is still current.
    kv::Director::destroyInstance();
    hostContext().reset();
    std::error_code ignored;
    std::filesystem::remove_all(storageRoot(), ignored);
  }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SurfaceEnvironment);

// ---------------------------------------------------------------- Java calls

JNIEnv* jniEnv() {
  JNIEnv* env = nullptr;
  javaVM()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_8);
  return env;
}

// A static method of a test class; a failed look-up or a Java exception fails the test.
class JavaCall {
 public:
  JavaCall(const char* className, const char* name, const char* signature) : m_env(jniEnv()) {
    m_class = m_env->FindClass(className);
    if (m_class) m_method = m_env->GetStaticMethodID(m_class, name, signature);
    checkException(name);
    if (!m_method) ADD_FAILURE() << "no method " << className << "." << name << signature;
    m_name = name;
  }
  ~JavaCall() {
    if (m_class) m_env->DeleteLocalRef(m_class);
  }
  template <typename... Args>
  void callVoid(Args... args) {
    if (!m_method) return;
    m_env->CallStaticVoidMethod(m_class, m_method, args...);
    checkException(m_name);
  }
  template <typename... Args>
  int callInt(Args... args) {
    if (!m_method) return -1;
    jint result = m_env->CallStaticIntMethod(m_class, m_method, args...);
    checkException(m_name);
    return result;
  }
  template <typename... Args>
  bool callBool(Args... args) {
    if (!m_method) return false;
    jboolean result = m_env->CallStaticBooleanMethod(m_class, m_method, args...);
    checkException(m_name);
    return result == JNI_TRUE;
  }

 private:
  void checkException(const char* what) {
    if (!m_env->ExceptionCheck()) return;
    m_env->ExceptionDescribe();
    m_env->ExceptionClear();
    ADD_FAILURE() << "Java exception in " << what;
  }
  JNIEnv* m_env;
  jclass m_class = nullptr;
  jmethodID m_method = nullptr;
  const char* m_name = "";
};

// A static method of a test class taking two texts.
void callWithTwoTexts(const char* className, const char* name, const std::string& first,
                      const std::string& second) {
  JNIEnv* env = jniEnv();
  jstring a = env->NewStringUTF(first.c_str());
  jstring b = env->NewStringUTF(second.c_str());
  JavaCall(className, name, "(Ljava/lang/String;Ljava/lang/String;)V").callVoid(a, b);
  env->DeleteLocalRef(a);
  env->DeleteLocalRef(b);
}

void setHostAnswer(const std::string& method, const std::string& value) {
  callWithTwoTexts(kHostHelper, "setAnswer", method, value);
}

// The host's files folder, below the test's storage root (the host creates no folder for it).
std::string writableFolder() {
  return (storageRoot() / "files").string();
}

void setFolders(const std::string& assets, const std::string& writable) {
  callWithTwoTexts(kDriver, "setFolders", assets, writable);
}

// The font files a phone's host would hand over (its CJK face), and one that is not there.
const std::vector<std::string> kPhoneFonts = {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
                                              "/nonexistent/fonts/Missing.ttf"};

void setFontFiles(const std::vector<std::string>& paths) {
  JNIEnv* env = jniEnv();
  jclass stringClass = env->FindClass("java/lang/String");
  jobjectArray array = env->NewObjectArray(jsize(paths.size()), stringClass, nullptr);
  for (size_t i = 0; i < paths.size(); ++i) {
    jstring path = env->NewStringUTF(paths[i].c_str());
    env->SetObjectArrayElement(array, jsize(i), path);
    env->DeleteLocalRef(path);
  }
  JavaCall(kDriver, "setFontFiles", "([Ljava/lang/String;)V").callVoid(array);
  env->DeleteLocalRef(array);
  env->DeleteLocalRef(stringClass);
}

void nativeInit(int width, int height) {
  JavaCall(kDriver, "init", "(II)V").callVoid(jint(width), jint(height));
}
int nativeRender(int frames) {
  return JavaCall(kDriver, "render", "(I)I").callInt(jint(frames));
}
void nativeOnPause() {
  JavaCall(kDriver, "pause", "()V").callVoid();
}
void nativeOnResume() {
  JavaCall(kDriver, "resume", "()V").callVoid();
}
bool nativeKeyDown(int keyCode) {
  return JavaCall(kDriver, "keyDown", "(I)Z").callBool(jint(keyCode));
}

struct Finger {
  int id;
  float x, y;  // frame pixels, origin top-left
};

void touchOne(const char* method, Finger f) {
  JavaCall(kDriver, method, "(IFF)V").callVoid(jint(f.id), jfloat(f.x), jfloat(f.y));
}

void touchMany(const char* method, const std::vector<Finger>& fingers) {
  JNIEnv* env = jniEnv();
  const auto n = static_cast<jsize>(fingers.size());
  std::vector<jint> ids;
  std::vector<jfloat> xs, ys;
  for (const Finger& f : fingers) {
    ids.push_back(f.id);
    xs.push_back(f.x);
    ys.push_back(f.y);
  }
  jintArray jIds = env->NewIntArray(n);
  jfloatArray jXs = env->NewFloatArray(n);
  jfloatArray jYs = env->NewFloatArray(n);
  env->SetIntArrayRegion(jIds, 0, n, ids.data());
  env->SetFloatArrayRegion(jXs, 0, n, xs.data());
  env->SetFloatArrayRegion(jYs, 0, n, ys.data());
  JavaCall(kDriver, method, "([I[F[F)V").callVoid(jIds, jXs, jYs);
  env->DeleteLocalRef(jIds);
  env->DeleteLocalRef(jXs);
  env->DeleteLocalRef(jYs);
}

// ---------------------------------------------------------------- test nodes

// What a handler saw of a touch, in design points with the origin bottom-left.
std::string designPoint(const char* phase, int id, float x, float y) {
  char line[96];
  snprintf(line, sizeof line, "%s %d %.2f,%.2f", phase, id, x, y);
  return line;
}

// A node of the running scene whose one-by-one handler comes before every screen's receivers,
// claims every touch and records what reaches it, in design points with the origin bottom-left.
class TouchTarget {
 public:
  static constexpr int kFirst = -1000;

  TouchTarget() : m_node(kv::Node::create()) {
    kv::Director* director = kv::Director::getInstance();
    director->getRunningScene()->addChild(m_node);
    kv::OneByOneHandlers handlers;
    handlers.began = [this](kv::Touch* t) {
      add("began", t);
      return true;
    };
    handlers.moved = [this](kv::Touch* t) { add("moved", t); };
    handlers.ended = [this](kv::Touch* t) { add("ended", t); };
    handlers.cancelled = [this](kv::Touch* t) { add("cancelled", t); };
    m_registration =
        director->getTouchDispatcher().addOneByOne(m_node.get(), kFirst, true, handlers);
  }
  ~TouchTarget() {
    kv::Director::getInstance()->getTouchDispatcher().remove(m_registration);
    m_node->removeFromParent();
  }
  TouchTarget(const TouchTarget&) = delete;
  TouchTarget& operator=(const TouchTarget&) = delete;

  std::vector<std::string> events;

 private:
  void add(const char* phase, kv::Touch* t) {
    events.push_back(designPoint(phase, t->getId(), t->getLocation().x, t->getLocation().y));
  }
  kv::RefPtr<kv::Node> m_node;
  int m_registration = 0;
};

class BackKeyLayer : public kv::Layer {
 public:
  int backKeys = 0;
  void onBackKey() override { ++backKeys; }
};

kv::Color4B pixelAt(const kv::Image& image, int x, int y) {
  const uint8_t* p = image.getData() + (size_t(y) * size_t(image.getWidth()) + size_t(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// ---------------------------------------------------------------- fixture

class SurfaceEntryPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(javaVM(), nullptr) << "JNI_CreateJavaVM failed";
    ASSERT_TRUE(hostContext()) << "no headless GL context";
    ASSERT_TRUE(hostContext()->makeCurrent());
    answerHostValues();
    director = kv::Director::getInstance();
  }

  // The host's values: a storage root in the test's folder and a server that refuses at once,
  // so that the intro screen installs nothing outside it and never waits on the network.
  static void answerHostValues() {
    static bool answered = false;
    if (answered) return;
    answered = true;
    setHostAnswer("getGlobalVal",
                  R"({"lang":"EN","account":"tester","url":"http://127.0.0.1:9/action"})");
    setHostAnswer("getRootPath", storageRoot().string() + "/");
  }

  // The first surface creation, once per process: later cases run on the launched app.
  void ensureLaunched() {
    if (!director->getRunningScene()) {
      setFolders(KELVORIA_TEST_ASSETS_DIR, writableFolder());
      setFontFiles(kPhoneFonts);
      nativeInit(kFrameWidth, kFrameHeight);
      // Frames of exactly 1/60 s, so that the run does not depend on the machine's speed.
      director->setClock(std::make_unique<kv::VirtualClock>());
    }
    ASSERT_NE(director->getRunningScene(), nullptr) << "nativeInit did not launch the app";
    ASSERT_FALSE(director->isEnded());
  }

  kv::Director* director = nullptr;
};

// ---------------------------------------------------------------- cases

TEST_F(SurfaceEntryPoints, CallsBeforeTheLaunchAreIgnoredAndTheFirstSurfaceLaunches) {
  if (director->getRunningScene()) GTEST_SKIP() << "the app was launched by an earlier case";
  {
    kv::LogCapture log;
    EXPECT_EQ(nativeRender(3), 0);
    nativeOnPause();
    nativeOnResume();
    touchOne("begin", {1, 10, 10});
    touchMany("move", {{1, 20, 20}});
    touchOne("end", {1, 20, 20});
    touchMany("cancel", {{1, 20, 20}});
    EXPECT_FALSE(nativeKeyDown(kKeycodeBack));
    for (const char* call :
         {"nativeRender", "nativeOnPause", "nativeOnResume", "nativeTouchesBegin",
          "nativeTouchesMove", "nativeTouchesEnd", "nativeTouchesCancel", "nativeKeyDown"})
      EXPECT_TRUE(log.contains(std::string(call) + ": before nativeInit, ignored")) << call;
    EXPECT_EQ(director->getFrameCount(), 0u);
    EXPECT_FALSE(director->isPaused());
  }
  {
    // A host that calls without its context current gets nothing made against no context.
    EGLDisplay display = eglGetCurrentDisplay();
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    kv::LogCapture log;
    nativeInit(kFrameWidth, kFrameHeight);
    EXPECT_TRUE(log.contains("nativeInit: no current GL context, ignored"));
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getOpenGLView(), nullptr);
    ASSERT_TRUE(hostContext()->makeCurrent());
  }
  // The host's folders go over before its first surface; nothing is built in.
  kv::FileUtils* files = kv::FileUtils::getInstance();
  if (!getenv("KELVORIA_ASSETS")) {
    EXPECT_EQ(files->getAssetRoot(), "");
  }
  {
    kv::LogCapture log;
    setFolders("", "");
    EXPECT_TRUE(log.contains("nativeSetAssetRoot: empty path, ignored"));
    EXPECT_TRUE(log.contains("nativeSetWritablePath: empty path, ignored"));
  }
  setFolders(KELVORIA_TEST_ASSETS_DIR, writableFolder());
  EXPECT_EQ(files->getAssetRoot(), std::string(KELVORIA_TEST_ASSETS_DIR) + "/");
  EXPECT_EQ(files->getWritablePath(), writableFolder() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(writableFolder()));

  kv::LogCapture log;
  setFontFiles(kPhoneFonts);
  EXPECT_TRUE(log.contains("nativeSetFontFiles: 2 files"));
  nativeInit(kFrameWidth, kFrameHeight);
  director->setClock(std::make_unique<kv::VirtualClock>());
  EXPECT_TRUE(log.contains("nativeInit: launched on a 480x960 surface"));
  ASSERT_NE(director->getRunningScene(), nullptr);
  ASSERT_NE(director->getOpenGLView(), nullptr);
  EXPECT_EQ(director->getOpenGLView()->getFrameSize(), kv::Size(kFrameWidth, kFrameHeight));
  EXPECT_EQ(director->getVisibleSize(), kv::Size(640, kVisibleHeight));
  EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);
  EXPECT_NE(director->getRenderer(), nullptr);
  // Text is drawn with the handed-over fonts (the library has no fontconfig to ask); a file
  // that cannot be read is left out with a log line.
  const auto font = kv::FontResolver::defaultFont();
  ASSERT_TRUE(font);
  EXPECT_EQ(font->path, kPhoneFonts[0]);
  EXPECT_TRUE(log.contains("font: cannot read " + kPhoneFonts[1] + ", left out"));
}

// A setting the app writes lands below the folder the host handed over, and a new process (the
// store made anew) reads it back from there. Folders handed over once the app runs are refused.
TEST_F(SurfaceEntryPoints, SettingsPersistBelowTheHandedOverFolder) {
  ensureLaunched();
  if (HasFatalFailure()) return;
  const std::string settingsFile = writableFolder() + "/settings.kv";
  kv::Settings* settings = kv::Settings::getInstance();
  settings->setBoolForKey("floating", true);
  ASSERT_TRUE(settings->flush());
  EXPECT_EQ(settings->getFilePath(), settingsFile);
  EXPECT_TRUE(std::filesystem::is_regular_file(settingsFile));

  kv::Settings::destroyInstance();
  EXPECT_TRUE(kv::Settings::getInstance()->getBoolForKey("floating", false));

  kv::LogCapture log;
  setFolders("/elsewhere/assets", (storageRoot() / "other").string());
  EXPECT_TRUE(log.contains("nativeSetAssetRoot: after nativeInit, ignored"));
  EXPECT_TRUE(log.contains("nativeSetWritablePath: after nativeInit, ignored"));
  EXPECT_EQ(kv::FileUtils::getInstance()->getWritablePath(), writableFolder() + "/");
  EXPECT_TRUE(kv::Settings::getInstance()->getBoolForKey("floating", false));
  kv::Settings::getInstance()->setBoolForKey("floating", false);
  EXPECT_TRUE(kv::Settings::getInstance()->flush());
}

TEST_F(SurfaceEntryPoints, FramesRunTheIntroScene) {
  ensureLaunched();
  kv::Scene* intro = director->getRunningScene();
  const unsigned long before = director->getFrameCount();
  EXPECT_EQ(nativeRender(10), 10);
  EXPECT_EQ(director->getFrameCount(), before + 10);
  EXPECT_EQ(director->getRunningScene(), intro);
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The host renders on demand: each frame it asks for is drawn whole (its buffer is undefined
// after a present), advancing draws nothing, and work posted by another thread asks the host for
// a frame through KelvoriaRenderer.requestFrame().
TEST_F(SurfaceEntryPoints, TheHostRendersOnDemand) {
  ensureLaunched();
  JavaCall(kDriver, "countFrameRequests", "()V").callVoid();
  const unsigned long drawn = director->getDrawnFrameCount();
  EXPECT_EQ(nativeRender(3), 3);
  EXPECT_EQ(director->getDrawnFrameCount(), drawn + 3);
  JavaCall(kDriver, "advance", "()Z").callBool();
  EXPECT_EQ(director->getDrawnFrameCount(), drawn + 3) << "advancing never draws";

  std::thread worker([queue = director->shareTaskQueue()] { queue->post([] {}); });
  worker.join();
  EXPECT_EQ(JavaCall(kDriver, "frameRequests", "()I").callInt(), 1);
  EXPECT_EQ(JavaCall(kDriver, "millisUntilWork", "()I").callInt(), 0) << "a task waits";
  EXPECT_TRUE(JavaCall(kDriver, "advance", "()Z").callBool()) << "the task wants a frame";
  EXPECT_EQ(nativeRender(1), 1);
}

TEST_F(SurfaceEntryPoints, ASecondSurfaceReloadsGLObjectsWithoutRelaunching) {
  ensureLaunched();
  kv::Scene* intro = director->getRunningScene();
  const uint8_t green[4] = {0, 255, 0, 255};
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 32 * 32; ++i)
    pixels.insert(pixels.end(), green, green + 4);
  kv::RefPtr<kv::Sprite> marker =
      kv::Sprite::createWithTexture(kv::Texture2D::createWithRGBA(pixels.data(), 32, 32));
  marker->setPosition(100, 100);
  intro->addChild(marker, 10000);
  // Design (100, 100) is frame pixel (75, 960 - 75) counted from the top.
  const kv::Color4B expected{0, 255, 0, 255};
  auto markerPixel = [&] {
    director->drawScene();
    return pixelAt(director->getRenderer()->readPixels(), 75, kFrameHeight - 75);
  };
  nativeRender(1);
  EXPECT_EQ(markerPixel(), expected);

  ASSERT_TRUE(hostContext()->recreateContext());
  kv::LogCapture log;
  nativeInit(kFrameWidth, kFrameHeight);
  EXPECT_TRUE(log.contains("GL objects reloaded"));
  EXPECT_FALSE(log.contains("launched"));
  EXPECT_EQ(director->getRunningScene(), intro);
  const unsigned long before = director->getFrameCount();
  EXPECT_EQ(nativeRender(2), 2);  // the first also delivers the posted foreground notification
  EXPECT_EQ(director->getFrameCount(), before + 2);
  EXPECT_EQ(markerPixel(), expected);  // the texture was rebuilt on the new context

  // The new surface may have another size: the frame and the touch mapping follow it.
  nativeInit(720, 1280);
  EXPECT_EQ(director->getOpenGLView()->getFrameSize(), kv::Size(720, 1280));
  EXPECT_FLOAT_EQ(director->getVisibleSize().height, 1280 / (720 / 640.0f));
  nativeInit(kFrameWidth, kFrameHeight);
  EXPECT_EQ(director->getVisibleSize(), kv::Size(640, kVisibleHeight));
  EXPECT_EQ(director->getRunningScene(), intro);
  marker->removeFromParent();
}

TEST_F(SurfaceEntryPoints, TheBackgroundStopsFramesAndTheForegroundRestartsThem) {
  ensureLaunched();
  nativeOnPause();
  EXPECT_TRUE(director->isPaused());
  const unsigned long paused = director->getFrameCount();
  EXPECT_EQ(nativeRender(5), 5);  // paused is not ended: the host keeps its activity
  EXPECT_EQ(director->getFrameCount(), paused);
  nativeOnPause();  // twice, as a host may
  nativeOnResume();
  EXPECT_FALSE(director->isPaused());
  EXPECT_EQ(nativeRender(5), 5);
  EXPECT_EQ(director->getFrameCount(), paused + 5);

  // The phone's order after a long background: paused, context lost, resumed, surface made.
  nativeOnPause();
  ASSERT_TRUE(hostContext()->recreateContext());
  nativeOnResume();
  nativeInit(kFrameWidth, kFrameHeight);
  EXPECT_EQ(nativeRender(3), 3);
  EXPECT_FALSE(director->isPaused());
  EXPECT_EQ(director->getFrameCount(), paused + 8);
}

// Touches from Java in frame pixels (origin top-left) reach a handler of the running scene as
// design points (origin bottom-left): scale 0.75, visible height 1280.
TEST_F(SurfaceEntryPoints, TouchesReachTheRunningSceneInDesignPoints) {
  ensureLaunched();
  TouchTarget touches;

  touchOne("begin", {3, 120, 240});
  touchMany("move", {{3, 240, 480}});
  touchOne("begin", {7, 0, 960});
  touchMany("move", {{3, 243, 483}, {7, 480, 0}});
  touchOne("end", {3, 300, 600});
  touchMany("cancel", {{7, 480, 3}});
  const std::vector<std::string> expected = {
      designPoint("began", 3, 160, kVisibleHeight - 320),
      designPoint("moved", 3, 320, kVisibleHeight - 640),
      designPoint("began", 7, 0, kVisibleHeight - 1280),
      designPoint("moved", 3, 324, kVisibleHeight - 644),
      designPoint("moved", 7, 640, kVisibleHeight),
      designPoint("ended", 3, 400, kVisibleHeight - 800),
      designPoint("cancelled", 7, 640, kVisibleHeight - 4),
  };
  EXPECT_EQ(touches.events, expected);
  EXPECT_EQ(director->getTouchDispatcher().activeTouchCount(), 0u);
}

TEST_F(SurfaceEntryPoints, OnlyTheBackKeyCodeReachesLayersWithTheKeypad) {
  ensureLaunched();
  kv::Scene* scene = director->getRunningScene();
  // The intro screen's own back key ends the app; it waits for the last case.
  std::vector<kv::Layer*> muted;
  for (const auto& child : scene->getChildren()) {
    auto* layer = dynamic_cast<kv::Layer*>(child.get());
    if (layer && layer->isKeypadEnabled()) {
      layer->setKeypadEnabled(false);
      muted.push_back(layer);
    }
  }
  auto listener = kv::makeRef<BackKeyLayer>();
  listener->init();
  listener->setKeypadEnabled(true);
  scene->addChild(listener);

  struct KeyCase {
    int keyCode;
    bool handled;
    const char* what;
  };
  const KeyCase cases[] = {
      {kKeycodeBack, true, "KEYCODE_BACK"}, {3, false, "KEYCODE_HOME"},
      {82, false, "KEYCODE_MENU"},          {67, false, "KEYCODE_DEL"},
      {0, false, "KEYCODE_UNKNOWN"},        {-4, false, "negative"},
  };
  for (const KeyCase& c : cases) {
    const int before = listener->backKeys;
    EXPECT_EQ(nativeKeyDown(c.keyCode), c.handled) << c.what;
    EXPECT_EQ(listener->backKeys, before + (c.handled ? 1 : 0)) << c.what;
  }
  EXPECT_FALSE(director->isEnded());

  listener->removeFromParent();
  for (kv::Layer* layer : muted)
    layer->setKeypadEnabled(true);
}

TEST_F(SurfaceEntryPoints, BadArgumentsAreLoggedAndDropped) {
  ensureLaunched();
  TouchTarget touches;
  kv::Scene* intro = director->getRunningScene();

  kv::LogCapture log;
  JavaCall(kDriver, "misuse", "()V").callVoid();
  // Only the sane first touch got through: frame (10, 10) is design (13.33, 13.33) from the top.
  const float tenPixels = 10 / 0.75f;
  EXPECT_EQ(touches.events, std::vector<std::string>{
                                designPoint("began", 9, tenPixels, kVisibleHeight - tenPixels)});
  for (const char* line :
       {"nativeTouchesMove: null array, ignored", "nativeTouchesMove: arrays of different lengths",
        "nativeTouchesMove: coordinates not finite, ignored",
        "nativeTouchesCancel: null array, ignored",
        "nativeTouchesCancel: arrays of different lengths",
        "nativeTouchesEnd: coordinates not finite, ignored",
        "nativeTouchesBegin: coordinates not finite, ignored",
        "nativeInit: bad surface size 0x0, ignored", "nativeInit: bad surface size -480x960",
        "nativeInit: bad surface size 480x2147483647",
        "nativeSetAssetRoot: after nativeInit, ignored",
        "nativeSetWritablePath: after nativeInit, ignored",
        "nativeSetFontFiles: after nativeInit, ignored"})
    EXPECT_TRUE(log.contains(line)) << line;
  EXPECT_FALSE(log.contains("GL objects reloaded"));
  EXPECT_EQ(director->getOpenGLView()->getFrameSize(), kv::Size(kFrameWidth, kFrameHeight));
  EXPECT_EQ(director->getRunningScene(), intro);

  // The app goes on as before, and the finger left down ends normally.
  touchOne("end", {9, 12, 12});
  EXPECT_EQ(touches.events.back(), designPoint("ended", 9, 16, kVisibleHeight - 16));
  EXPECT_EQ(nativeRender(2), 2);
}

// The phone's pause writes the editor's canvas draft before it returns.
TEST_F(SurfaceEntryPoints, ThePauseWritesTheCanvasDraft) {
  ensureLaunched();
  if (ZuGlobalVal::LOCAl_PATH.empty()) ZuGlobalVal::getGlobal();
  const std::filesystem::path pictures = storageRoot() / "kelvoria" / ".package";
  std::filesystem::create_directories(pictures);
  for (const char* name : {"main_face.png", "main_body_bottom.png", "main_deco_rabbit.png"})
    std::filesystem::copy_file(std::string(KELVORIA_TEST_ASSETS_DIR) + "/default/" + name,
                               pictures / name, std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path draft = storageRoot() / "kelvoria" / CanvasDraftKeeper::kFileName;
  std::filesystem::remove(draft);
  director->pushScene(EditScene::scene());
  EXPECT_EQ(nativeRender(2), 2);
  EditScene* editor = EditScene::mImp;
  ASSERT_NE(editor, nullptr);
  ZuRenderManager* canvas = editor->getRenderManager();
  ASSERT_FALSE(canvas->getItems().empty());
  canvas->reverseItem(canvas->getItems().back()->getID());
  editor->recordCanvasEdit();

  nativeOnPause();
  ASSERT_TRUE(std::filesystem::exists(draft)) << "written before the pause returned";
  EXPECT_EQ(kv::FileUtils::getInstance()->getStringFromFile(draft.string()),
            CanvasDraft::write(canvas->captureState(), CanvasDraftKeeper::roots()));
  nativeOnResume();
  director->popScene();
  EXPECT_EQ(nativeRender(2), 2);
}

// Last: the intro screen's back key ends the app, and the frame call tells the host so.
TEST_F(SurfaceEntryPoints, TheBackKeyOnTheIntroEndsTheAppAndTheFrameCallSaysSo) {
  ensureLaunched();
  EXPECT_TRUE(nativeKeyDown(kKeycodeBack));
  EXPECT_TRUE(director->isEnded());
  const unsigned long frames = director->getFrameCount();
  EXPECT_EQ(nativeRender(3), 0);
  EXPECT_EQ(director->getFrameCount(), frames);
}

}  // namespace

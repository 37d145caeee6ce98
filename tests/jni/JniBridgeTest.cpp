// The host bridge over JNI against a real JVM running the test host helper class: every method's
// round trip, fallbacks when methods are missing or throw, text conversion both ways (Korean,
// emoji, NUL), thread attachment, and callbacks from Java threads reaching the main thread.
#include <gtest/gtest.h>
#include <jni.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../bridge/BridgeCases.h"
#include "core/bridge/HostBridge.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "hosts/jni/JniHostBackend.h"
#include "hosts/jni/JniText.h"
#include "tests/support/Emulation.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestJvm.h"
#include "tools/zip-fixtures/ZipFixtures.h"

namespace {

constexpr const char* kTextToText = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kTwoTextsToVoid = "(Ljava/lang/String;Ljava/lang/String;)V";

JavaVM* javaVM() {
  return kvtest::testJavaVM(KELVORIA_HOST_HELPER_JAR, KELVORIA_JNI_LIBRARY_DIR);
}

class JniBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(javaVM(), nullptr) << "JNI_CreateJavaVM failed";
    helper = std::make_unique<kvjni::JniHostBackend>(javaVM());
    // The first call loads the class, whose static block loads our library (JNI_OnLoad).
    helper->callStatic("reset", "()V", {});
    // The fixture installs no backend itself: HostBridge calls go through the one present after
    // the class was loaded, while helper is a separate object for direct calls to the Java class.
    ASSERT_EQ(kvjni::JniHostBackend::getJavaVM(), javaVM());
    ASSERT_NE(HostBridge::getBackend(), nullptr);
    // Receivers and the main task queue outlive a single test. A callback queued but not drained
    // earlier would otherwise be delivered in this test and change the count that drain() returns.
    HostBridge::clearReceivers();
    kv::Director::getInstance()->getTaskQueue().clear();
  }
  // Receivers registered by the tests capture local variables by reference, so they must not stay
  // registered once the test body has ended.
  void TearDown() override { HostBridge::clearReceivers(); }

  // The assertion ends only this function, so the calling test goes on even when the answer could
  // not be set.
  void answer(const std::string& method, const std::string& value) {
    ASSERT_TRUE(helper->callStatic("setAnswer", kTwoTextsToVoid, {method, value}).found);
  }
  // Gives the calls recorded since the last take and empties the record. Calls are joined by line
  // feeds and each argument follows a tab, so androidObb("u", "d") reads as androidObb, tab, u,
  // tab, d. Calls to setAnswer do not appear in it.
  std::string takeCalls() {
    return helper->callStatic("takeCalls", "()Ljava/lang/String;", {}).text;
  }
  // Java's own view of a text, as hexadecimal code points with spaces between. It checks the way
  // into Java alone, since echo would hide a mistake that the way back undoes.
  std::string codePoints(const std::string& text) {
    return helper->callStatic("codePoints", kTextToText, {text}).text;
  }
  // Makes Java raise a callback on another thread. The tests drain the queue directly afterwards,
  // so the callback has to be queued by the time this returns.
  void fire(const std::string& callback, const std::string& text) {
    ASSERT_TRUE(helper->callStatic("fireOnThread", kTwoTextsToVoid, {callback, text}).found);
  }
  static int drainMainQueue() { return kv::Director::getInstance()->getTaskQueue().drain(); }

  std::unique_ptr<kvjni::JniHostBackend> helper;
};

TEST_F(JniBridge, EveryMethodRoundTrips) {
  answer("getGlobalVal", R"({"lang":"KO","account":"이용자"})");
  answer("getRootPath", "/sdcard/Android/data/k/");
  answer("getPushID", "push-123");
  answer("getDefaultFace", "no");
  answer("androidObb", "true");
  EXPECT_EQ(HostBridge::getGlobalVal(), R"({"lang":"KO","account":"이용자"})");
  EXPECT_EQ(HostBridge::getRootPath(), "/sdcard/Android/data/k/");
  EXPECT_EQ(HostBridge::getPushID(), "push-123");
  EXPECT_EQ(HostBridge::getDefaultFace(), "no");
  EXPECT_TRUE(HostBridge::androidObb("http://h/p.zip", "/r/kelvoria/p.zip"));
  answer("androidObb", "false");
  EXPECT_FALSE(HostBridge::androidObb("u", "d"));
  HostBridge::showToast("저장되었습니다");
  HostBridge::native_order("show_intro;0");
  HostBridge::shotPhoto([](const std::string&) {}, "1", "");
  HostBridge::getAlbumPhoto([](const std::string&) {}, "2", "");
  HostBridge::loadDefaultFace([](const std::string&) {}, "3", "");
  HostBridge::showTerms([] {});
  // The getters pass one empty text, hence the tab with nothing after it; showTerms has no
  // parameters and so no tab. Comparing one joined text also fixes the order of the calls.
  EXPECT_EQ(takeCalls(),
            "getGlobalVal\t\ngetRootPath\t\ngetPushID\t\ngetDefaultFace\t\n"
            "androidObb\thttp://h/p.zip\t/r/kelvoria/p.zip\nandroidObb\tu\td\n"
            "showToast\t저장되었습니다\nnative_order\tshow_intro;0\nshotPhoto\t1\t\n"
            "getAlbumPhoto\t2\t\nloadDefaultFace\t3\t\nshowTerms");
}

TEST_F(JniBridge, MissingMethodsGiveTheirFallbacks) {
  kvjni::JniHostBackend bare(javaVM(), "com/kelvoria/host/BareHostHelper");
  HostBackend* installed = HostBridge::getBackend();
  // setBackend receives the address of a local object, so the former backend must be back before
  // this test returns. Until then there are only EXPECT checks, because a failing ASSERT would
  // leave early with bare still installed.
  HostBridge::setBackend(&bare);
  kv::LogCapture log;
  EXPECT_EQ(HostBridge::getGlobalVal(), "");
  EXPECT_EQ(HostBridge::getRootPath(), "");
  EXPECT_EQ(HostBridge::getPushID(), "0");
  EXPECT_EQ(HostBridge::getDefaultFace(), "");
  EXPECT_FALSE(HostBridge::androidObb("u", "d"));
  HostBridge::showToast("t");
  HostBridge::native_order("fullad;00");
  int photos = 0;
  HostBridge::shotPhoto([&](const std::string&) { ++photos; }, "1", "");
  bool terms = false;
  HostBridge::showTerms([&] { terms = true; });
  EXPECT_TRUE(log.contains("host method not found: showTerms ()V"));
  HostBridge::setBackend(installed);

  // The registrations stored their receivers even though the host lacked the methods.
  fire("photo", "/p.png");
  fire("terms", "");
  drainMainQueue();
  EXPECT_EQ(photos, 1);
  EXPECT_TRUE(terms);

  // A class that does not exist at all also falls back, with a pending exception cleared.
  kvjni::JniHostBackend missing(javaVM(), "com/kelvoria/host/NoSuchHelper");
  EXPECT_FALSE(missing.callStatic("getPushID", kTextToText, {""}).found);
  // With an exception still pending, most JNI calls on this thread would be invalid, so a working
  // echo shows that the failed class lookup left nothing behind.
  EXPECT_TRUE(helper->callStatic("echo", kTextToText, {"still fine"}).found);
}

TEST_F(JniBridge, ThrowingMethodAndBadSignaturesFallBack) {
  kv::LogCapture log;
  EXPECT_FALSE(helper->callStatic("boom", kTextToText, {"x"}).found);
  EXPECT_TRUE(log.contains("jni: host method boom threw"));
  // Wrong signature of an existing method, and a parameter count that does not match.
  EXPECT_FALSE(helper->callStatic("getPushID", "(I)Ljava/lang/String;", {"1"}).found);
  EXPECT_FALSE(helper->callStatic("getPushID", kTextToText, {}).found);
  EXPECT_FALSE(helper->callStatic("getPushID", "()Ljava/lang/String;", {}).found);
  EXPECT_EQ(helper->callStatic("echo", kTextToText, {"ok"}).text, "ok");
}

TEST_F(JniBridge, TextsCrossIntactBothWays) {
  const std::string nul("a\0b", 3);
  // Each text stands beside the code points Java should see. A character beyond U+FFFF takes two
  // UTF-16 units in Java but is one code point here: 1f600, not d83d de00. The bytes F4 8F BF BF
  // are U+10FFFF, the highest code point.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"닉네임", "b2c9 b124 c784"},
      {"😀", "1f600"},
      {"가😀나🎉", "ac00 1f600 b098 1f389"},
      {"日本語ひらがな", "65e5 672c 8a9e 3072 3089 304c 306a"},
      {"", ""},
      {nul, "61 0 62"},
      {"\xF4\x8F\xBF\xBF", "10ffff"},
      {"é中", "e9 4e2d"},
  };
  for (const auto& [text, points] : cases) {
    EXPECT_EQ(codePoints(text), points);
    EXPECT_EQ(helper->callStatic("echo", kTextToText, {text}).text, text);
  }
  const std::string fromJava = helper->callStatic("javaText", "()Ljava/lang/String;", {}).text;
  // 18 bytes: nine for the three Hangul syllables, one for the space, four for the emoji, one for
  // the NUL and three for "end".
  EXPECT_EQ(fromJava, std::string("닉네임 😀\0end", 18));
  // Bytes that are not UTF-8 arrive as replacement characters, not as a crash.
  EXPECT_EQ(codePoints("a\xFF"
                       "b\xE0\x80"),
            "61 fffd 62 fffd fffd");
}

TEST_F(JniBridge, CallsFromUnattachedThreadsAttachAndDetach) {
  answer("getPushID", "from-any-thread");
  std::string id;
  jint stateAfter = JNI_OK;
  // A std::thread is unknown to the JVM until it is attached. The call has to attach it and detach
  // it again before GetEnv asks, and join() makes both results readable afterwards.
  std::thread worker([&] {
    id = HostBridge::getPushID();
    void* env = nullptr;
    stateAfter = javaVM()->GetEnv(&env, JNI_VERSION_1_4);
  });
  worker.join();
  EXPECT_EQ(id, "from-any-thread");
  EXPECT_EQ(stateAfter, JNI_EDETACHED);
}

TEST_F(JniBridge, CallbacksFromJavaThreadsRunOnTheMainThread) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::string> photos;
  std::thread::id photoThread, termsThread;
  HostBridge::shotPhoto(
      [&](const std::string& p) {
        photos.push_back("first:" + p);
        photoThread = std::this_thread::get_id();
      },
      "1", "");
  // A later registration replaces the receiver; "edit_face;" answers reach the last one.
  HostBridge::getAlbumPhoto([&](const std::string& p) { photos.push_back("album:" + p); }, "1", "");
  HostBridge::loadDefaultFace(
      [&](const std::string& p) {
        photos.push_back("default:" + p);
        photoThread = std::this_thread::get_id();
      },
      "1", "");
  HostBridge::native_order(HostCommands::editFace("1"));
  int terms = 0;
  HostBridge::showTerms([&] {
    ++terms;
    termsThread = std::this_thread::get_id();
  });

  fire("photo", "/storage/얼굴😀.png");
  fire("terms", "");
  EXPECT_TRUE(photos.empty()) << "delivered before the main thread drained its queue";
  EXPECT_EQ(terms, 0);
  // Two events, two tasks. The thread ids start out naming no thread, so the comparisons below
  // also fail if a receiver never ran.
  EXPECT_EQ(drainMainQueue(), 2);
  ASSERT_EQ(photos, std::vector<std::string>{"default:/storage/얼굴😀.png"});
  EXPECT_EQ(photoThread, mainThread);
  EXPECT_EQ(terms, 1);
  EXPECT_EQ(termsThread, mainThread);

  // The slot is not cleared after use.
  fire("photo", "/again.png");
  drainMainQueue();
  EXPECT_EQ(photos.back(), "default:/again.png");
}

TEST_F(JniBridge, UnregisteredSlotsDropTheirTexts) {
  kv::LogCapture log;
  fire("gcm", "token");
  fire("dialog", "ok");
  fire("facebook", "user");
  EXPECT_EQ(drainMainQueue(), 3);
  EXPECT_TRUE(log.contains("nativeCallbackGcm: no receiver, dropped"));
  EXPECT_TRUE(log.contains("nativeCallbackMyDialog: no receiver, dropped"));
  EXPECT_TRUE(log.contains("nativeCallbackFacebook: no receiver, dropped"));

  std::vector<std::string> got;
  HostBridge::setPushReceiver([&](const std::string& t) { got.push_back("push:" + t); });
  HostBridge::setDialogReceiver([&](const std::string& t) { got.push_back("dialog:" + t); });
  HostBridge::setLoginReceiver([&](const std::string& t) { got.push_back("login:" + t); });
  fire("gcm", "토큰");
  fire("dialog", "예");
  fire("facebook", "😀");
  drainMainQueue();
  EXPECT_EQ(got, (std::vector<std::string>{"push:토큰", "dialog:예", "login:😀"}));
}

TEST_F(JniBridge, CommandTextsReachTheHostExactly) {
  // The Java host joins the calls it received with line feeds: a value's line break would show
  // as a line of its own.
  for (bool hostile : {false, true}) {
    SCOPED_TRACE(hostile ? "values with separators" : "plain values");
    hostile ? bridgecases::setHostileGlobals() : bridgecases::setKnownGlobals();
    std::string expected;
    for (const auto& c :
         hostile ? bridgecases::hostileCommandCases() : bridgecases::commandCases()) {
      HostBridge::native_order(c.build());
      if (!expected.empty()) expected += "\n";
      expected += "native_order\t" + c.text;
    }
    EXPECT_EQ(takeCalls(), expected);
  }
}

// A phone host that stores the package archive itself is handed the package's own path; the core
// installs what it stored there, and a broken archive leaves nothing at that path.
TEST_F(JniBridge, AnArchiveTheJavaHostDeliversIsInstalledFromThePathItWasHanded) {
  namespace fs = std::filesystem;
  kvtest::TempDir temp;
  const fs::path good = temp.path / "good.zip";
  ASSERT_TRUE(kvzip::writeZip(good.string(), {{".package/auth/pk/icon", "ICON"}}));
  const fs::path broken = temp.path / "broken.zip";
  {
    std::ifstream in(good, std::ios::binary);
    const std::string zip(std::istreambuf_iterator<char>(in), {});
    // A ZIP archive keeps its central directory at the end, so the first half lacks the part that
    // lists the entries.
    std::ofstream(broken, std::ios::binary) << zip.substr(0, zip.size() / 2);
  }
  struct Case {
    const char* name;
    fs::path delivered;
    bool installed;
  };
  for (const Case& c :
       {Case{"a whole archive", good, true}, Case{"a cut archive", broken, false}}) {
    SCOPED_TRACE(c.name);
    const fs::path root = temp.path / c.name;
    fs::create_directories(root / "kelvoria");
    ZuGlobalVal::LOCAl_PATH = root.string() + "/";
    const std::string marker = (root / "kelvoria" / "pk.zip").string();
    answer("androidObb", "true");
    // androidObbFrom names the file that the Java class delivers to the path it is handed.
    answer("androidObbFrom", c.delivered.string());
    std::vector<bool> finished;
    ZuHttp* http = ZuHttp::getInstance();
    http->setDownloadHandlers(nullptr, [&](bool installed) { finished.push_back(installed); });
    http->downloadStickerFile("http://h/a/pk.zip", -1, marker);
    const auto deadline =
        std::chrono::steady_clock::now() + kvtest::realTimeLimit(std::chrono::seconds(15));
    // The test thread stands in for the main thread, so it has to run queued tasks while it waits.
    // The deadline turns a download that never ends into failed checks instead of a hang.
    while (http->isDownloading() && std::chrono::steady_clock::now() < deadline) {
      drainMainQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // ZuHttp is a shared instance and the handler refers to finished, which goes out of scope with
    // this pass of the loop.
    http->setDownloadHandlers(nullptr, nullptr);
    EXPECT_EQ(takeCalls(), "androidObb\thttp://h/a/pk.zip\t" + marker);
    EXPECT_EQ(finished, std::vector<bool>{c.installed});
    EXPECT_EQ(fs::exists(marker), c.installed);
    EXPECT_EQ(fs::exists(root / "kelvoria/.package/auth/pk/icon"), c.installed);
  }
  answer("androidObbFrom", "");
  ZuGlobalVal::LOCAl_PATH.clear();
}

TEST_F(JniBridge, GlobalValuesFromTheJavaHost) {
  answer(
      "getGlobalVal",
      R"({"version":"3.1.0","lang":"JA","account":"사용자😀","url":"http://127.0.0.1:8080/sticker309/action","android_sdk_version":33})");
  answer("getRootPath", "/data/kelvoria/");
  ZuGlobalVal::getGlobal();
  EXPECT_EQ(ZuGlobalVal::APP_VERSION, "3.1.0");
  EXPECT_EQ(ZuGlobalVal::LANGUAGE, "JA");
  EXPECT_EQ(ZuGlobalVal::ACCOUNT, "사용자😀");
  EXPECT_EQ(ZuGlobalVal::MARKET, "GO");  // missing key
  EXPECT_EQ(ZuGlobalVal::OS, "A");
  EXPECT_EQ(ZuGlobalVal::android_sdk_version, 33);
  // The JSON holds no path; this value comes from the separate getRootPath answer.
  EXPECT_EQ(ZuGlobalVal::LOCAl_PATH, "/data/kelvoria/");
}

TEST(JniTextConversion, SurrogatesAndMalformedInput) {
  // 0x1F600 less 0x10000 is 0xF600. Its upper ten bits, 0x3D, added to 0xD800 give D83D, and its
  // lower ten, 0x200, added to 0xDC00 give DE00.
  EXPECT_EQ(kvjni::utf8ToUtf16("😀"), std::u16string(u"\xD83D\xDE00"));
  EXPECT_EQ(kvjni::utf16ToUtf8(std::u16string(u"\xD83D\xDE00")), "😀");
  // Unpaired surrogates, overlong forms and encoded surrogates become U+FFFD.
  EXPECT_EQ(kvjni::utf16ToUtf8(std::u16string(u"a\xD83D"
                                              u"b")),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(kvjni::utf16ToUtf8(std::u16string(u"\xDE00")), "\xEF\xBF\xBD");
  EXPECT_EQ(kvjni::utf8ToUtf16("\xC0\x80"), std::u16string(u"\xFFFD\xFFFD"));
  EXPECT_EQ(kvjni::utf8ToUtf16("\xED\xA0\xBD"), std::u16string(u"\xFFFD\xFFFD\xFFFD"));
  // The emoji without its last byte: the three bytes left give three replacements, not one for the
  // whole.
  EXPECT_EQ(kvjni::utf8ToUtf16("\xF0\x9F\x98"), std::u16string(u"\xFFFD\xFFFD\xFFFD"));
}

}  // namespace

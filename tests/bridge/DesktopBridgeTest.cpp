// The host bridge over the simulated desktop host: fallbacks per method, slot replacement,
// receivers on the main thread, the exact command texts in the host log, global values read
// from the host, and the host's face pictures and terms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "BridgeCases.h"
#include "core/app/ProcessState.h"
#include "core/bridge/HostBridge.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "hosts/desktop/FacePicture.h"
#include "hosts/desktop/SimulatedHost.h"
#include "support/HostLogLines.h"
#include "tools/zip-fixtures/ZipFixtures.h"

namespace {

namespace fs = std::filesystem;

// A backend that knows no method at all, and one that counts what reaches it.
class EmptyHost : public HostBackend {
 public:
  // Returns a default HostCallResult, which the bridge treats as a missing method. The name is
  // recorded first, so a test can see that the bridge did ask before it fell back.
  HostCallResult callStatic(const std::string& name, const std::string&,
                            const std::vector<std::string>&) override {
    asked.push_back(name);
    return {};
  }
  std::vector<std::string> asked;
};

// A host that answers getGlobalVal with a fixed value text and every other text call with
// `root`.
class TextHost : public HostBackend {
 public:
  // Set by the test before ZuGlobalVal::getGlobal(), which asks for it through the bridge; it may
  // be malformed on purpose.
  std::string text;
  // Ends in a slash because the tests expect LOCAl_PATH to hold exactly this text.
  std::string root = "/root/";
  // Reports every method as found and ignores signature and arguments, so the bridge's own
  // fallbacks stay out of the results.
  HostCallResult callStatic(const std::string& name, const std::string&,
                            const std::vector<std::string>&) override {
    HostCallResult r;
    r.found = true;
    r.text = name == "getGlobalVal" ? text : root;
    return r;
  }
};

// Gives each test its own folder, headless host options and an empty bridge. Backend, receivers,
// task queue and ZuGlobalVal are shared by the whole process; the first three are reset here,
// while global values stay as a test leaves them unless it restores them itself.
class DesktopBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart. An id can come round again, so a folder
    // left by an aborted run is removed before this one is created.
    dir = fs::temp_directory_path() /
          ("kelvoria_bridge_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    kv::FileUtils::getInstance()->setAssetRoot(std::string(KELVORIA_SOURCE_DIR) + "/assets");
    options.headless = true;
    options.dataDir = (dir / "data").string();
    options.hostLog = (dir / "host.log").string();
    options.lang = "KO";
    options.account = "tester";
    options.server = "http://127.0.0.1:18080/sticker309/action";
    // A receiver or queued task left from an earlier test could hold references to that test's
    // dead locals, so both are emptied before the body runs.
    HostBridge::clearReceivers();
    queue().clear();
  }
  void TearDown() override {
    // Tests install backends that live on their own stack, and those are gone by now; the bridge
    // must not keep a pointer to one.
    HostBridge::setBackend(nullptr);
    HostBridge::clearReceivers();
    queue().clear();
    fs::remove_all(dir);
  }
  static kv::TaskQueue& queue() { return kv::Director::getInstance()->getTaskQueue(); }
  std::vector<std::string> hostLogLines() const { return kvtest::hostLogLines(options.hostLog); }
  // Drains the main-thread queue until `done` holds or the host's face jobs are over.
  template <typename Pred>
  void drainUntil(kvdesk::SimulatedHost& host, Pred done) {
    while (!done()) {
      // Read before the drain on purpose. Read afterwards, a job that posts its callback and ends
      // between the two calls would show an empty drain and no work, and the loop would stop with
      // that callback still queued.
      const bool busy = host.facesInProgress() > 0;
      // Leaving without `done` is not a failure here; the caller's own assertions report it.
      if (queue().drain() == 0 && !busy) break;
      std::this_thread::yield();
    }
  }

  fs::path dir;
  kvdesk::RunnerOptions options;
};

// Runs twice, with no backend and with one that knows no method, since both must give the same
// fallback values.
TEST_F(DesktopBridge, EveryMethodFallsBackWithoutTheHost) {
  for (bool withBackend : {false, true}) {
    EmptyHost empty;
    HostBridge::setBackend(withBackend ? &empty : nullptr);
    EXPECT_EQ(HostBridge::getGlobalVal(), "");
    EXPECT_EQ(HostBridge::getRootPath(), "");
    // The fallback is "0", not an empty text, so a caller can compare against it to see that no
    // push id was given.
    EXPECT_EQ(HostBridge::getPushID(), "0");
    EXPECT_EQ(HostBridge::getDefaultFace(), "");
    EXPECT_FALSE(HostBridge::androidObb("u", "p"));
    // These calls return nothing, so in the round without a backend the check is only that they
    // come back, also with a null receiver.
    HostBridge::showToast("t");
    HostBridge::native_order("fullad;00");
    HostBridge::shotPhoto(nullptr, "1", "");
    HostBridge::showTerms(nullptr);
    if (withBackend) {
      // One entry per call, in call order: the bridge asks the backend once for each method and
      // does not skip those without a result.
      EXPECT_EQ(empty.asked, (std::vector<std::string>{"getGlobalVal", "getRootPath", "getPushID",
                                                       "getDefaultFace", "androidObb", "showToast",
                                                       "native_order", "shotPhoto", "showTerms"}));
    }
  }
}

// shotPhoto and getAlbumPhoto share one photo slot, so the later registration replaces the earlier
// one. The slot is filled even though the backend reports the method as missing.
TEST_F(DesktopBridge, RegistrationStoresTheReceiverEvenWhenTheMethodIsMissing) {
  EmptyHost empty;
  HostBridge::setBackend(&empty);
  std::vector<std::string> got;
  HostBridge::shotPhoto([&](const std::string& p) { got.push_back("shot:" + p); }, "1", "");
  HostBridge::getAlbumPhoto([&](const std::string& p) { got.push_back("album:" + p); }, "2", "");
  int terms = 0;
  HostBridge::showTerms([&] { ++terms; });
  // Callbacks only queue a task; the receivers run in drain(), which is why `got` is still empty
  // just after these two calls.
  HostBridge::nativeCallbackPhoto("/a.png");
  HostBridge::nativeCallbackTerms();
  EXPECT_TRUE(got.empty());
  queue().drain();
  EXPECT_EQ(got, std::vector<std::string>{"album:/a.png"});
  EXPECT_EQ(terms, 1);
  // Slots stay filled after use.
  HostBridge::nativeCallbackPhoto("/b.png");
  queue().drain();
  EXPECT_EQ(got.back(), "album:/b.png");
}

TEST_F(DesktopBridge, ReceiverMayRegisterAgainWhileItRuns) {
  EmptyHost empty;
  HostBridge::setBackend(&empty);
  std::vector<std::string> got;
  // The capture lives in the receiver; it must outlive the receiver's own re-registration.
  const std::string tag(64, 'r');
  HostBridge::shotPhoto(
      [&got, tag](const std::string& p) {
        HostBridge::getAlbumPhoto([&got](const std::string& q) { got.push_back("next:" + q); }, "1",
                                  "");
        // Uses the capture after the slot has been overwritten. If the bridge ran the function
        // straight from the slot, the registration above would already have destroyed `tag`.
        got.push_back(tag + p);
      },
      "1", "");
  // Both callbacks are queued before either runs. The receiver is looked up when the task runs, so
  // "/a.png" reaches the first receiver and "/b.png" the one it registered.
  HostBridge::nativeCallbackPhoto("/a.png");
  HostBridge::nativeCallbackPhoto("/b.png");
  queue().drain();
  EXPECT_EQ(got, (std::vector<std::string>{tag + "/a.png", "next:/b.png"}));
}

TEST_F(DesktopBridge, CallbacksWithoutReceiversAreDropped) {
  kv::LogCapture log;
  HostBridge::nativeCallbackGcm("id");
  HostBridge::nativeCallbackMyDialog("x");
  HostBridge::nativeCallbackFacebook("y");
  HostBridge::nativeCallbackPhoto("/p");
  HostBridge::nativeCallbackTerms();
  // drain() returns the number of tasks run: a callback without a receiver still takes its turn in
  // the queue, one task for each of the five.
  EXPECT_EQ(queue().drain(), 5);
  for (const char* cb : {"nativeCallbackGcm", "nativeCallbackMyDialog", "nativeCallbackFacebook",
                         "nativeCallbackPhoto", "nativeCallbackTerms"}) {
    EXPECT_TRUE(log.contains(std::string(cb) + ": no receiver, dropped")) << cb;
  }
}

TEST_F(DesktopBridge, CommandTextsReachTheHostLogExactly) {
  kvdesk::SimulatedHost host(options);
  host.install();
  struct Set {
    const char* what;
    // Must run before the cases' build functions, which read the global values at the moment they
    // are called.
    void (*setGlobals)();
    std::vector<bridgecases::CommandCase> cases;
  };
  // Both case lists are made before any globals are set. That works because the expected texts are
  // fixed and the lambdas read the globals later.
  const Set sets[] = {
      {"plain values", bridgecases::setKnownGlobals, bridgecases::commandCases()},
      {"values with separators", bridgecases::setHostileGlobals,
       bridgecases::hostileCommandCases()},
  };
  std::vector<std::string> expected;
  for (const Set& set : sets) {
    SCOPED_TRACE(set.what);
    set.setGlobals();
    for (const auto& c : set.cases) {
      EXPECT_EQ(c.build(), c.text) << c.what;
      // Builds the command a second time, so the log check covers what really passes through the
      // bridge and not only the text compared above.
      HostBridge::native_order(c.build());
      expected.push_back("native_order\t" + c.text);
    }
  }
  // Compares the whole log, so an extra, missing or reordered call fails as well as a wrong text.
  EXPECT_EQ(hostLogLines(), expected);
  // "finish;" ends the runner.
  EXPECT_TRUE(kv::Director::getInstance()->isEnded());
}

// Told of a folder of archives (--obb), the desktop host delivers a package itself, at the path
// it is handed: a whole archive is installed from there, a broken one leaves nothing at that path.
TEST_F(DesktopBridge, TheHostDeliversArchivesFromItsFolder) {
  const fs::path obb = dir / "obb";
  fs::create_directories(obb);
  ASSERT_TRUE(kvzip::writeZip((obb / "whole.zip").string(), {{".package/au/whole/icon", "ICON"}}));
  // Begins with the zip signature, so a look at the first bytes alone would not turn it away; the
  // archive has to be opened to find it broken.
  std::ofstream(obb / "broken.zip", std::ios::binary) << "PK\x03\x04 no archive";
  options.obbDir = obb.string();
  kvdesk::SimulatedHost host(options);
  host.install();
  // getGlobal() is not called here, so the root is stored by hand; the marker path below is built
  // from it.
  ZuGlobalVal::LOCAl_PATH = HostBridge::getRootPath();
  struct Case {
    const char* name;
    bool installed;
  };
  // Without the archive in its folder the host answers false and the core fetches it (here from
  // an address where nothing listens).
  for (const Case& c : {Case{"whole", true}, Case{"broken", false}, Case{"absent", false}}) {
    SCOPED_TRACE(c.name);
    // Only the last part of the address matches the folder: ".../files/a/whole.zip" is served from
    // obb/whole.zip.
    const std::string url = std::string("http://127.0.0.1:9/files/a/") + c.name + ".zip";
    const std::string marker = ZuGlobalVal::LOCAl_PATH + "kelvoria/" + c.name + ".zip";
    // A list and not a flag, so a handler called twice, or not at all, fails the comparison below.
    std::vector<bool> finished;
    ZuHttp* http = ZuHttp::getInstance();
    http->setDownloadHandlers(nullptr, [&](bool installed) { finished.push_back(installed); });
    http->downloadStickerFile(url, -1, marker);
    // The queue has to be drained here for the download to finish. The limit gives up after 100000
    // sleeps of 100 microseconds, at least 10 seconds, so a stuck download fails and does not hang
    // the run.
    for (int spins = 0; http->isDownloading() && spins < 100000; ++spins) {
      queue().drain();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // The handler refers to `finished`, which ends with this pass of the loop, so it is removed
    // before then.
    http->setDownloadHandlers(nullptr, nullptr);
    EXPECT_EQ(finished, std::vector<bool>{c.installed});
    // The host is asked in all three cases, including the one whose archive it lacks, and gets the
    // address and the target path.
    EXPECT_EQ(hostLogLines().back(), "androidObb\t" + url + "\t" + marker);
    // After a successful install the archive itself stays at the marker path; after a failure
    // nothing is there.
    EXPECT_EQ(fs::exists(marker), c.installed);
    // Installed by the first case; the failing ones leave it as it is.
    EXPECT_TRUE(fs::exists(ZuGlobalVal::LOCAl_PATH + "kelvoria/.package/au/whole/icon"));
  }
  // The fixture does not reset global values, so the path into this test's folder is cleared by
  // hand.
  ZuGlobalVal::LOCAl_PATH.clear();
}

TEST_F(DesktopBridge, HostAnswersFromTheOptions) {
  options.face = "/faces/me.png";
  kvdesk::SimulatedHost host(options);
  host.install();
  const std::string root = HostBridge::getRootPath();
  EXPECT_EQ(root, options.dataDir + "/");
  for (const char* sub : {"kelvoria", "kelvoria/.cache", "kelvoria/.package", "sticker_gallery"}) {
    EXPECT_TRUE(fs::is_directory(root + sub)) << sub;
  }
  EXPECT_EQ(HostBridge::getDefaultFace(), "/faces/me.png");
  // "0" is the bridge's fallback, so any other text shows that the host itself answered.
  EXPECT_NE(HostBridge::getPushID(), "0");
  EXPECT_FALSE(HostBridge::androidObb("http://h/x.zip", root + "kelvoria/x.zip"));
  HostBridge::showToast("저장되었습니다 😀");
  // A signature that does not match is a missing method, as on a phone.
  EXPECT_FALSE(host.callStatic("getPushID", "()Ljava/lang/String;", {}).found);
  const auto lines = hostLogLines();
  // One line for each of the five bridge calls; the direct call refused for its signature leaves
  // none.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "getRootPath\t");
  EXPECT_EQ(lines[3], "androidObb\thttp://h/x.zip\t" + root + "kelvoria/x.zip");
  EXPECT_EQ(lines[4], "showToast\t저장되었습니다 😀");

  options.face.clear();
  // Installed while the first host still exists; the latest install is the one the bridge uses.
  kvdesk::SimulatedHost noFace(options);
  noFace.install();
  // "no" is the host's own answer for an unset face, distinct from the empty text the bridge gives
  // when the method is missing.
  EXPECT_EQ(HostBridge::getDefaultFace(), "no");
}

TEST_F(DesktopBridge, HostLogKeepsOneLinePerCall) {
  kvdesk::SimulatedHost host(options);
  host.install();
  HostBridge::showToast("two\nlines\tand a tab");
  HostBridge::native_order("scan_image;C:\\p\r");
  // Line breaks and tabs inside a value are written as escapes, because a real tab separates
  // fields and a real line break ends a call. Backslashes are doubled, so the path C:\p cannot be
  // mistaken for an escape.
  EXPECT_EQ(hostLogLines(), (std::vector<std::string>{"showToast\ttwo\\nlines\\tand a tab",
                                                      "native_order\tscan_image;C:\\\\p\\r"}));
}

// Every key of the host's value text lands in its own member; each missing key writes its
// missing-key value over whatever the member held.
TEST_F(DesktopBridge, EveryValueKeyReachesItsMember) {
  // Ties a key of the value text to the static member it fills and to the text written when the
  // key is absent.
  struct Member {
    const char* key;
    std::string* member;
    const char* missing;
  };
  const std::vector<Member> members = {
      {"version", &ZuGlobalVal::APP_VERSION, "none"},
      {"market", &ZuGlobalVal::MARKET, "GO"},
      {"os", &ZuGlobalVal::OS, "A"},
      {"lang", &ZuGlobalVal::LANGUAGE, "KO"},
      {"screen", &ZuGlobalVal::SCREEN, "480"},
      {"mac", &ZuGlobalVal::MAC_ADDRESS, "test"},
      {"app_type", &ZuGlobalVal::APP_TYPE, "test"},
      {"account", &ZuGlobalVal::ACCOUNT, ""},
      {"url", &ZuGlobalVal::HTTP_URL, "test"},
      {"quenby", &ZuGlobalVal::m_quenby, "0"},
      {"tarrowine", &ZuGlobalVal::m_tarrowine, "0"},
      {"ostle", &ZuGlobalVal::m_ostle, "0"},
      {"palvine", &ZuGlobalVal::m_palvine, "0"},
      {"mirrowe", &ZuGlobalVal::m_mirrowe, "0"},
      {"lumvax", &ZuGlobalVal::m_lumvax, "0"},
  };
  TextHost host;
  host.root = "/r/";
  HostBridge::setBackend(&host);
  std::string full = "{";
  for (const auto& m : members)
    full += std::string("\"") + m.key + "\":\"v-" + m.key + "\",";
  // Each pair above ends in a comma, so this last one closes the object. The sdk version stands
  // apart because it is a number. Values such as "v-lang" differ per key, so two swapped members
  // would show.
  host.text = full + "\"android_sdk_version\":29}";
  ZuGlobalVal::getGlobal();
  for (const auto& m : members)
    EXPECT_EQ(*m.member, std::string("v-") + m.key) << m.key;
  EXPECT_EQ(ZuGlobalVal::android_sdk_version, 29);
  EXPECT_EQ(ZuGlobalVal::LOCAl_PATH, "/r/");

  // The members still hold their "v-" texts from the first round, so this shows that a missing key
  // overwrites and does not merely leave a default in place.
  host.text = "{}";
  ZuGlobalVal::getGlobal();
  for (const auto& m : members)
    EXPECT_EQ(*m.member, m.missing) << m.key;
  EXPECT_EQ(ZuGlobalVal::android_sdk_version, 0);
}

struct GlobalCase {
  const char* what;
  std::string text;
  // Expected members after getGlobal(). An empty `root` also marks a text that is refused as a
  // whole, and the log check below relies on that.
  std::string language, account, url, version, os, root;
};

TEST_F(DesktopBridge, GlobalValuesFromTheHostText) {
  // Two outcomes are covered. An object is read key by key: "{}" gives language "KO". Anything
  // else leaves the load-time values: "lang=JA" keeps "EN" and no root path. With wrong types, an
  // object as language counts as missing, the number 5 becomes "5", and the text "33" gives sdk
  // version 0.
  const std::vector<GlobalCase> cases = {
      {"empty object", "{}", "KO", "", "test", "none", "A", "/root/"},
      {"not json", "lang=JA", "EN", "test", "http://content.kelvoria.app:8080/sticker309/action",
       "3.0.9", "AND", ""},
      {"empty text", "", "EN", "test", "http://content.kelvoria.app:8080/sticker309/action",
       "3.0.9", "AND", ""},
      {"an array", "[1,2]", "EN", "test", "http://content.kelvoria.app:8080/sticker309/action",
       "3.0.9", "AND", ""},
      {"wrong types", R"({"lang":{"x":1},"account":5,"android_sdk_version":"33"})", "KO", "5",
       "test", "none", "A", "/root/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Load-time defaults before each case.
    ProcessState::reset();
    TextHost host;
    host.text = c.text;
    HostBridge::setBackend(&host);
    // Made anew for each case, so a "json error" from an earlier text cannot satisfy or spoil this
    // one.
    kv::LogCapture log;
    ZuGlobalVal::getGlobal();
    EXPECT_TRUE(log.contains("getGlobalVal :: " + c.text));
    EXPECT_EQ(ZuGlobalVal::LANGUAGE, c.language);
    EXPECT_EQ(ZuGlobalVal::ACCOUNT, c.account);
    EXPECT_EQ(ZuGlobalVal::HTTP_URL, c.url);
    EXPECT_EQ(ZuGlobalVal::APP_VERSION, c.version);
    EXPECT_EQ(ZuGlobalVal::OS, c.os);
    EXPECT_EQ(ZuGlobalVal::LOCAl_PATH, c.root);
    EXPECT_EQ(ZuGlobalVal::android_sdk_version, 0);
    EXPECT_EQ(log.contains("json error"), c.root.empty());
  }
  // Checked after the loop, so these see the last case, an object without those keys.
  EXPECT_EQ(ZuGlobalVal::SCREEN, "480");
  EXPECT_EQ(ZuGlobalVal::MAC_ADDRESS, "test");
  EXPECT_EQ(ZuGlobalVal::APP_TYPE, "test");
  EXPECT_EQ(ZuGlobalVal::m_quenby, "0");
}

TEST_F(DesktopBridge, GlobalValuesFromTheSimulatedHost) {
  options.lang = "JA";
  options.market = "ON";
  options.version = "3.1.2";
  options.account = "사용자😀";
  kvdesk::SimulatedHost host(options);
  host.install();
  ZuGlobalVal::getGlobal();
  EXPECT_EQ(ZuGlobalVal::LANGUAGE, "JA");
  EXPECT_EQ(ZuGlobalVal::MARKET, "ON");
  EXPECT_EQ(ZuGlobalVal::APP_VERSION, "3.1.2");
  EXPECT_EQ(ZuGlobalVal::ACCOUNT, "사용자😀");
  EXPECT_EQ(ZuGlobalVal::HTTP_URL, options.server);
  EXPECT_EQ(ZuGlobalVal::APP_TYPE, "G_FREE");
  EXPECT_EQ(ZuGlobalVal::OS, "AND");
  EXPECT_EQ(ZuGlobalVal::SCREEN, "640");
  EXPECT_EQ(ZuGlobalVal::android_sdk_version, 33);
  EXPECT_EQ(ZuGlobalVal::m_lumvax, "0");
  EXPECT_EQ(ZuGlobalVal::LOCAl_PATH, options.dataDir + "/");
}

TEST_F(DesktopBridge, ScriptedPhotoAnswersFromAHostThread) {
  kvdesk::SimulatedHost host(options);
  host.install();
  // A wide photo: the face is its centre square.
  const int w = 480, h = 240;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    // Red holds the column number, so a pixel tells where it came from. It wraps past 255 (column
    // 300 gives 44), but the centre column 240 still fits in a byte.
    rgba[i] = static_cast<uint8_t>(i / 4 % w), rgba[i + 1] = 90, rgba[i + 2] = 200,
    rgba[i + 3] = 255;
  }
  kv::Image photo;
  ASSERT_TRUE(photo.initWithRGBA(rgba.data(), w, h));
  const std::string photoPath = (dir / "photo.png").string();
  ASSERT_TRUE(photo.saveToPng(photoPath, true));
  std::string error;
  // No request yet: the script line is refused.
  EXPECT_FALSE(host.answerPhoto(photoPath, error));

  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::string> faces;
  std::thread::id receiverThread;
  // Replaced by the next request before any answer; "stale" in the list would mean the old
  // receiver was still reachable.
  HostBridge::shotPhoto([&](const std::string&) { faces.push_back("stale"); }, "2", "");
  HostBridge::getAlbumPhoto(
      [&](const std::string& p) {
        faces.push_back(p);
        receiverThread = std::this_thread::get_id();
      },
      "2", "");
  EXPECT_TRUE(host.photoRequestPending());
  ASSERT_TRUE(host.answerPhoto(photoPath, error)) << error;
  // The face is made on a host thread while the receiver runs inside this drain, so its thread
  // must be the main one.
  drainUntil(host, [&] { return !faces.empty(); });
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(receiverThread, mainThread);
  kv::Image face;
  ASSERT_TRUE(face.initWithFile(faces[0]));
  EXPECT_EQ(face.getWidth(), kvdesk::kFaceSide);
  EXPECT_EQ(face.getHeight(), kvdesk::kFaceSide);
  // Byte 3 is the alpha of the first pixel, the top left corner.
  EXPECT_EQ(face.getData()[3], 0) << "corner outside the round mask";
  // Offset of the middle pixel: row times width plus column, times 4 bytes. With a side of 4 that
  // would be (2 * 4 + 2) * 4 = 40.
  const size_t centre =
      (static_cast<size_t>(kvdesk::kFaceSide / 2) * kvdesk::kFaceSide + kvdesk::kFaceSide / 2) * 4;
  EXPECT_EQ(face.getData()[centre + 3], 255) << "centre inside the mask";
  // The centre column of the face is the centre column of the photo.
  EXPECT_NEAR(face.getData()[centre], w / 2, 2);
  // The face file lies exactly one folder below the data folder.
  EXPECT_EQ(fs::path(faces[0]).parent_path().parent_path(), fs::path(options.dataDir));

  // A cancelled request never answers.
  HostBridge::loadDefaultFace([&](const std::string& p) { faces.push_back(p); }, "1", "");
  host.cancelPhoto();
  EXPECT_FALSE(host.photoRequestPending());
  queue().drain();
  EXPECT_EQ(faces.size(), 1u);
  EXPECT_FALSE(host.answerPhoto("/no/such/photo.png", error));

  // Requests are logged in call order; answering the photo adds no line between the second and
  // third.
  const auto lines = hostLogLines();
  EXPECT_EQ(lines[0], "shotPhoto\t2\t");
  EXPECT_EQ(lines[1], "getAlbumPhoto\t2\t");
  EXPECT_EQ(lines[2], "loadDefaultFace\t1\t");
}

TEST_F(DesktopBridge, ScriptedTermsAcceptFromAHostThread) {
  kvdesk::SimulatedHost host(options);
  host.install();
  std::string error;
  // Accepting is refused until showTerms has been called, just as a photo cannot be answered
  // without a request.
  EXPECT_FALSE(host.acceptTerms(error)) << "terms were never shown";
  int accepted = 0;
  std::thread::id where;
  HostBridge::showTerms([&] {
    ++accepted;
    where = std::this_thread::get_id();
  });
  EXPECT_TRUE(host.termsPending());
  ASSERT_TRUE(host.acceptTerms(error)) << error;
  // The host thread posts the callback; wait for the post, then run it on this thread.
  while (queue().pending() == 0)
    std::this_thread::yield();
  queue().drain();
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(where, std::this_thread::get_id());
  // Only the request is logged; accepting the terms from the script writes nothing.
  EXPECT_EQ(hostLogLines(), std::vector<std::string>{"showTerms"});
}

TEST_F(DesktopBridge, FacePictureFromUnreadablePhotoIsRefused) {
  const fs::path bad = dir / "bad.png";
  // The name says picture but the content does not, so the refusal has to come from reading the
  // file.
  std::ofstream(bad) << "not a picture";
  std::string error;
  kv::LogCapture log;
  EXPECT_FALSE(kvdesk::makeFacePicture(bad.string(), (dir / "out.png").string(), error));
  EXPECT_FALSE(error.empty());
  // A refused photo leaves no output file that could later be taken for a face.
  EXPECT_FALSE(fs::exists(dir / "out.png"));
}

}  // namespace

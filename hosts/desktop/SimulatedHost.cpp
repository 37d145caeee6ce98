/*
 * Plays the phone's side of the host bridge. The constructor builds a table of methods keyed by
 * name; callStatic looks a call up there, logs it and runs its handler on the calling thread.
 * Plain questions are answered in the returned result, while photo and terms answers come later
 * through HostBridge callbacks made on host threads. In headless mode those requests only raise a
 * pending flag, which answerPhoto, cancelPhoto or acceptTerms lowers; with a window the job starts
 * at once, or after a tap on the terms dialog. Jobs share only the atomic counters with the rest
 * of the object, and the destructor joins their threads.
 */
#include "hosts/desktop/SimulatedHost.h"

#include <json/json.h>
#include <filesystem>
#include <fstream>

#include "core/bridge/HostBridge.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"
#include "hosts/desktop/FacePicture.h"
#include "hosts/desktop/HostNotice.h"
#include "hosts/desktop/HostToast.h"

namespace kvdesk {

namespace {

// JNI method descriptors: argument types in parentheses, then the return type, with Z for boolean
// and V for void. callStatic compares them as plain text, so a single differing character makes a
// method unfindable.
constexpr const char* kTextToText = "(Ljava/lang/String;)Ljava/lang/String;";
constexpr const char* kTwoTextsToBool = "(Ljava/lang/String;Ljava/lang/String;)Z";
constexpr const char* kTextToVoid = "(Ljava/lang/String;)V";
constexpr const char* kTwoTextsToVoid = "(Ljava/lang/String;Ljava/lang/String;)V";
constexpr const char* kNoArgsToVoid = "()V";

// The terms dialog sits over every screen of the app and takes every touch before them.
constexpr int kTermsDialogZOrder = 10000;
constexpr int kTermsDialogTouchPriority = -1000;
constexpr kv::Size kTermsPanelSize{520, 360};
constexpr kv::Size kTermsButtonSize{240, 80};
constexpr int kSimulatedSdkVersion = 33;
constexpr const char* kStockFace = "default/main_face.png";
constexpr const char* kFaceFolder = "host_faces/";
constexpr const char* kSimulatedMac = "02:00:00:4b:56:01";
constexpr const char* kDefaultLanguage = "EN";
// In the window the app's last words ("Closing the app") stay a moment before it closes.
constexpr float kFinishDelaySeconds = 0.8f;

// "data" becomes "data/" and "data/" stays as it is. An empty name becomes "/", the file system
// root, which is why settingsPath tests for an empty folder before calling this.
std::string withSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool isKnownLanguage(const std::string& code) {
  return code == "KO" || code == "EN" || code == "ZH" || code == "JA";
}

// An empty result means there is no data folder and so nowhere to keep settings; both the reader
// and the writer check for it.
std::string settingsPath(const std::string& dataDir) {
  return dataDir.empty() ? std::string() : withSlash(dataDir) + SimulatedHost::kSettingsFile;
}

// The language kept by an earlier run; empty when there is none or the file is damaged.
std::string keptLanguage(const std::string& dataDir) {
  const std::string path = settingsPath(dataDir);
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) return {};
  Json::Value root;
  Json::CharReaderBuilder reader;
  std::string error;
  // The order of the tests matters: the value is indexed only once it is known to be an object,
  // and read as text only once it is known to be a string. When the JSON parses but the language
  // is missing or unknown, the parser's error is empty and the log gives the second reason
  // instead.
  if (!Json::parseFromStream(reader, in, &root, &error) || !root.isObject() ||
      !root["lang"].isString() || !isKnownLanguage(root["lang"].asString())) {
    kv::log("simulated host: ignoring %s (%s)", path.c_str(),
            error.empty() ? "no known \"lang\"" : error.c_str());
    return {};
  }
  return root["lang"].asString();
}

}  // namespace

SimulatedHost::SimulatedHost(const RunnerOptions& options)
    : m_options(options), m_lang(options.lang), m_log(options.hostLog) {
  // The option from the command line wins, then the kept language, then the default. m_lang is not
  // set again after this, so a language the app picks later goes to the settings file and is
  // answered from the next run on.
  if (m_lang.empty()) m_lang = keptLanguage(options.dataDir);
  if (m_lang.empty()) m_lang = kDefaultLanguage;
  addMethods();
}

// Each thread is joined because its job uses this object's counters, and because destroying a
// std::thread that is still joinable ends the program. The backend is cleared only while it is
// still this object, so a host installed later keeps its place.
SimulatedHost::~SimulatedHost() {
  std::lock_guard<std::mutex> lock(m_threadsMutex);
  for (auto& thread : m_threads)
    thread.join();
  if (m_installed && HostBridge::getBackend() == this) HostBridge::setBackend(nullptr);
}

void SimulatedHost::install() {
  HostBridge::setBackend(this);
  m_installed = true;
}

std::string SimulatedHost::globalValues() const {
  Json::Value v(Json::objectValue);
  v["version"] = m_options.version;
  v["market"] = m_options.market;
  v["os"] = "AND";
  v["lang"] = m_lang;
  v["screen"] = std::to_string(m_options.frameWidth);
  v["mac"] = kSimulatedMac;
  v["app_type"] = m_lang == "KO" ? "FREE" : "G_FREE";
  v["account"] = m_options.account;
  v["url"] = m_options.server;
  for (const char* app : {"quenby", "tarrowine", "ostle", "palvine", "mirrowe", "lumvax"}) {
    v[app] = "0";
  }
  v["android_sdk_version"] = kSimulatedSdkVersion;
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, v);
}

std::string SimulatedHost::rootPath() const {
  return withSlash(m_options.dataDir);
}

// Fills the table that callStatic searches. Handlers read a[0] and a[1] without checking the
// count, so a caller must pass as many arguments as the signature declares.
void SimulatedHost::addMethods() {
  auto text = [](std::string t) {
    HostCallResult r;
    r.found = true;
    r.text = std::move(t);
    return r;
  };
  auto done = [] {
    HostCallResult r;
    r.found = true;
    return r;
  };
  // The handlers outlive this function, so they copy the local helpers text and done with [=];
  // capturing them by reference would leave them dangling.
  m_methods["getGlobalVal"] = {kTextToText,
                               [=, this](const auto&) { return text(globalValues()); }};
  // Asking for the root also creates the folders below it. A folder that cannot be created is only
  // logged, and the path is still answered.
  m_methods["getRootPath"] = {
      kTextToText, [=, this](const auto&) {
        const std::string root = rootPath();
        auto* files = kv::FileUtils::getInstance();
        for (const char* dir :
             {"kelvoria/", "kelvoria/.cache/", "kelvoria/.package/", "sticker_gallery/"}) {
          if (!files->createDirectories(root + dir)) {
            kv::log("simulated host: cannot create %s%s", root.c_str(), dir);
          }
        }
        return text(root);
      }};
  // The id is derived from the account's hash, so the same account gets the same id throughout a
  // run. The remainder keeps the number below 1000000007.
  m_methods["getPushID"] = {
      kTextToText, [=, this](const auto&) {
        return text("sim-push-" +
                    std::to_string(std::hash<std::string>{}(m_options.account) % 1000000007));
      }};
  // The text "no" stands for no face, as an option left empty would otherwise be answered as an
  // empty path.
  m_methods["getDefaultFace"] = {kTextToText, [=, this](const auto&) {
                                   return text(m_options.face.empty() ? "no" : m_options.face);
                                 }};
  m_methods["androidObb"] = {kTwoTextsToBool,
                             [this](const auto& a) { return deliverArchive(a[0], a[1]); }};
  m_methods["showToast"] = {kTextToVoid, [=, this](const auto& a) {
                              toast(a[0]);
                              return done();
                            }};
  m_methods["native_order"] = {kTextToVoid, [=, this](const auto& a) {
                                 order(a[0]);
                                 return done();
                               }};
  m_methods["shotPhoto"] = {kTwoTextsToVoid,
                            [this](const auto& a) { return photoRequest(a, false); }};
  m_methods["getAlbumPhoto"] = {kTwoTextsToVoid,
                                [this](const auto& a) { return photoRequest(a, false); }};
  m_methods["loadDefaultFace"] = {kTwoTextsToVoid,
                                  [this](const auto& a) { return photoRequest(a, true); }};
  // Headless runs wait for the script's "terms" command. With a window but no running scene there
  // is nothing to tap, so the terms are accepted right away and the app still gets its callback.
  m_methods["showTerms"] = {kNoArgsToVoid, [=, this](const auto&) {
                              if (m_options.headless) {
                                m_termsPending = true;
                              } else if (!showTermsDialog()) {
                                kv::log("simulated host: no scene for the terms, accepted");
                                startTermsJob();
                              }
                              return done();
                            }};
}

// A call with an unknown name or another signature gets a default result and is not written to the
// host log. A matching call is logged before its handler runs, so the log keeps the order of the
// calls.
HostCallResult SimulatedHost::callStatic(const std::string& name, const std::string& signature,
                                         const std::vector<std::string>& args) {
  const auto it = m_methods.find(name);
  // Like a JVM, a method is found only under its exact signature.
  if (it == m_methods.end() || it->second.signature != signature) return {};
  m_log.write(name, args);
  return it->second.handler(args);
}

// As a phone host that keeps package archives of its own (an expansion file): the archive named
// by the address's last part, when the --obb folder holds it, is copied to the path handed over.
HostCallResult SimulatedHost::deliverArchive(const std::string& url, const std::string& path) {
  HostCallResult r;
  r.found = true;
  // "packs/a.zip" gives "a.zip". Without a slash rfind returns npos, and adding 1 wraps to 0, so
  // the whole text is the name. A trailing slash gives an empty name, which the next line turns
  // down.
  const std::string name = url.substr(url.rfind('/') + 1);
  if (m_options.obbDir.empty() || name.empty()) return r;
  const std::filesystem::path from = std::filesystem::path(m_options.obbDir) / name;
  std::error_code error;
  if (!std::filesystem::is_regular_file(from, error)) return r;
  std::filesystem::copy_file(from, path, std::filesystem::copy_options::overwrite_existing, error);
  if (error) {
    kv::log("simulated host: cannot deliver %s: %s", name.c_str(), error.message().c_str());
    return r;
  }
  // The flag is the boolean the app receives, and it is set only after a complete copy. Every
  // earlier return reports that the method exists but delivered nothing.
  r.flag = true;
  return r;
}

void SimulatedHost::toast(const std::string& text) {
  kv::log("simulated host: toast %s", text.c_str());
  HostToast::show(text);
}

// Written to a new file that then replaces the old one, so a killed run never leaves half a file.
void SimulatedHost::keepLanguage(const std::string& language) {
  const std::string path = settingsPath(m_options.dataDir);
  if (path.empty() || !isKnownLanguage(language)) return;
  Json::Value root(Json::objectValue);
  root["lang"] = language;
  const std::string next = path + ".new";
  {
    std::ofstream out(next, std::ios::binary | std::ios::trunc);
    out << Json::writeString(Json::StreamWriterBuilder(), root) << "\n";
    if (!out) {
      kv::log("simulated host: cannot write %s", next.c_str());
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(next, path, ec);
  if (ec) kv::log("simulated host: cannot write %s: %s", path.c_str(), ec.message().c_str());
}

// Commands are recognised by their prefix, since rfind with position 0 can match only at the
// start. The rest is the argument: "chage_language;KO" leaves "KO". An unrecognised command is
// still logged and may still show a notice.
void SimulatedHost::order(const std::string& command) {
  kv::log("simulated host: native_order %s", command.c_str());
  const std::string notice = HostNotice::textFor(command);
  const bool noticeShown = !notice.empty() && HostNotice::show(notice);
  if (command.rfind("finish;", 0) == 0) {
    m_finishReceived = true;
    kv::Director* director = kv::Director::getInstance();
    kv::Scene* scene = director->getRunningScene();
    // The delay is there only to let a notice be read, and it needs a scene to run the timer.
    // Without a window, a shown notice or a scene, the director ends at once.
    if (m_options.headless || !noticeShown || !scene) {
      director->end();
    } else {
      scene->scheduleOnce([director](float) { director->end(); }, kFinishDelaySeconds,
                          "host_finish");
    }
  } else if (command.rfind("chage_language;", 0) == 0) {
    keepLanguage(command.substr(std::string("chage_language;").size()));
  } else if (command.rfind("scan_image;", 0) == 0) {
    if (m_report) m_report("saved picture: " + command.substr(std::string("scan_image;").size()));
  } else if (command.rfind("edit_face;", 0) == 0) {
    // The host's face editor answers through the photo callback of the last face request.
    m_editFaceSent = true;
    if (!m_options.headless) startFaceJob(m_options.photo.empty() ? kStockFace : m_options.photo);
  }
}

HostCallResult SimulatedHost::photoRequest(const std::vector<std::string>& /*args*/,
                                           bool stockFace) {
  HostCallResult r;
  r.found = true;
  if (m_options.headless) {
    m_photoPending = true;
  } else {
    // The condition covers both tests: the stock face is used when the app asked for it or when no
    // photo option was given.
    startFaceJob(stockFace || m_options.photo.empty() ? kStockFace : m_options.photo);
  }
  return r;
}

// One answer serves a photo request and an edit_face command alike and clears both flags. They are
// cleared only after the file was found, so a script that named a wrong path can try again.
bool SimulatedHost::answerPhoto(const std::string& photoArg, std::string& error) {
  if (!m_photoPending && !m_editFaceSent) {
    error = "photo: no photo request is pending";
    return false;
  }
  // A script names files as a shell does: relative to the working folder, not the assets.
  std::error_code ec;
  const std::string photo = std::filesystem::absolute(photoArg, ec).string();
  if (ec || !kv::FileUtils::getInstance()->isFileExist(photo)) {
    error = "photo: no such file " + photo;
    return false;
  }
  m_photoPending = false;
  m_editFaceSent = false;
  startFaceJob(photo);
  return true;
}

void SimulatedHost::cancelPhoto() {
  // The user backed out of the camera or gallery: the host never answers.
  m_photoPending = false;
  m_editFaceSent = false;
}

bool SimulatedHost::acceptTerms(std::string& error) {
  if (!m_termsPending) {
    error = "terms: the terms were not shown";
    return false;
  }
  // Cleared before the job starts, so a second "terms" without a new request is an error and the
  // callback is not sent twice.
  m_termsPending = false;
  startTermsJob();
  return true;
}

// Builds the dialog as a backdrop holding a panel, which holds the text and the button. The scene
// and the layer are checked first, so a false return leaves nothing on screen.
bool SimulatedHost::showTermsDialog() {
  kv::Scene* scene = kv::Director::getInstance()->getRunningScene();
  kv::RefPtr<kv::UILayer> dialog = kv::UILayer::create();
  if (!scene || !dialog) return false;
  const kv::Size visible = kv::Director::getInstance()->getVisibleSize();

  // A dimmed backdrop that swallows taps, a panel with the text and an accept button.
  kv::RefPtr<kv::Layout> backdrop = kv::Layout::create();
  backdrop->setSize(visible);
  backdrop->setBackGroundColorEnabled(true);
  backdrop->setBackGroundColor({20, 20, 30});
  backdrop->setBackGroundColorOpacity(170);
  backdrop->setTouchEnabled(true);
  dialog->addWidget(backdrop.get());

  kv::RefPtr<kv::Layout> panel = kv::Layout::create();
  panel->setSize(kTermsPanelSize);
  panel->setBackGroundColorEnabled(true);
  panel->setBackGroundColor({250, 250, 250});
  panel->setAnchorPoint({0.5f, 0.5f});
  panel->setPosition({visible.width / 2, visible.height / 2});
  backdrop->addChild(panel.get());

  kv::RefPtr<kv::Text> text =
      kv::Text::create("Terms of use\n\nPlease accept the terms of use to start.", "", 30);
  text->setColor({40, 40, 40});
  text->setTextAreaSize({kTermsPanelSize.width - 60, 180});
  text->setTextHorizontalAlignment(kv::TextHAlignment::Center);
  text->setPosition({kTermsPanelSize.width / 2, kTermsPanelSize.height - 120});
  panel->addChild(text.get());

  kv::RefPtr<kv::Layout> accept = kv::Layout::create();
  accept->setName("btn_accept_terms");
  accept->setSize(kTermsButtonSize);
  accept->setBackGroundColorEnabled(true);
  accept->setBackGroundColor({246, 136, 88});
  accept->setAnchorPoint({0.5f, 0.0f});
  accept->setPosition({kTermsPanelSize.width / 2, 40});
  accept->setTouchEnabled(true);
  kv::RefPtr<kv::Text> acceptText = kv::Text::create("Accept", "", 34);
  acceptText->setPosition({kTermsButtonSize.width / 2, kTermsButtonSize.height / 2});
  accept->addChild(acceptText.get());
  panel->addChild(accept.get());

  kv::UILayer* layer = dialog.get();
  // The listener belongs to a button inside the dialog, so it holds the layer as a plain pointer;
  // a RefPtr here would make the dialog keep itself alive.
  accept->addTouchEventListener([this, layer](kv::Widget*, kv::TouchEventType type) {
    // A touch reports several stages; only lifting the finger on the button accepts, so the terms
    // are not answered at the first contact.
    if (type != kv::TouchEventType::Ended) return;
    layer->removeFromParent();
    startTermsJob();
  });
  dialog->setTouchPriority(kTermsDialogTouchPriority);
  scene->addChild(dialog.get(), kTermsDialogZOrder);
  return true;
}

// The path is fixed here, before the thread starts, and the counter gives each job its own file:
// face_0.png, then face_1.png. Overlapping jobs therefore never write to the same picture.
void SimulatedHost::startFaceJob(const std::string& photo) {
  const std::string facePath =
      rootPath() + kFaceFolder + "face_" + std::to_string(m_faceCounter++) + ".png";
  if (!kv::FileUtils::getInstance()->createDirectories(rootPath() + kFaceFolder)) {
    kv::log("simulated host: cannot create %s%s", rootPath().c_str(), kFaceFolder);
  }
  // Raised before the thread exists, so facesInProgress never reads zero between the request and
  // the start of the work.
  ++m_facesInProgress;
  runOnHostThread([this, photo, facePath] {
    std::string error;
    if (makeFacePicture(photo, facePath, error)) {
      HostBridge::nativeCallbackPhoto(facePath);
    } else {
      // A failed picture is only logged: no callback is made, so the app hears nothing, just as
      // after a cancelled photo.
      kv::log("simulated host: %s", error.c_str());
    }
    --m_facesInProgress;
  });
}

void SimulatedHost::startTermsJob() {
  runOnHostThread([] { HostBridge::nativeCallbackTerms(); });
}

// The lock guards the list of threads against another caller and the destructor. Finished threads
// stay in the list until the destructor joins them.
void SimulatedHost::runOnHostThread(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(m_threadsMutex);
  // Counted until the work has posted its answer, so that `idle` waits for every host job.
  ++m_hostJobs;
  m_threads.emplace_back([this, work = std::move(work)] {
    work();
    --m_hostJobs;
  });
}

}  // namespace kvdesk

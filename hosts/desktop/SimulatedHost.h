// The Android host as the desktop runner plays it: answers the host calls from the runner's
// options, creates the storage folders, shows toasts over the frame and a short note of what a
// phone would do for the commands a user sees (HostNotice), keeps the language picked in the app
// in the data folder as a phone's host keeps it, ends the runner on "finish;", prepares face
// pictures and answers photo and terms requests from threads of its own. Every call and command
// it receives goes to the host log. Headless runs answer photo and
// terms requests when the script says so (photo, photo-cancel, terms); the window answers them
// by itself.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/bridge/HostBackend.h"
#include "hosts/desktop/HostLog.h"
#include "hosts/desktop/RunnerOptions.h"

namespace kvdesk {

class ScriptRunner;

class SimulatedHost : public HostBackend {
 public:
  // Where the language picked in the app is kept, below the data folder.
  static constexpr const char* kSettingsFile = "host_settings.json";

  explicit SimulatedHost(const RunnerOptions& options);
  // Waits for its host threads and uninstalls itself if it is the bridge's backend.
  ~SimulatedHost() override;
  SimulatedHost(const SimulatedHost&) = delete;
  SimulatedHost& operator=(const SimulatedHost&) = delete;

  // Makes this the backend of every host call (HostBridge::setBackend(this)).
  void install();

  // Adds the script commands "photo PATH", "photo-cancel" and "terms", and a pending check
  // that keeps `idle` waiting while a host thread (face picture, terms answer) is at work.
  void registerScriptCommands(ScriptRunner& runner);

  HostCallResult callStatic(const std::string& name, const std::string& signature,
                            const std::vector<std::string>& args) override;

  // Told of what a user of the runner wants to know: "saved picture: PATH".
  using Report = std::function<void(const std::string& line)>;
  void setReport(Report report) { m_report = std::move(report); }
  // True once the app sent "finish;".
  bool finishReceived() const { return m_finishReceived; }
  // The language the host answers: --lang when given, else the one the app picked last, else EN.
  const std::string& language() const { return m_lang; }

  // The JSON value text getGlobalVal answers.
  std::string globalValues() const;
  // The storage root: the data folder with a trailing "/".
  std::string rootPath() const;
  // True while a photo request waits for its answer (script mode).
  bool photoRequestPending() const { return m_photoPending; }
  bool termsPending() const { return m_termsPending; }
  // Face pictures being prepared right now.
  int facesInProgress() const { return m_facesInProgress.load(); }
  // Host threads (face pictures, terms answers) that have not posted their answer yet.
  int hostJobsInProgress() const { return m_hostJobs.load(); }

  // What a script command does: prepare the face from `photo` and answer the pending request
  // from a host thread; decline it; accept the terms from a host thread.
  bool answerPhoto(const std::string& photo, std::string& error);
  void cancelPhoto();
  bool acceptTerms(std::string& error);

 private:
  using Handler = std::function<HostCallResult(const std::vector<std::string>&)>;
  struct Method {
    std::string signature;
    Handler handler;
  };

  void addMethods();
  HostCallResult photoRequest(const std::vector<std::string>& args, bool stockFace);
  HostCallResult deliverArchive(const std::string& url, const std::string& path);
  void order(const std::string& command);
  void toast(const std::string& text);
  void keepLanguage(const std::string& language);
  void startFaceJob(const std::string& photo);
  // Accepts the terms from a host thread, as the host's dialog does.
  void startTermsJob();
  // The window's terms dialog over the running scene; false when there is no scene to show it.
  bool showTermsDialog();
  void runOnHostThread(std::function<void()> work);

  RunnerOptions m_options;
  std::string m_lang;
  HostLog m_log;
  Report m_report;
  bool m_finishReceived = false;
  std::map<std::string, Method> m_methods;
  bool m_installed = false;
  bool m_photoPending = false;
  bool m_editFaceSent = false;
  bool m_termsPending = false;
  std::atomic<int> m_facesInProgress{0};
  std::atomic<int> m_faceCounter{0};
  std::atomic<int> m_hostJobs{0};

  std::mutex m_threadsMutex;
  std::vector<std::thread> m_threads;
};

}  // namespace kvdesk

// The local content server: real HTTP on loopback (cpp-httplib). It answers the app's commands on
// the action path from a catalogue folder, serves its files/ folder by plain GET, misbehaves on
// request (FaultRules) and logs each request with its header lines in order. Tests run it
// in-process on a free port; the kelvoria-content-server program wraps it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

#include "tools/content-server/Catalogue.h"
#include "tools/content-server/FaultRules.h"
#include "tools/content-server/RequestLog.h"

namespace kvserver {

class ConnectionStream;

class ContentServer {
 public:
  static constexpr const char* kDefaultActionPath = "/sticker309/action";

  struct Options {
    std::string root;  // catalogue folder: catalogue.json and files/
    int port = 0;      // 0 picks a free port
    std::string actionPath = kDefaultActionPath;
    std::string logFile;  // empty: no request log
    FaultRules faults;
  };

  explicit ContentServer(Options options);
  ~ContentServer();
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Loads the catalogue, binds 127.0.0.1 and starts serving on a thread of its own.
  bool start(std::string& error);
  // Ends delays at once, closes every connection and waits for the threads.
  void stop();
  // Requests whose path or command matches `pattern` (a shell glob) wait until release() or
  // stop(): for tests that need an answer still outstanding at a given moment, however fast the
  // machine is.
  void hold(const std::string& pattern);
  void release();
  int port() const { return m_port; }
  // "http://127.0.0.1:PORT"
  std::string baseUrl() const;
  // The address the app is given: base URL + action path.
  std::string actionUrl() const { return baseUrl() + m_options.actionPath; }

 private:
  class Server;
  friend class Server;
  void handle(ConnectionStream& connection, const LoggedRequest& head,
              const httplib::Request& request, httplib::Response& response);
  // A file of files/ answered as it is, read from the disk while it is sent (as a web server does:
  // a client that stops after the headers costs next to nothing). False when there is none.
  bool streamFile(const std::string& path, httplib::Response& response) const;
  void serveFile(const std::string& path, std::string& body, std::string& contentType,
                 int& status) const;
  // Sleeps for `ms` unless the server is stopped first.
  void pause(long ms);
  // Waits while a hold matches one of `keys`.
  void waitWhileHeld(const std::vector<std::string>& keys);

  Options m_options;
  Catalogue m_catalogue;
  RequestLog m_log;
  std::unique_ptr<Server> m_server;
  std::thread m_thread;
  std::atomic<bool> m_stopping{false};
  std::mutex m_pauseMutex;
  std::condition_variable m_pauseWake;
  std::string m_holdPattern;  // guarded by m_pauseMutex; empty: nothing held
  int m_port = 0;
};

}  // namespace kvserver

// Shared pieces of the network tests: a temporary folder, a content server on a free loopback
// port with a small catalogue and a request log, and a bounded main-thread drain loop.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/scene/Director.h"
#include "support/Emulation.h"
#include "support/TempDir.h"
#include "tools/content-server/ContentServer.h"

namespace nettest {

namespace fs = std::filesystem;

using kvtest::TempDir;

// The parent folders come first because an ofstream does not create them. Binary mode keeps bytes
// such as "\r\n" unchanged, an existing file is replaced, and the temporary stream closes at the
// end of the statement, so the data can be read back on return.
inline void writeFile(const fs::path& path, const std::string& data) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// A file that cannot be opened reads as an empty string, just like an empty one, so a test that
// cares about the difference must check for existence too.
inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs main-thread tasks until `done` holds or the wait limit is reached (a hang fails the test
// instead of blocking it).
inline bool drainUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + kvtest::realTimeLimit(limit);
  for (;;) {
    kv::Director::getInstance()->getTaskQueue().drain();
    // Asked after each drain and before the deadline, so a condition met by the last drain still
    // counts, and `done` runs at least once even with a zero limit.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

struct LoggedLine {
  std::string method, path, query;
  std::vector<std::pair<std::string, std::string>> headers;
  // The match is case-sensitive and the first of several equal names wins. The "<missing>" text
  // keeps an absent header apart from one sent with an empty value.
  std::string header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
      if (n == name) return v;
    }
    return "<missing>";
  }
};

// A content server over a catalogue in a temporary folder, with faults given per test.
class ServerFixture {
 public:
  explicit ServerFixture(kvserver::FaultRules faults = {}) {
    writeFile(dir.path / "catalogue.json", R"({
      "format": 1,
      "user": {"code": "U42", "nickname": "Nick"},
      "notice_no": 3,
      "notices": [{"type": "1", "markets": [{"market": "GO", "version": "3.0.9",
                                             "url": "market://x"}]}],
      "ads": [{"id": "7", "action": "1", "target": "pk1.zip", "image": "b/ad.png"}],
      "banners": [{"link": "pk1.zip", "action": "1", "image": "b/one.png"},
                  {"link": "http://example.invalid/", "action": "2", "image": "b/two.png"}],
      "packages": [{"code": "pk1.zip", "subtitle": {"ko": "부", "en": "sub"},
                    "title": {"ko": "하나", "en": "One"}, "type": "body", "category": "top",
                    "flag": "2", "price": 0, "downloads": 12, "icon": "i/1.png",
                    "preview": "p/1.png", "archive": "a/pk1.zip"}]
    })");
    // 14 bytes with mixed line ends: two "\r\n" and a lone "\n" between "be" and "ta".
    writeFile(dir.path / "files" / "line.txt", "alpha\r\nbe\nta\r\n");
    writeFile(dir.path / "files" / "big.bin", std::string(100000, 'x'));
    kvserver::ContentServer::Options options;
    options.root = dir.path.string();
    options.logFile = (dir.path / "requests.log").string();
    options.faults = std::move(faults);
    server = std::make_unique<kvserver::ContentServer>(options);
    std::string error;
    started = server->start(error);
    // A fatal ASSERT cannot be used in a constructor, so the result is also kept in `started`.
    EXPECT_TRUE(started) << error;
  }
  ~ServerFixture() { server->stop(); }

  std::vector<LoggedLine> requests() const {
    std::vector<LoggedLine> out;
    std::ifstream in(dir.path / "requests.log");
    std::string line;
    while (std::getline(in, line)) {
      Json::Value v;
      Json::CharReaderBuilder b;
      std::string err;
      std::istringstream s(line);
      // A line that does not parse as JSON, such as an empty one, is left out and reading goes on.
      if (!Json::parseFromStream(b, s, &v, &err)) continue;
      LoggedLine l{v["method"].asString(), v["path"].asString(), v["query"].asString(), {}};
      for (const auto& h : v["headers"])
        l.headers.emplace_back(h[0].asString(), h[1].asString());
      out.push_back(l);
    }
    return out;
  }

  // Declared before `server` so that it is destroyed after it: the server works on this folder.
  TempDir dir;
  std::unique_ptr<kvserver::ContentServer> server;
  bool started = false;
};

// A loopback port on which nobody listens.
inline int closedPort() {
  kvserver::ContentServer::Options o;
  TempDir d;
  writeFile(d.path / "catalogue.json", "{}");
  o.root = d.path.string();
  kvserver::ContentServer s(o);
  std::string error;
  if (!s.start(error)) return 9;
  // Read while the server still runs; stopping it then leaves the port without a listener.
  const int port = s.port();
  s.stop();
  return port;
}

}  // namespace nettest

#include "hosts/desktop/ScriptRunner.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/platform/GLView.h"
#include "engine/scene/Director.h"
#include "hosts/desktop/Screenshot.h"

namespace kvdesk {

namespace {

constexpr double kDefaultIdleBound = 10.0;  // seconds, virtual for frames and real for waits
// How often a wait for outside work looks again; short against any answer it waits for.
constexpr auto kIdlePoll = std::chrono::milliseconds(2);

// How many times longer real-time waits may take: KELVORIA_REAL_TIME_SCALE (a whole number >= 1),
// set where the runner and its workers run many times slower than natively (under an emulator),
// so that a bound written for native speed still means "only when something hangs".
double realTimeScale() {
  const char* text = std::getenv("KELVORIA_REAL_TIME_SCALE");
  if (!text || !*text) return 1;
  char* end = nullptr;
  const long scale = strtol(text, &end, 10);
  return *end == '\0' && scale >= 1 && scale <= 1000 ? static_cast<double>(scale) : 1;
}

// The whole text has to be a number: "1.5s" is refused, and so are "inf", "nan" and an overflow
// such as "1e999". `out` is written even on failure.
bool parseNumber(const std::string& s, double& out) {
  char* end = nullptr;
  out = strtod(s.c_str(), &end);
  return !s.empty() && *end == '\0' && std::isfinite(out);
}

bool parseId(const std::string& s, int& out) {
  char* end = nullptr;
  long v = strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != '\0' || v < 0 || v > 9) return false;
  out = static_cast<int>(v);
  return true;
}

// "ID X Y" in frame pixels.
bool parseTouch(const std::vector<std::string>& a, int& id, double& x, double& y,
                std::string& error) {
  if (a.size() != 3 || !parseId(a[0], id) || !parseNumber(a[1], x) || !parseNumber(a[2], y)) {
    error = "expected: ID X Y (finger 0..9, frame pixels)";
    return false;
  }
  return true;
}

// "z", "ctrl+z", "ctrl+shift+z": modifiers first, then one letter, in lower case.
bool parseKey(const std::string& text, kv::KeyEvent& key) {
  // "ctrl+shift+z" loses "ctrl+", then "shift+", and leaves "z". The loop takes the modifiers in
  // either order; on failure `key` may already carry some, so the caller drops it.
  std::string rest = text;
  for (;;) {
    if (rest.rfind("ctrl+", 0) == 0) {
      key.ctrl = true;
      rest = rest.substr(5);
    } else if (rest.rfind("shift+", 0) == 0) {
      key.shift = true;
      rest = rest.substr(6);
    } else {
      break;
    }
  }
  if (rest.size() != 1 || rest[0] < 'a' || rest[0] > 'z') return false;
  key.key = rest[0];
  return true;
}

// Splits at any run of white space, which also removes the carriage return of a CRLF line. There
// is no quoting, so an argument cannot hold a space.
std::vector<std::string> splitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w)
    words.push_back(w);
  return words;
}

}  // namespace

void ScriptRunner::step() {
  kv::Director* d = kv::Director::getInstance();
  if (kv::GLView* view = d->getOpenGLView()) view->pollEvents();
  d->mainLoop();
}

bool ScriptRunner::stopped() {
  kv::Director* d = kv::Director::getInstance();
  kv::GLView* view = d->getOpenGLView();
  return d->isEnded() || (view && view->shouldClose());
}

void ScriptRunner::runFrames(double seconds) {
  kv::Director* d = kv::Director::getInstance();
  int frames = static_cast<int>(std::ceil(seconds / d->getAnimationInterval() - 1e-9));
  for (int i = 0; i < frames && !stopped(); ++i)
    step();
}

void ScriptRunner::idle(double bound) {
  kv::Director* d = kv::Director::getInstance();
  // While outside work is pending (a request, a download, a host thread) the virtual clock stands
  // still: the runner waits in real time and runs what the workers post (completions, progress)
  // without frames. Headless frames are not throttled, so frames run meanwhile would let virtual
  // time (animations, timeouts) race the real latency of a server or a disk, and the same script
  // would end differently on a fast and a slow machine. Frames run once nothing outside is left.
  double frameSeconds = 0;
  bool ranFrame = false;
  const auto waitStart = std::chrono::steady_clock::now();
  const auto waitLimit = std::chrono::duration<double>(bound * realTimeScale());
  while (!stopped()) {
    if (hasPendingWork()) {
      if (!d->isPaused()) d->getTaskQueue().drain();
      if (!hasPendingWork()) continue;
      if (std::chrono::steady_clock::now() - waitStart >= waitLimit) {
        fprintf(stderr, "kelvoria: idle: outside work still pending after %g s\n",
                bound * realTimeScale());
        return;
      }
      if (kv::GLView* view = d->getOpenGLView()) view->pollEvents();
      std::this_thread::sleep_for(kIdlePoll);
    } else if (!ranFrame || (d->getTaskQueue().pending() > 0 && frameSeconds < bound)) {
      step();
      frameSeconds += d->getAnimationInterval();
      ranFrame = true;
    } else {
      return;
    }
  }
}

ScriptRunner::ScriptRunner() {
  auto* d = kv::Director::getInstance();
  registerCommand("down", [d](const std::vector<std::string>& a, std::string& e) {
    int id;
    double x, y;
    if (!parseTouch(a, id, x, y, e)) return false;
    d->handleTouchDown(id, static_cast<float>(x), static_cast<float>(y));
    step();
    return true;
  });
  registerCommand("move", [d](const std::vector<std::string>& a, std::string& e) {
    int id;
    double x, y;
    if (!parseTouch(a, id, x, y, e)) return false;
    d->handleTouchesMove({id}, {kv::Vec2(static_cast<float>(x), static_cast<float>(y))});
    step();
    return true;
  });
  registerCommand("up", [d](const std::vector<std::string>& a, std::string& e) {
    int id;
    double x, y;
    if (!parseTouch(a, id, x, y, e)) return false;
    d->handleTouchUp(id, static_cast<float>(x), static_cast<float>(y));
    step();
    return true;
  });
  registerCommand("cancel", [d](const std::vector<std::string>& a, std::string& e) {
    int id;
    double x, y;
    if (!parseTouch(a, id, x, y, e)) return false;
    d->handleTouchCancel(id, static_cast<float>(x), static_cast<float>(y));
    step();
    return true;
  });
  registerCommand("back", [d](const std::vector<std::string>& a, std::string& e) {
    if (!a.empty()) {
      e = "back takes no arguments";
      return false;
    }
    d->handleBackKey();
    step();
    return true;
  });
  registerCommand("key", [d](const std::vector<std::string>& a, std::string& e) {
    kv::KeyEvent key;
    if (a.size() != 1 || !parseKey(a[0], key)) {
      e = "expected: key [ctrl+][shift+]LETTER";
      return false;
    }
    d->handleKeyDown(key);
    step();
    return true;
  });
  registerCommand("wait", [](const std::vector<std::string>& a, std::string& e) {
    double s;
    if (a.size() != 1 || !parseNumber(a[0], s) || s < 0 || s > 3600) {
      e = "expected: wait SECONDS (0..3600)";
      return false;
    }
    runFrames(s);
    return true;
  });
  registerCommand("idle", [this](const std::vector<std::string>& a, std::string& e) {
    double bound = kDefaultIdleBound;
    if (a.size() > 1 || (a.size() == 1 && (!parseNumber(a[0], bound) || bound < 0))) {
      e = "expected: idle [SECONDS]";
      return false;
    }
    idle(bound);
    return true;
  });
  registerCommand("shot", [this](const std::vector<std::string>& a, std::string& e) {
    if (a.size() != 1) {
      e = "expected: shot FILE";
      return false;
    }
    if (!takeScreenshot(a[0], e)) return false;
    if (m_shotReport) m_shotReport(a[0]);
    return true;
  });
}

// A name registered again replaces the earlier command, built-in ones included.
void ScriptRunner::registerCommand(const std::string& name, Command command) {
  m_commands[name] = std::move(command);
}

void ScriptRunner::addPendingCheck(PendingCheck check) {
  m_pending.push_back(std::move(check));
}

// Stops at the first check that is true. `idle` calls this about every 2 ms while it waits, so
// checks have to be cheap.
bool ScriptRunner::hasPendingWork() const {
  for (auto& check : m_pending)
    if (check()) return true;
  return false;
}

bool ScriptRunner::runFile(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open script";
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  return runText(text.str(), path, error);
}

bool ScriptRunner::runText(const std::string& text, const std::string& name, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (stopped()) break;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::vector<std::string> words = splitWords(line);
    if (words.empty()) continue;
    auto it = m_commands.find(words[0]);
    std::string message;
    if (it == m_commands.end()) {
      message = "unknown command '" + words[0] + "'";
    } else {
      std::vector<std::string> args(words.begin() + 1, words.end());
      if (it->second(args, message)) continue;
      if (message.empty()) message = words[0] + " failed";
    }
    error = name + ":" + std::to_string(number) + ": " + message;
    return false;
  }
  return true;
}

}  // namespace kvdesk

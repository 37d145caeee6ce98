/*
 * Gives a ScriptRunner commands that act on or measure whatever scene the Director is running when
 * the command is executed. A handler checks its arguments, then drives the Director or builds a
 * line of text, and reports failure by returning false with a message, which the runner prefixes
 * with the script's name and line. The measuring commands share appendLine, so repeated calls
 * collect their results in one file. The handlers capture nothing and look the Director up on each
 * call, so a change of scene between two commands needs no care here.
 */
#include "hosts/desktop/SceneScriptCommands.h"

#include <cxxabi.h>
#include <unistd.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <vector>

#include "engine/platform/FileHandle.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "hosts/desktop/ScriptRunner.h"

namespace kvdesk {

namespace {

// "kv::Button" -> "Button"; "kvdesk::WidgetGallery" -> "WidgetGallery".
std::string typeName(const kv::Node& node) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free as the deleter. On failure it
  // returns null, and the raw typeid name is used instead.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(typeid(node).name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : typeid(node).name();
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Writes the node's own line before its children's, so a parent stands directly above its subtree.
// The recursion shares one output string.
void describe(kv::Node* node, int depth, std::string& out) {
  // A node's position is in its parent's space, so the parent does the conversion. A node without
  // a parent reports its position as it is.
  const kv::Vec2 world = node->getParent()
                             ? node->getParent()->convertToWorldSpace(node->getPosition())
                             : node->getPosition();
  const kv::Size size = node->getContentSize();
  auto* widget = dynamic_cast<kv::Widget*>(node);
  char line[512];
  // "%*s" with an empty string yields the indentation: depth 3 gives six spaces.
  snprintf(line, sizeof line,
           "%*s%s name=\"%s\" tag=%d pos=(%.1f,%.1f) size=(%.1f,%.1f) visible=%d enabled=%s\n",
           depth * 2, "", typeName(*node).c_str(), node->getName().c_str(), node->getTag(), world.x,
           world.y, size.width, size.height, node->isVisible() ? 1 : 0,
           widget ? (widget->isEnabled() ? "1" : "0") : "-");
  out += line;
  for (const kv::RefPtr<kv::Node>& child : node->getChildren())
    describe(child.get(), depth + 1, out);
}

// `command FILE`: appends `line` to FILE.
bool appendLine(const char* command, const std::vector<std::string>& a, const std::string& line,
                std::string& e) {
  // The count is checked here so that handlers with a single FILE argument can pass their list on
  // unchanged.
  if (a.size() != 1) {
    e = std::string("expected: ") + command + " FILE";
    return false;
  }
  kv::FileHandle file = kv::openFile(a[0], "a");
  if (!file || std::fputs(line.c_str(), file.get()) < 0) {
    e = std::string(command) + ": cannot write " + a[0];
    return false;
  }
  return true;
}

// "rss KIB": the process's resident size now (Linux: /proc/self/statm, in pages).
std::string residentLine() {
  // The first number in statm is the total size. It is read to get at the second, the resident
  // pages.
  long pages = -1, resident = -1;
  if (kv::FileHandle statm = kv::openFile("/proc/self/statm", "r"))
    if (std::fscanf(statm.get(), "%ld %ld", &pages, &resident) != 2) resident = -1;
  // Pages become KiB through the page size: with 4096-byte pages, 2500 pages are 2500 * 4 = 10000
  // KiB. If the file can't be read the line says -1 and the command itself still succeeds.
  const long kib = resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
  return "rss " + std::to_string(kib) + "\n";
}

// Sorts its own copy, so the caller's order survives. The list must not be empty; frametime
// guarantees that by refusing fewer than one round. An even count averages the middle two: 2, 4,
// 6, 10 gives 5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "plain MS saving MS": milliseconds per frame of the scene as it stands, drawn whole each time
// and finished on the GPU (glFinish), without and with the renderer's fill saving. Rounds of
// FRAMES frames alternate between the two, so both meet the same machine load; each gives the
// median of its rounds.
std::string frameTimeLine(int rounds, int frames) {
  kv::Director* d = kv::Director::getInstance();
  kv::Renderer* renderer = d->getRenderer();
  // This text is appended to the file like a result, so the command does not fail without a
  // renderer.
  if (!renderer) return "no renderer\n";
  const bool was = renderer->isFillSaving();
  std::vector<double> perMode[2];
  for (int round = 0; round < rounds; ++round) {
    for (int saving = 0; saving < 2; ++saving) {
      renderer->setFillSaving(saving == 1);
      d->drawScene();  // one frame untimed: the switch's first frame
      // Waits until the GPU has finished the untimed frame, so that none of its work falls into
      // the measured interval.
      glFinish();
      const auto start = std::chrono::steady_clock::now();
      for (int f = 0; f < frames; ++f) {
        d->drawScene();
        glFinish();
      }
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      // Stores the round's mean per frame: 10 frames in 25 ms count as 2.5. The median is then
      // taken over these means.
      perMode[saving].push_back(took.count() / frames);
    }
  }
  // Puts back the mode found at the start, since the loop ends with saving switched on.
  renderer->setFillSaving(was);
  char line[96];
  std::snprintf(line, sizeof line, "plain %.3f saving %.3f\n", median(perMode[0]),
                median(perMode[1]));
  return line;
}

}  // namespace

// A hidden child is skipped with its whole subtree, so a widget that is itself visible under a
// hidden parent is not found. The root's own name and visibility are not tested, and disabled
// widgets do match.
kv::Widget* findVisibleWidget(kv::Node* root, const std::string& name) {
  if (!root) return nullptr;
  for (const kv::RefPtr<kv::Node>& child : root->getChildren()) {
    if (!child->isVisible()) continue;
    if (auto* w = dynamic_cast<kv::Widget*>(child.get()); w && w->getName() == name) return w;
    if (kv::Widget* found = findVisibleWidget(child.get(), name)) return found;
  }
  return nullptr;
}

std::string describeTree(kv::Node* root) {
  std::string out;
  if (root) describe(root, 0, out);
  return out;
}

std::string frameCountsLine() {
  const kv::Director* d = kv::Director::getInstance();
  std::string line = "steps " + std::to_string(d->getFrameCount()) + " drawn " +
                     std::to_string(d->getDrawnFrameCount());
  if (const kv::Renderer* renderer = d->getRenderer()) {
    const kv::Size frame = d->getFrameSize();
    // The ratios are per screenful, so overdraw takes them above 1: on a 640x1136 frame (727040
    // pixels), 1454080 filled pixels print as 2.000.
    const double screen = double(frame.width) * frame.height;
    char filled[80];
    std::snprintf(filled, sizeof filled, " filled %.3f cleared %.3f",
                  renderer->getPixelsFilled() / screen, renderer->getPixelsCleared() / screen);
    line += filled;
  }
  return line + "\n";
}

void registerSceneCommands(ScriptRunner& runner) {
  runner.registerCommand("tap", [](const std::vector<std::string>& a, std::string& e) {
    if (a.size() != 1) {
      e = "expected: tap NAME";
      return false;
    }
    kv::Director* d = kv::Director::getInstance();
    kv::Widget* w = findVisibleWidget(d->getRunningScene(), a[0]);
    if (!w) {
      e = "tap: no visible widget called \"" + a[0] + "\" in the running scene";
      return false;
    }
    const kv::Size s = w->getContentSize();
    // The centre is taken in the widget's own space, then converted to world and on to frame
    // pixels, which is what the touch handlers are given.
    const kv::Vec2 world = w->convertToWorldSpace(kv::Vec2(s.width / 2, s.height / 2));
    const kv::Vec2 at = d->worldToFrame(world);
    d->handleTouchDown(0, at.x, at.y);
    // Lets a frame run with the finger down. The widget pointer is not used after this step, since
    // the touch may have changed the scene; the release reuses the point computed before.
    ScriptRunner::step();
    d->handleTouchUp(0, at.x, at.y);
    ScriptRunner::step();
    return true;
  });
  runner.registerCommand("frames", [](const std::vector<std::string>& a, std::string& e) {
    return appendLine("frames", a, frameCountsLine(), e);
  });
  runner.registerCommand("frametime", [](const std::vector<std::string>& a, std::string& e) {
    // A wrong argument count and text that atoi reads as 0 both end up below 1, so one check
    // rejects them all.
    const int rounds = a.size() == 3 ? std::atoi(a[0].c_str()) : 0;
    const int frames = a.size() == 3 ? std::atoi(a[1].c_str()) : 0;
    if (rounds < 1 || frames < 1) {
      e = "expected: frametime ROUNDS FRAMES FILE";
      return false;
    }
    return appendLine("frametime", {a[2]}, frameTimeLine(rounds, frames), e);
  });
  runner.registerCommand("memory", [](const std::vector<std::string>& a, std::string& e) {
    return appendLine("memory", a, residentLine(), e);
  });
  runner.registerCommand("tree", [](const std::vector<std::string>& a, std::string& e) {
    if (a.size() != 1) {
      e = "expected: tree FILE";
      return false;
    }
    kv::Scene* scene = kv::Director::getInstance()->getRunningScene();
    if (!scene) {
      e = "tree: no running scene";
      return false;
    }
    if (!kv::FileUtils::getInstance()->writeStringToFile(a[0], describeTree(scene))) {
      e = "tree: cannot write " + a[0];
      return false;
    }
    return true;
  });
}

}  // namespace kvdesk

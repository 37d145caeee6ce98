#include "tools/layer-check/LayerRules.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <system_error>

namespace kvlayers {

const std::vector<std::string> kEngineModules = {"base",  "platform", "render", "input",
                                                 "scene", "ui",       "anim",   "net"};
const std::vector<std::string> kCoreFolders = {"bridge",          "state",          "store",
                                               "canvas",          "screens/popups", "screens/shop",
                                               "screens/options", "screens/editor", "app"};

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kCheckedFolders = {"engine", "core", "hosts", "tests",
                                                  "bench",  "fuzz", "tools"};
const std::vector<std::string> kSourceExtensions = {".h", ".hpp", ".inl", ".c", ".cc", ".cpp"};

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Where a file stands: its area (the top folder, or hosts/NAME), and inside engine/ and core/
// its module with its rank in the order (-1: in no module of the order).
struct Place {
  std::string area;  // "engine", "core", "hosts/desktop", "tests", "bench", "tools", ...
  std::string unit;  // "engine/render", "core/screens/shop"; else the area
  int rank = -1;
};

Place placeOf(const std::string& rel) {
  const auto ranked = [&](const std::string& area, const std::vector<std::string>& order) {
    Place place{area, area, -1};
    for (size_t i = 0; i < order.size(); ++i) {
      if (startsWith(rel, area + "/" + order[i] + "/")) {
        place.unit = area + "/" + order[i];
        place.rank = static_cast<int>(i);
      }
    }
    return place;
  };
  if (startsWith(rel, "engine/")) return ranked("engine", kEngineModules);
  if (startsWith(rel, "core/")) return ranked("core", kCoreFolders);
  const std::string top = rel.substr(0, rel.find('/'));
  if (top == "hosts") {
    const size_t second = rel.find('/', top.size() + 1);
    const std::string area = second == std::string::npos ? top : rel.substr(0, second);
    return {area, area, -1};
  }
  return {top, top, -1};
}

std::string joined(const std::string& area, const std::vector<std::string>& order, int upTo) {
  std::string text;
  for (int i = 0; i <= upTo; ++i)
    text += (i ? ", " : "") + area + "/" + order[i];
  return text;
}

// The rule a resolved include from FROM to TO breaks, if any.
std::optional<std::string> folderRule(const Place& from, const Place& to) {
  if (from.area == "engine") {
    if (to.area != "engine") return "engine/ includes nothing outside engine/";
    if (from.rank >= 0 && to.rank > from.rank)
      return "upward include: " + from.unit + " may include only " +
             joined("engine", kEngineModules, from.rank);
    return std::nullopt;
  }
  if (from.area == "core") {
    if (startsWith(to.area, "hosts")) return "core/ includes nothing of hosts/";
    if (to.area == "engine") return std::nullopt;
    if (to.area != "core") return "core/ includes only core/ and engine/";
    if (from.rank >= 0 && to.rank > from.rank)
      return "upward include: " + from.unit + " may include only " +
             joined("core", kCoreFolders, from.rank) + " and engine/";
    return std::nullopt;
  }
  if (from.area == "hosts/headless") {
    if (to.area == "engine" || to.area == from.area) return std::nullopt;
    return "hosts/headless (the view library below every host) includes only engine/";
  }
  if (from.area == "hosts/jni") {
    if (to.area == "engine" || to.area == "core" || to.area == from.area) return std::nullopt;
    return "hosts/jni includes only engine/, core/ and hosts/jni";
  }
  if (from.area == "hosts/desktop") {
    if (to.area == "engine" || to.area == "core" || to.area == from.area ||
        to.area == "hosts/headless")
      return std::nullopt;
    return "hosts/desktop includes only engine/, core/, hosts/headless and hosts/desktop";
  }
  if (from.area == "bench" && to.area == "tests") return "bench/ includes no test code (tests/)";
  return std::nullopt;
}

// A platform header family and the only places that may include it: the host that wraps it and
// the tests of that host.
struct PlatformHeader {
  std::string name;
  std::regex header;
  std::vector<std::string> allowed;  // folder prefixes ending in '/', or single files
};

const std::vector<PlatformHeader>& platformHeaders() {
  static const std::vector<PlatformHeader> headers = {
      {"SDL", std::regex("^SDL[0-9]*([_./].*)?$"), {"hosts/desktop/", "tests/window/"}},
      {"EGL", std::regex("^EGL/.*"), {"hosts/headless/", "hosts/jni/", "tests/jni-surface/"}},
      // A phone has no fontconfig: the engine and the phone's library never see it.
      {"fontconfig", std::regex("^fontconfig/.*"), {"hosts/headless/"}},
      {"JNI",
       std::regex("^jni(_md)?\\.h$"),
       {"hosts/jni/", "tests/jni/", "tests/jni-surface/", "tests/support/TestJvm.h"}},
  };
  return headers;
}

std::optional<std::string> platformRule(const std::string& rel, const std::string& header) {
  for (const PlatformHeader& family : platformHeaders()) {
    if (!std::regex_match(header, family.header)) continue;
    for (const std::string& allowed : family.allowed)
      if (rel == allowed || (allowed.back() == '/' && startsWith(rel, allowed)))
        return std::nullopt;
    std::string places;
    for (const std::string& allowed : family.allowed)
      places += (places.empty() ? "" : ", ") + allowed;
    return family.name + " headers only in " + places;
  }
  return std::nullopt;
}

bool isTestFrameworkHeader(const std::string& header) {
  return startsWith(header, "gtest/") || startsWith(header, "gmock/");
}

// The repository file an include names, relative to ROOT: next to the including file, then the
// include folders the build gives (the root, core/, tests/). Empty when it is no file of ours.
std::string resolve(const fs::path& root, const std::string& rel, const std::string& header,
                    bool quoted) {
  std::vector<fs::path> candidates;
  if (quoted) candidates.push_back(fs::path(rel).parent_path() / header);
  for (const char* base : {"", "core", "tests"})
    candidates.push_back(fs::path(base) / header);
  for (const fs::path& candidate : candidates) {
    const fs::path normal = candidate.lexically_normal();
    if (normal.empty() || startsWith(normal.generic_string(), "..")) continue;
    std::error_code ec;
    if (fs::is_regular_file(root / normal, ec)) return normal.generic_string();
  }
  return {};
}

void checkFile(const fs::path& root, const std::string& rel, std::vector<Violation>& out) {
  const Place from = placeOf(rel);
  if ((from.area == "engine" || from.area == "core") && from.rank < 0) {
    const auto& order = from.area == "engine" ? kEngineModules : kCoreFolders;
    out.push_back({rel, 0, "",
                   "not in a module of the " + from.area + "'s order (" +
                       joined(from.area, order, static_cast<int>(order.size()) - 1) + ")"});
  }
  static const std::regex includeLine(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::ifstream in(root / rel);
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (text.find("include") == std::string::npos) continue;
    std::smatch match;
    if (!std::regex_search(text, match, includeLine)) continue;
    const bool quoted = match[1] == "\"";
    const std::string header = match[2];
    const std::string written = quoted ? "\"" + header + "\"" : "<" + header + ">";
    std::optional<std::string> rule = platformRule(rel, header);
    if (!rule && from.area == "bench" && isTestFrameworkHeader(header))
      rule = "bench/ includes no test code (gtest/gmock)";
    if (!rule) {
      const std::string target = resolve(root, rel, header, quoted);
      if (!target.empty()) rule = folderRule(from, placeOf(target));
    }
    if (rule) out.push_back({rel, number, written, *rule});
  }
}

bool isSource(const fs::path& path) {
  const std::string extension = path.extension().string();
  return std::find(kSourceExtensions.begin(), kSourceExtensions.end(), extension) !=
         kSourceExtensions.end();
}

}  // namespace

Report checkTree(const fs::path& root) {
  std::vector<std::string> files;
  for (const std::string& folder : kCheckedFolders) {
    std::error_code ec;
    if (!fs::is_directory(root / folder, ec)) continue;
    for (fs::recursive_directory_iterator it(root / folder, ec), end; !ec && it != end;
         it.increment(ec)) {
      if (it->is_regular_file(ec) && isSource(it->path()))
        files.push_back(it->path().lexically_relative(root).generic_string());
    }
  }
  std::sort(files.begin(), files.end());
  Report report;
  report.files = static_cast<int>(files.size());
  for (const std::string& rel : files)
    checkFile(root, rel, report.violations);
  return report;
}

std::string formatViolation(const Violation& violation) {
  if (violation.line == 0) return violation.file + ": " + violation.rule;
  return violation.file + ":" + std::to_string(violation.line) + ": #include " + violation.include +
         ": " + violation.rule;
}

}  // namespace kvlayers

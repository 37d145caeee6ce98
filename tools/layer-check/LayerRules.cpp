#include "tools/layer-check/LayerRules.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <system_error>

namespace kvlayers {

// The position is the rank: base is 0, scene 4, ui 5. Moving a name changes what its module may
// include.
const std::vector<std::string> kEngineModules = {"base",  "platform", "render", "input",
                                                 "scene", "ui",       "anim",   "net"};
// Matched as path prefixes, so "screens/shop" is a module of its own, while a file directly in
// core/screens/ belongs to none.
const std::vector<std::string> kCoreFolders = {"bridge",          "state",          "store",
                                               "canvas",          "screens/popups", "screens/shop",
                                               "screens/options", "screens/editor", "app"};

namespace fs = std::filesystem;

namespace {

// Folders outside this list are not walked, though their files can still be the target of an
// include.
const std::vector<std::string> kCheckedFolders = {"engine", "core", "hosts", "tests",
                                                  "bench",  "fuzz", "tools"};
// Compared with the dot and in exact case, so "A.CPP" does not count as source.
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

// Works on the text of a root-relative path with '/' separators. "core/screens/shop/A.h" gives
// area "core", unit "core/screens/shop" and rank 5; "hosts/desktop/A.cpp" gives "hosts/desktop"
// for both and rank -1.
Place placeOf(const std::string& rel) {
  const auto ranked = [&](const std::string& area, const std::vector<std::string>& order) {
    Place place{area, area, -1};
    for (size_t i = 0; i < order.size(); ++i) {
      // The closing slash keeps a folder such as "engine/uikit" from passing as "engine/ui".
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
    // A file directly in hosts/ has no second slash and gets the plain area "hosts".
    const size_t second = rel.find('/', top.size() + 1);
    const std::string area = second == std::string::npos ? top : rel.substr(0, second);
    return {area, area, -1};
  }
  return {top, top, -1};
}

// `upTo` is inclusive: rank 2 in the engine lists base, platform and render, the module itself
// being last.
std::string joined(const std::string& area, const std::vector<std::string>& order, int upTo) {
  std::string text;
  for (int i = 0; i <= upTo; ++i)
    text += (i ? ", " : "") + area + "/" + order[i];
  return text;
}

// How a file names another layer's code: by including its header, or by declaring one of its
// types ahead ("class X;"), which couples the two as much and hides it from the include lines.
enum class Reference { Include, Declaration };

// The rule a reference from FROM to TO breaks, if any.
std::optional<std::string> folderRule(const Place& from, const Place& to, Reference how) {
  const bool include = how == Reference::Include;
  const auto upward = [&](const std::string& area, const std::vector<std::string>& order,
                          const std::string& tail) {
    return (include ? "upward include: " + from.unit + " may include only "
                    : "upward declaration: " + from.unit + " may name only types of ") +
           joined(area, order, from.rank) + tail;
  };
  // Outside the ordered folders the rules say what a folder includes; a declaration breaks them
  // the same way.
  const std::string prefix = include ? "" : "declares a type of " + to.unit + ": ";
  if (from.area == "engine") {
    if (to.area != "engine") return prefix + "engine/ includes nothing outside engine/";
    if (from.rank >= 0 && to.rank > from.rank) return upward("engine", kEngineModules, "");
    return std::nullopt;
  }
  if (from.area == "core") {
    if (startsWith(to.area, "hosts")) return prefix + "core/ includes nothing of hosts/";
    if (to.area == "engine") return std::nullopt;
    if (to.area != "core") return prefix + "core/ includes only core/ and engine/";
    if (from.rank >= 0 && to.rank > from.rank) return upward("core", kCoreFolders, " and engine/");
    return std::nullopt;
  }
  if (from.area == "hosts/headless") {
    if (to.area == "engine" || to.area == from.area) return std::nullopt;
    return prefix + "hosts/headless (the view library below every host) includes only engine/";
  }
  if (from.area == "hosts/jni") {
    if (to.area == "engine" || to.area == "core" || to.area == from.area) return std::nullopt;
    return prefix + "hosts/jni includes only engine/, core/ and hosts/jni";
  }
  if (from.area == "hosts/desktop") {
    if (to.area == "engine" || to.area == "core" || to.area == from.area ||
        to.area == "hosts/headless")
      return std::nullopt;
    return prefix + "hosts/desktop includes only engine/, core/, hosts/headless and hosts/desktop";
  }
  if (from.area == "bench" && to.area == "tests")
    return prefix + "bench/ includes no test code (tests/)";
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

// Empty both for a header of no family and for one in an allowed place. The first family that
// matches decides. "SDL2/SDL.h" and "SDL_image.h" belong to SDL, "SDLfoo.h" does not.
std::optional<std::string> platformRule(const std::string& rel, const std::string& header) {
  for (const PlatformHeader& family : platformHeaders()) {
    if (!std::regex_match(header, family.header)) continue;
    // An entry ending in '/' admits the whole folder, one without it only that exact file.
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
  // Only the quoted form looks beside the including file, and does so first, as compilers do; the
  // first candidate that exists wins.
  if (quoted) candidates.push_back(fs::path(rel).parent_path() / header);
  for (const char* base : {"", "core", "tests"})
    candidates.push_back(fs::path(base) / header);
  for (const fs::path& candidate : candidates) {
    // Folding ".." away first lets placeOf() see the real folder: "engine/ui/../base/A.h" becomes
    // "engine/base/A.h". What still starts with ".." lies outside the root.
    const fs::path normal = candidate.lexically_normal();
    if (normal.empty() || startsWith(normal.generic_string(), "..")) continue;
    // With an error code, a path that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    if (fs::is_regular_file(root / normal, ec)) return normal.generic_string();
  }
  return {};
}

// Where each class, struct and union of the tree is defined: its name and the headers that
// define one by that name (a type of a source file is that file's own and never declared
// elsewhere). Namespaces are not told apart: a name defined anywhere a file may reach passes.
using TypeIndex = std::map<std::string, std::vector<std::string>>;

bool isHeader(const std::string& rel) {
  const std::string extension = fs::path(rel).extension().string();
  return extension == ".h" || extension == ".hpp" || extension == ".inl";
}

// "class Name", "struct Name : Base" or "struct Name {" opening a definition (a line that ends
// in ';' declares only). Only at the start of a line: the tree does not indent namespaces, and a
// type nested in a class (indented) cannot be declared ahead anywhere else.
const std::regex& definitionLine() {
  static const std::regex line(
      R"(^(?:template\s*<.*>\s*)?(?:class|struct|union)\s+([A-Za-z_]\w*)\s*(?:final\s*)?(?:[:{].*)?$)");
  return line;
}

// "class Name;" at the start of a line or after a brace, a ';' or a template head, as in
// "namespace kv { class Node; }"; a friend declaration names no layer's code ahead.
const std::regex& declarationPattern() {
  static const std::regex pattern(R"((?:^|[{;>])\s*(class|struct|union)\s+([A-Za-z_]\w*)\s*;)");
  return pattern;
}

void indexTypes(const fs::path& root, const std::string& rel, TypeIndex& index) {
  if (!isHeader(rel)) return;
  std::ifstream in(root / rel);
  std::string text;
  while (std::getline(in, text)) {
    if (text.find(';') != std::string::npos && text.find('{') == std::string::npos) continue;
    std::smatch match;
    if (std::regex_match(text, match, definitionLine())) index[match[1]].push_back(rel);
  }
}

// The rule a forward declaration of NAME in REL breaks: when every header that defines a type
// of that name stands where REL may not reach.
std::optional<std::string> declarationRule(const Place& from, const std::string& rel,
                                           const std::string& name, const TypeIndex& index) {
  const auto found = index.find(name);
  if (found == index.end()) return std::nullopt;  // a library's type, or one of no header
  std::optional<std::string> rule;
  for (const std::string& definer : found->second) {
    if (definer == rel) return std::nullopt;
    std::optional<std::string> broken = folderRule(from, placeOf(definer), Reference::Declaration);
    if (!broken) return std::nullopt;
    if (!rule) rule = *broken + " (" + name + " is defined in " + definer + ")";
  }
  return rule;
}

void checkFile(const fs::path& root, const std::string& rel, const TypeIndex& types,
               std::vector<Violation>& out) {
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
    const bool mayDeclare =
        text.find(';') != std::string::npos &&
        (text.find("class") != std::string::npos || text.find("struct") != std::string::npos ||
         text.find("union") != std::string::npos);
    for (std::sregex_iterator
             it(mayDeclare ? text.begin() : text.end(), text.end(), declarationPattern()),
         end;
         it != end; ++it) {
      const std::string written = (*it)[1].str() + " " + (*it)[2].str() + ";";
      if (std::optional<std::string> rule = declarationRule(from, rel, (*it)[2], types))
        out.push_back({rel, number, written, *rule});
    }
    if (text.find("include") == std::string::npos) continue;
    std::smatch match;
    if (!std::regex_search(text, match, includeLine)) continue;
    const bool quoted = match[1] == "\"";
    const std::string header = match[2];
    const std::string written = "#include " + (quoted ? "\"" + header + "\"" : "<" + header + ">");
    std::optional<std::string> rule = platformRule(rel, header);
    if (!rule && from.area == "bench" && isTestFrameworkHeader(header))
      rule = "bench/ includes no test code (gtest/gmock)";
    if (!rule) {
      const std::string target = resolve(root, rel, header, quoted);
      if (!target.empty()) rule = folderRule(from, placeOf(target), Reference::Include);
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
  TypeIndex types;
  for (const std::string& rel : files)
    indexTypes(root, rel, types);
  Report report;
  report.files = static_cast<int>(files.size());
  for (const std::string& rel : files)
    checkFile(root, rel, types, report.violations);
  return report;
}

std::string formatViolation(const Violation& violation) {
  if (violation.line == 0) return violation.file + ": " + violation.rule;
  return violation.file + ":" + std::to_string(violation.line) + ": " + violation.written + ": " +
         violation.rule;
}

}  // namespace kvlayers

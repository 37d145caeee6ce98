// The layer rules of the source tree, checked on its #include lines and its forward declarations:
// which folder may include which, or name its types ahead (engine modules and core folders in a
// fixed order, hosts at the top), and where the platform headers (SDL, EGL, JNI) may appear.
// Reads text only; preprocessor conditions, namespaces and lines inside block comments are not
// understood.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kvlayers {

// The engine's modules and the core's folders, bottom first: each may include itself and the
// ones before it, never one after it.
extern const std::vector<std::string> kEngineModules;
extern const std::vector<std::string> kCoreFolders;

struct Violation {
  std::string file;     // relative to the checked root, '/' separated
  int line = 0;         // 1-based; 0 when the rule is about the file's place, not a line
  std::string written;  // as written: #include "path", #include <path> or class Name;
  std::string rule;     // the rule it breaks, in words
};

struct Report {
  int files = 0;
  std::vector<Violation> violations;  // in file order, then line order
};

// Every C++ source and header below ROOT's engine/, core/, hosts/, tests/, bench/, fuzz/ and
// tools/ folders.
Report checkTree(const std::filesystem::path& root);

// "file:line: #include "x": rule" or "file:line: class X;: rule" (no line part for a violation
// at line 0).
std::string formatViolation(const Violation& violation);

}  // namespace kvlayers

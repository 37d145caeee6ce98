// kelvoria-layer-check [--quiet] ROOT: prints every #include and forward declaration below ROOT
// that breaks a layer rule, one "file:line: ...: rule" line each, and exits 1 when there is one
// (the `layers` test, and a step of the build). --quiet leaves out the count line when the tree
// keeps the rules.
#include <cstdio>
#include <cstring>

#include "tools/layer-check/LayerRules.h"

int main(int argc, char** argv) {
  const bool quiet = argc == 3 && std::strcmp(argv[1], "--quiet") == 0;
  if (argc != 2 && !quiet) {
    std::fprintf(stderr, "usage: %s [--quiet] SOURCE_ROOT\n", argv[0]);
    return 2;
  }
  const char* root = argv[argc - 1];
  const kvlayers::Report report = kvlayers::checkTree(root);
  for (const kvlayers::Violation& violation : report.violations)
    std::printf("%s\n", kvlayers::formatViolation(violation).c_str());
  if (report.files == 0) {
    std::fprintf(stderr, "layers: no source files below %s\n", root);
    return 2;
  }
  if (!quiet || !report.violations.empty())
    std::printf("layers: %d files, breaks of the layer rules: %zu\n", report.files,
                report.violations.size());
  return report.violations.empty() ? 0 : 1;
}

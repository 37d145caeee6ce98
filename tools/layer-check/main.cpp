// kelvoria-layer-check ROOT: prints every #include below ROOT that breaks a layer rule, one
// "file:line: #include ...: rule" line each, and exits 1 when there is one (the `layers` test).
#include <cstdio>

#include "tools/layer-check/LayerRules.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOURCE_ROOT\n", argv[0]);
    return 2;
  }
  const kvlayers::Report report = kvlayers::checkTree(argv[1]);
  for (const kvlayers::Violation& violation : report.violations)
    std::printf("%s\n", kvlayers::formatViolation(violation).c_str());
  if (report.files == 0) {
    std::fprintf(stderr, "layers: no source files below %s\n", argv[1]);
    return 2;
  }
  std::printf("layers: %d files, breaks of the layer rules: %zu\n", report.files,
              report.violations.size());
  return report.violations.empty() ? 0 : 1;
}

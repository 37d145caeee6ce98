// Compiled into every desktop program that links the headless view library (runner, tests,
// benchmarks): before main runs, the font resolver is given fontconfig's catalogue in place of
// the engine's own, which only knows handed-over and shipped font files.
#include <memory>

#include "engine/render/FontResolver.h"
#include "hosts/headless/FontconfigCatalog.h"

namespace {

const bool kFontconfigInstalled =
    (kv::FontResolver::setCatalog(std::make_unique<kvhost::FontconfigCatalog>()), true);

}  // namespace

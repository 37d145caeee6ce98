// The editor's recent-items history file: any text gives lists of records or is refused.
#include <cstdint>
#include <string>

#include "core/screens/editor/EditScene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::deque<std::unique_ptr<HISTORY_BODY_ITEM>> bodies;
  std::deque<std::unique_ptr<HISTORY_DECO_ITEM>> decos;
  const std::string text(reinterpret_cast<const char*>(data), size);
  EditScene::readHistory(text, bodies, decos);
  for (const auto& b : bodies)
    if (!b) abort();
  for (const auto& d : decos)
    if (!d) abort();
  return 0;
}

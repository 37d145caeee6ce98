// The editor's recent-items history file: any text gives lists of records or is refused.
#include <cstdint>
#include <string>

#include "core/screens/editor/EditScene.h"

// ASan records the call stack of every allocation, keeping each distinct stack for the whole run.
// It walks stacks by frame pointers, and Debian's JsonCpp is built without them: through its
// frames the walk picks up stale stack words, so nearly every allocation inside the parser looks
// like a new stack, and one that is nested to the reader's depth limit costs tens of kilobytes
// that are never given back. Measured on the nested seed (-runs=N): 560 MB after 2000 runs, 890 MB
// after 8000 and 1.5 GB after 20000, where the exact (DWARF) walk stays at 448 MB for 2000 and
// 8000 alike and the live heap is 24 MB throughout; the plain build stays flat. The growth is
// the sanitizer's bookkeeping, not the reader's: allocation stacks are left out of this
// harness's reports (the stack of a fault itself is still printed), which keeps it at 447 MB
// for 5000 and 40000 runs alike, at full speed. Rerun a reproducer with
// ASAN_OPTIONS=malloc_context_size=30 for the allocation stacks.
extern "C" const char* __asan_default_options() {
  return "malloc_context_size=0";
}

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

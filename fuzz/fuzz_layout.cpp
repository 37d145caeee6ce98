// Layout files: any text gives a widget tree (possibly empty) with log lines, never a crash.
#include <cstdint>
#include <string>

#include "engine/ui/LayoutReader.h"
#include "engine/ui/Widget.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kvfuzz::headlessDirector()) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv::RefPtr<kv::Widget> widget = kv::LayoutReader::widgetFromText(text, "fuzz.ExportJson", "");
  if (!widget) abort();  // documented never null
  return 0;
}

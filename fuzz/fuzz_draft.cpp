// The editor's canvas draft: any text gives a canvas whose pictures lie below the two roots, or
// is refused.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/canvas/CanvasDraft.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CanvasDraft::Roots roots{"/root/", "/assets/"};
  const std::string text(reinterpret_cast<const char*>(data), size);
  CanvasDraft::Content content;
  std::string error;
  if (!CanvasDraft::read(text, roots, content, error)) {
    if (error.empty()) abort();  // a refusal always says why
    return 0;
  }
  if (content.items.size() > CanvasDraft::kMaxItems) abort();
  for (size_t i = 0; i < content.items.size(); ++i) {
    const CanvasItemState& s = content.items[i].state;
    const bool below = s.path.rfind(roots.storage, 0) == 0 || s.path.rfind(roots.assets, 0) == 0;
    if (!below && !(s.path.empty() && CanvasDraft::isFace(s))) abort();
    if (s.path.find("/../") != std::string::npos) abort();
    if (s.partner >= static_cast<int>(content.items.size()) || s.partner == static_cast<int>(i))
      abort();
  }
  // A draft read is one the writer would write again the same way.
  CanvasState state;
  state.faceCount = content.faceCount;
  state.faceNo = content.faceNo;
  for (const auto& item : content.items)
    state.items.push_back(item.state);
  CanvasDraft::Content again;
  if (!CanvasDraft::read(CanvasDraft::write(state, roots), roots, again, error)) abort();
  if (again.items.size() != content.items.size()) abort();
  return 0;
}

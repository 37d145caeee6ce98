// Texture loading for widgets: through the texture cache, and when a picture is missing or
// unreadable a log line naming who asked and a checkered placeholder, so that a screen with a
// missing picture still shows where the picture belongs.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Texture2D.h"

namespace kv {

class WidgetTexture {
 public:
  static constexpr int kPlaceholderSize = 32;  // pixels

  // Null for an empty name (no picture wanted). `who` names the asker in the log line, such as
  // "widget btn_ok" or "layout a/a.ExportJson: widget btn_ok".
  static RefPtr<Texture2D> load(const std::string& name, const std::string& who);
  static RefPtr<Texture2D> placeholder();
};

}  // namespace kv

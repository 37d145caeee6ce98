// The widget gallery: every widget type of the UI toolkit on one screen, built from the layout
// file "demo/widgets/widgets.ExportJson" through the same helper the app's screens use. The
// slider, the list and the pages can be tried; the back key ends the run.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScreenLayout.h"

namespace kvdesk {

class WidgetGallery : public kv::Layer {
 public:
  static constexpr const char* kLayoutFile = "demo/widgets/widgets.ExportJson";
  static constexpr float kThumbnailSize = 90;  // points, the larger side of the scaled copy

  static kv::RefPtr<kv::Scene> scene();
  bool init() override;
  void onBackKey() override;

  kv::Widget* getRoot() const { return m_layout.root; }

 private:
  kv::ScreenLayout m_layout;
};

}  // namespace kvdesk

// EditorLayout: the widget layer of the editor layout as the editor's parts see it, a look-up of
// their widgets by name. The parts get it from the editor once the layout is loaded.
#pragma once

#include <string>

#include "engine/ui/ScreenLayout.h"
#include "engine/ui/UILayer.h"

class EditorLayout {
 public:
  static constexpr const char* kFile = "editor/editor.ExportJson";

  explicit EditorLayout(const kv::UILayer* layer = nullptr) : m_layer(layer) {}

  // A widget of the editor layout by name; the missing ones are logged.
  template <class T>
  T* widget(const std::string& name) const {
    return kv::ScreenLayout::lookUp<T>(m_layer, name, kFile);
  }

 private:
  const kv::UILayer* m_layer;
};

// ScreenLayout: what every screen does with its layout file, once. Reads the tree into a new
// UILayer (touch on, at the given touch priority), anchors that layer at (0, 1) and places it
// at (0, 0) (a layer keeps its bottom-left at its position, so the tree shows as laid out),
// gives every Text named "lbl_" + key the text of that key, and adds the layer to the owner.
#pragma once

#include <functional>
#include <string>

#include "engine/ui/LayoutReader.h"
#include "engine/ui/UILayer.h"
#include "engine/ui/Widget.h"

namespace kv {

class ScreenLayout {
 public:
  using StringLookup = std::function<std::string(const std::string& key)>;
  static constexpr const char* kLabelPrefix = "lbl_";

  // Never null; on a broken file the root is an empty panel (the reader logs).
  UILayer* layer = nullptr;  // owned by the owner (or by the caller when there is no owner)
  Widget* root = nullptr;    // owned by the layer

  // `owner` may be null: the caller then adds `layer` itself (and must keep a reference).
  // `leaveChildrenOut` as in LayoutReader::widgetFromFile.
  static ScreenLayout load(Node* owner, const std::string& layoutFile, const StringLookup& lookup,
                           int touchPriority = 0,
                           const LayoutReader::ChildFilter& leaveChildrenOut = {});
  // The "lbl_" + key labels below `root` get lookup(key); a null lookup leaves them alone.
  static void fillLabels(Widget* root, const StringLookup& lookup);

  // The widget `name` of type T below `root`, or null with a log line naming the widget and the
  // layout file: layout files are assets a later release may change, so every screen checks.
  template <class T = Widget>
  static T* lookUp(const Node* root, const std::string& name, const std::string& layoutFile) {
    T* found = root ? dynamic_cast<T*>(Widget::findByName(root, name)) : nullptr;
    if (!found) logMissing(name, layoutFile);
    return found;
  }
  static void logMissing(const std::string& name, const std::string& layoutFile);

  // Keeps an owner-less layer alive until the caller adds it somewhere.
  RefPtr<UILayer> keepAlive;
};

}  // namespace kv

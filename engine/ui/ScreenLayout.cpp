/*
 * Builds a screen's widget tree and fills in its label texts before the layer is handed to an
 * owner. The label pass is also callable by itself, for a tree that is already built.
 */
#include "engine/ui/ScreenLayout.h"

#include "engine/base/Log.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"

namespace kv {

namespace {

void fillBelow(Node* node, const ScreenLayout::StringLookup& lookup) {
  const std::string prefix = ScreenLayout::kLabelPrefix;
  for (const RefPtr<Node>& child : node->getChildren()) {
    if (auto* text = dynamic_cast<Text*>(child.get())) {
      const std::string& name = text->getName();
      // The size test skips a name that is the bare prefix, so lookup never gets an empty key;
      // "lbl_title" asks for "title".
      if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
        text->setString(lookup(name.substr(prefix.size())));
    }
    // Descends below a Text as well, so labels nested in labels are filled.
    fillBelow(child.get(), lookup);
  }
}

}  // namespace

void ScreenLayout::logMissing(const std::string& name, const std::string& layoutFile) {
  log("layout %s: widget %s missing", layoutFile.c_str(), name.c_str());
}

void ScreenLayout::fillLabels(Widget* root, const StringLookup& lookup) {
  if (!root || !lookup) return;
  fillBelow(root, lookup);
}

ScreenLayout ScreenLayout::load(Node* owner, const std::string& layoutFile,
                                const StringLookup& lookup, int touchPriority,
                                const LayoutReader::ChildFilter& leaveChildrenOut) {
  ScreenLayout result;
  RefPtr<UILayer> layer = UILayer::create();
  RefPtr<Widget> root = LayoutReader::widgetFromFile(layoutFile, leaveChildrenOut);
  layer->addWidget(root.get());
  layer->setTouchEnabled(true);
  layer->setTouchPriority(touchPriority);
  layer->setAnchorPoint(Vec2(0, 1));
  layer->setPosition(0, 0);
  fillLabels(root.get(), lookup);
  // Without an owner the local reference would be the last one, and result.layer would dangle
  // after the return.
  if (owner)
    owner->addChild(layer.get());
  else
    result.keepAlive = layer;
  result.layer = layer.get();
  result.root = root.get();
  return result;
}

}  // namespace kv

#include "core/state/AppLayout.h"

#include "core/state/LanguageManager.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"

kv::ScreenLayout AppLayout::load(kv::Node* owner, const std::string& file, int touchPriority,
                                 const kv::LayoutReader::ChildFilter& leaveChildrenOut) {
  return kv::ScreenLayout::load(
      owner, file,
      [](const std::string& key) { return LanguageManager::getInstance()->getStringForKey(key); },
      touchPriority, leaveChildrenOut);
}

kv::Widget* AppLayout::onEnded(kv::Widget* root, const std::string& name,
                               std::function<void()> action) {
  auto* button = root ? dynamic_cast<kv::Button*>(root->findByName(name)) : nullptr;
  if (!button) {
    kv::log("layout: button %s missing", name.c_str());
    return nullptr;
  }
  button->setTouchEnabled(true);
  button->addTouchEventListener([action = std::move(action)](kv::Widget*, kv::TouchEventType type) {
    if (type == kv::TouchEventType::Ended) action();
  });
  return button;
}

void AppLayout::reachDown(kv::Widget* panel, int surplus) {
  if (!panel || surplus == 0) return;
  const float by = static_cast<float>(surplus);
  const kv::Size size = panel->getContentSize();
  panel->setContentSize(kv::Size(size.width, size.height + by));
  panel->setPositionY(panel->getPositionY() - by);
  // Children count from the panel's bottom edge, which moved by the same amount.
  for (const kv::RefPtr<kv::Node>& child : panel->getChildren())
    child->setPositionY(child->getPositionY() + by);
}

void AppLayout::reachUp(kv::Widget* panel, float points) {
  if (!panel || !(points > 0)) return;
  const kv::Size size = panel->getContentSize();
  panel->setContentSize(kv::Size(size.width, size.height + points));
}

float AppLayout::heightRemainder() {
  return kv::Director::getInstance()->getVisibleSize().height - kLayoutHeight - heightSurplus();
}

// On a phone the frame width maps to 640 points; the surplus is counted in those points, so a
// wider frame does not push the top of the layout off the screen.
int AppLayout::heightSurplus() {
  return static_cast<int>(kv::Director::getInstance()->getVisibleSize().height - kLayoutHeight);
}

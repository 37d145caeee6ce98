#include "hosts/desktop/HostToast.h"

#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "hosts/desktop/HostNotice.h"

namespace kvdesk {

namespace {

// Look in design points, as a phone's toast: small text, a box that hugs it, well above the
// bottom menu of the app's screens.
constexpr float kFontSize = 26;
constexpr float kPadding = 18;
constexpr float kMaxWidthShare = 0.8f;  // of the screen width
constexpr float kBottomShare = 0.12f;   // gap below the box, share of the screen height
constexpr const char* kHideKey = "host_toast_hide";

kv::Text* toastText(kv::Node* toast) {
  if (!toast || toast->getName() != HostToast::kNodeName) return nullptr;
  for (const auto& child : toast->getChildren())
    if (auto* text = dynamic_cast<kv::Text*>(child.get())) return text;
  return nullptr;
}

}  // namespace

bool HostToast::show(const std::string& text, float seconds) {
  kv::Director* director = kv::Director::existingInstance();
  if (!director || text.empty()) return false;
  const kv::Size visible = director->getVisibleSize();
  kv::RefPtr<kv::Layout> box =
      HostNotice::box(text, kFontSize, kPadding, visible.width * kMaxWidthShare, false);
  box->setName(kNodeName);
  box->setAnchorPoint({0.5f, 0.0f});
  box->setPosition({visible.width / 2, visible.height * kBottomShare});
  kv::Layout* shownBox = box.get();
  director->setNotificationNode(shownBox);
  shownBox->scheduleOnce(
      [shownBox](float) {
        kv::Director* d = kv::Director::existingInstance();
        if (d && d->getNotificationNode() == shownBox) d->setNotificationNode(nullptr);
      },
      seconds, kHideKey);
  return true;
}

std::string HostToast::shown() {
  kv::Director* director = kv::Director::existingInstance();
  kv::Text* text = director ? toastText(director->getNotificationNode()) : nullptr;
  return text ? text->getString() : std::string();
}

}  // namespace kvdesk

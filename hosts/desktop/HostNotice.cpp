/*
 * Turns a native_order command into one English sentence, and shows such a sentence as a child of
 * the running scene until a timer takes it away. textFor only builds the string, box builds the
 * panel, and show puts the panel in place and starts the timer. No state is kept here: the note is
 * found again by its node name and the timer by its key, both on the scene itself.
 */
#include "hosts/desktop/HostNotice.h"

#include <vector>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace kvdesk {

namespace {

// Above every screen of the app and above the host's own terms dialog; it takes no touches.
constexpr int kNoticeZOrder = 10001;
constexpr float kFontSize = 28;
constexpr float kPadding = 18;
constexpr float kSideMargin = 40;
constexpr float kTopMargin = 150;  // below the title bars of the app's screens
constexpr const char* kHideKey = "host_notice_hide";

// Gives at least one field, so f[0] in textFor exists even for an empty command. "gallery;U123"
// gives "gallery" and "U123"; a trailing ";" adds an empty last field.
std::vector<std::string> fields(const std::string& command) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t semi; (semi = command.find(';', start)) != std::string::npos; start = semi + 1)
    out.push_back(command.substr(start, semi - start));
  out.push_back(command.substr(start));
  return out;
}

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string HostNotice::textFor(const std::string& command) {
  const std::vector<std::string> f = fields(command);
  const std::string& name = f[0];
  if (name == "gallery") return "Gallery for " + (f.size() > 1 ? f[1] : std::string());
  // Sent right after a save: the phone shows the new picture, so the note says it was saved.
  if (name == "show_detail_gallery") return "Picture saved: showing it in the gallery";
  if (name == "open_url") {
    // The address may hold ";" itself: it runs up to the closing ";aaa".
    const size_t start = std::string("open_url;").size();
    // "open_url;a;b;aaa" loses its nine leading characters and becomes "a;b;aaa", then loses the
    // four-character tail and becomes "a;b". A bare "open_url" gives an empty address.
    std::string address = command.size() > start ? command.substr(start) : std::string();
    const std::string tail = ";aaa";
    if (address.size() >= tail.size() &&
        address.compare(address.size() - tail.size(), tail.size(), tail) == 0) {
      address.resize(address.size() - tail.size());
    }
    return "Opening " + address;
  }
  if (name == "review") return "Opening the review page";
  if (name == "install_market")
    return "Store page of " + (f.size() > 1 ? f[1] : std::string("the app"));
  if (name == "notice") return "Opening the notice page";
  if (name == "contact_us") return "Opening the contact form";
  if (name == "fanpage") return "Opening the fan page";
  if (name == "recomm") return "Opening the recommended apps";
  // A bare "app_" has no name to show and falls through to the empty result.
  if (startsWith(name, "app_") && name.size() > 4) return "Opening the app " + name.substr(4);
  if (name == "finish") return "Closing the app";
  // An empty text makes show() return false without touching the note on screen.
  return {};
}

bool HostNotice::show(const std::string& text, float seconds) {
  kv::Scene* scene = kv::Director::getInstance()->getRunningScene();
  if (!scene || text.empty()) return false;
  if (kv::Node* old = scene->getChildByName(kNodeName)) old->removeFromParent();
  // The old note's timer has to go with it, or it could remove the new note early: with two
  // seconds each, a note put up 1.5 seconds after the first would vanish after half a second.
  scene->unschedule(kHideKey);

  const kv::Size visible = kv::Director::getInstance()->getVisibleSize();
  kv::RefPtr<kv::Layout> note =
      box(text, kFontSize, kPadding, visible.width - 2 * kSideMargin, true);
  note->setName(kNodeName);
  note->setPosition({visible.width / 2, visible.height - kTopMargin});
  scene->addChild(note.get(), kNoticeZOrder);
  scene->scheduleOnce(
      [scene](float) {
        // Looked up by name when the time is up, so a note that is already gone does no harm.
        if (kv::Node* shown = scene->getChildByName(kNodeName)) shown->removeFromParent();
      },
      seconds, kHideKey);
  return true;
}

kv::RefPtr<kv::Layout> HostNotice::box(const std::string& text, float fontSize, float padding,
                                       float maxWidth, bool fullWidth) {
  kv::RefPtr<kv::Text> label = kv::Text::create(text, "", fontSize);
  label->setTextHorizontalAlignment(kv::TextHAlignment::Center);
  label->setColor({255, 255, 255});
  // On a screen 720 wide, show() passes 720 - 2 * 40 = 640, which leaves 640 - 2 * 18 = 604 for
  // the text.
  const float textRoom = maxWidth - 2 * padding;
  if (fullWidth || label->getContentSize().width > textRoom) label->setTextAreaSize({textRoom, 0});
  // Measured only after the text area is set, because wrapping changes the height the box is built
  // from.
  const kv::Size textSize = label->getContentSize();
  const float width = fullWidth ? maxWidth : textSize.width + 2 * padding;

  kv::RefPtr<kv::Layout> note = kv::Layout::create();
  note->setSize({width, textSize.height + 2 * padding});
  note->setBackGroundColorEnabled(true);
  note->setBackGroundColor({30, 30, 40});
  note->setBackGroundColorOpacity(220);
  // Hangs from its top edge, so a longer text grows downwards; HostToast sets a bottom anchor over
  // this one.
  note->setAnchorPoint({0.5f, 1.0f});
  label->setAnchorPoint({0.5f, 0.5f});
  label->setPosition({width / 2, textSize.height / 2 + padding});
  note->addChild(label.get());
  return note;
}

}  // namespace kvdesk

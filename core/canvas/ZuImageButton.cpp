#include "core/canvas/ZuImageButton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/bridge/HostBridge.h"
#include "core/canvas/GIFSprite.h"
#include "core/state/HostCommands.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "core/store/ZuStorage.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"

namespace {

constexpr kv::Color3B kWhite{255, 255, 255};
constexpr kv::Color3B kTabNormalBackground{224, 219, 220};
constexpr const char* kActionInApp = "1";
constexpr const char* kActionWebPage = "2";
constexpr size_t kButtonRegistryBuckets = 100;

}  // namespace

std::unordered_map<int32_t, ZuImageButton*> ZuImageButton::hs_http_png(kButtonRegistryBuckets);

// ---------------------------------------------------------------- creating and registering

kv::RefPtr<ZuImageButton> ZuImageButton::create() {
  return kv::RefPtr<ZuImageButton>(new ZuImageButton());
}

// Canvas items number themselves from the same counter the same way (value, then increment), so
// a button and an item never share an id.
ZuImageButton::ZuImageButton() : m_id(ZuGlobalVal::http_count++) {
  hs_http_png[m_id] = this;
}

ZuImageButton::~ZuImageButton() {
  auto entry = hs_http_png.find(m_id);
  if (entry != hs_http_png.end() && entry->second == this) hs_http_png.erase(entry);
  unschedule(kPositionTimerKey);
  removeGif();
}

void ZuImageButton::deliverImage(int id, const std::string& path) {
  auto entry = hs_http_png.find(id);
  if (entry == hs_http_png.end() || !entry->second) return;
  entry->second->showTexture(path, entry->second->getHeight());
}

// ---------------------------------------------------------------- set-up

void ZuImageButton::loadImage(const std::string&, const std::string& url, float size, bool, bool,
                              int imageType, const std::string& link, const std::string&) {
  initLoad(url, size, imageType, false, link, kStillExtension, false);
}

void ZuImageButton::loadImageLocal(const std::string&, const std::string& path, float size, bool,
                                   bool, int imageType, const std::string& extension,
                                   bool centred) {
  initLoad(path, size, imageType, centred, "", extension, true);
}

void ZuImageButton::initLoad(const std::string& pathOrUrl, float size, int imageType, bool centred,
                             const std::string& link, const std::string& extension, bool local) {
  m_is_local = local;
  m_is_gif = extension != kStillExtension;
  m_link = link;
  m_is_center = centred;
  m_image_type = imageType;
  setAnchorPoint(centred ? kv::Vec2(0.5f, 0.5f) : kv::Vec2(0, 0));
  m_size = size;
  m_image_path = pathOrUrl;
  showLoadImage();
  setScale(1);
  if (m_image_type >= 0) installTapListener();
  schedule([this](float dt) { update_position(dt); }, kPositionCheckInterval, kPositionTimerKey);
}

void ZuImageButton::installTapListener() {
  addTouchEventListener(
      [this](kv::Widget* sender, kv::TouchEventType type) { onClickMe(sender, type); });
  setTouchEnabled(true);
}

// ---------------------------------------------------------------- pictures

void ZuImageButton::update_position(float) {
  if (!getParent()) return;
  const float y = getParent()->convertToWorldSpace(getPosition()).y;
  if (m_is_in_view) {
    if (y < m_view_bottom || y > m_view_top) {
      showLoadImage();
      setScale(1);
      m_is_in_view = false;
    }
  } else if (y > m_view_bottom && y < m_view_top) {
    m_is_in_view = true;
    requestPicture();
  }
}

// Local files are shown at once; remote pictures from the cache, or once downloaded into it.
void ZuImageButton::requestPicture() {
  if (m_is_local) {
    ZuStorage::getInstance()->loadImageLocal(m_id, m_image_path);
  } else {
    ZuStorage::getInstance()->loadImage(m_id, m_image_path);
  }
}

void ZuImageButton::showLoadImage() {
  loadTexture(kPlaceholderPicture);
  // The player keeps its decoded file while the button lives: scrolling back shows it again
  // without decoding it anew. Nobody draws its frames meanwhile: it stands still.
  if (m_gif_sprite) {
    m_gif_sprite->setVisible(false);
    m_gif_sprite->setPlaying(false);
  }
}

void ZuImageButton::showTexture(const std::string& path, float size) {
  if (m_refused_path == path) return;  // logged when it was refused
  if (!m_is_local && m_within_budget != path) {
    if (!fitsServerBudget(path)) {
      m_refused_path = path;
      return;
    }
    m_within_budget = path;
  }
  if (m_is_gif || holdsGif(path)) {
    showGif(path, size);
    return;
  }
  // Animated stickers keep GIF content under extension-less names: the player shows them,
  // without a failed attempt to read them as a still picture first.
  if (GIFSprite::isGifFile(path)) {
    showGif(path, size);
    return;
  }
  if (!loadTextureScaledTo(path, size)) m_refused_path = path;
}

bool ZuImageButton::holdsGif(const std::string& path) const {
  return m_gif_sprite && m_gif_sprite->getPath() == path;
}

bool ZuImageButton::fitsServerBudget(const std::string& path) const {
  std::vector<uint8_t> bytes = kv::FileUtils::getInstance()->getDataFromFile(path);
  int width = 0, height = 0;
  // A GIF declares its logical screen right after the signature (little-endian words).
  constexpr size_t kGifScreenEnd = 10;
  if (bytes.size() >= kGifScreenEnd && std::memcmp(bytes.data(), "GIF8", 4) == 0) {
    width = bytes[6] | bytes[7] << 8;
    height = bytes[8] | bytes[9] << 8;
  } else if (!kv::Image::readSize(bytes.data(), bytes.size(), width, height)) {
    return true;  // not a readable header: the decoder refuses it with its own log line
  }
  if (int64_t(width) * height <= kMaxServerPicturePixels) return true;
  kv::log("picture %s refused: %dx%d is over %lld pixels", path.c_str(), width, height,
          static_cast<long long>(kMaxServerPicturePixels));
  return false;
}

void ZuImageButton::showGif(const std::string& path, float size) {
  if (holdsGif(path)) {
    m_gif_sprite->setScale(size / float(m_gif_sprite->getGifHeight()));
    m_gif_sprite->setVisible(true);
    m_gif_sprite->setPlaying(true);
  } else {
    removeGif();
    kv::RefPtr<GIFSprite> gif = GIFSprite::create();
    if (!gif->loadImage(path, size, m_is_center, false)) {
      m_refused_path = path;  // decoding it again would cost as much and fail the same
      return;
    }
    addChild(gif.get());
    m_gif_sprite = gif.get();
  }
  // The button takes the size the animation is shown at, so that a row lays it out and a
  // touch finds it where it is drawn. The placeholder stays its texture (it comes back at its
  // own size with showLoadImage) but is not drawn under the animation.
  GIFSprite* gif = m_gif_sprite;
  const kv::Size own(gif->getContentSize().width * std::fabs(gif->getScaleX()),
                     gif->getContentSize().height * std::fabs(gif->getScaleY()));
  setScale(1);
  kv::Node::setContentSize(own);
  if (m_is_center) gif->setPosition(own.width / 2, own.height / 2);
}

void ZuImageButton::removeGif() {
  if (!m_gif_sprite) return;
  m_gif_sprite->removeFromParent();
  m_gif_sprite = nullptr;
}

void ZuImageButton::loadHistoryIcon() {
  loadTexture(kHistoryPicture);
  installTapListener();
}

void ZuImageButton::chageColorNormalForTopMenu() {
  setColor(kWhite);
  if (m_bg_top) m_bg_top->setBackGroundColor(kTabNormalBackground);
}

void ZuImageButton::chageColorPressedForTopMenu() {
  if (m_bg_top) m_bg_top->setBackGroundColor(kWhite);
}

// ---------------------------------------------------------------- taps

void ZuImageButton::onClickMe(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  const int64_t now = kv::Director::getInstance()->clock().wallSeconds();
  if (now - m_last_click_time <= kTapDebounceSeconds) return;
  m_last_click_time = now;
  // A shop banner naming a package leaves the list's pending request to goDetail, which stops
  // it only once it opens the package (the list may still be on its way).
  const bool opensShopPackage = m_image_type == kTypeShopBanner && m_banner_action == kActionInApp;
  if (!opensShopPackage) ZuHttp::getInstance()->stopHttp();

  // A tap may close the menu that holds this button.
  kv::RefPtr<ZuImageButton> keepAlive(this);
  switch (m_image_type) {
    case kTypeShopBanner:
      if (m_banner_action == kActionInApp && m_tap_action)
        m_tap_action(*this);
      else if (m_banner_action == kActionWebPage)
        openWebPage();
      break;
    case kTypeAdImage:
      kv::log("acton %s", m_banner_action.c_str());
      sendAdLog();
      if (m_banner_action == kActionInApp && m_tap_action)
        m_tap_action(*this);
      else if (m_banner_action == kActionWebPage)
        openWebPage();
      break;
    default:
      if (m_tap_action) m_tap_action(*this);
      break;
  }
}

void ZuImageButton::openWebPage() {
  HostBridge::native_order(HostCommands::openUrl(m_link));
}

void ZuImageButton::sendAdLog() {
  kv::log("ad_id %s", m_ad_id.c_str());
  ZuHttp::getInstance()->sendCMD202(nullptr, m_ad_id);
}

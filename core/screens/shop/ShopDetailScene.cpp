#include "core/screens/shop/ShopDetailScene.h"

#include <cmath>
#include <memory>

#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuImageButton.h"
#include "core/screens/popups/InstallPopUp.h"
#include "core/screens/shop/ShopListScene.h"
#include "core/screens/shop/ShopText.h"
#include "core/state/AppLayout.h"
#include "core/state/LanguageManager.h"
#include "core/state/StringUtil.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "core/store/ZuStorage.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

ShopDetailScene* ShopDetailScene::mImp = nullptr;
STICKER_ITEM* ShopDetailScene::m_item = nullptr;

namespace {

constexpr const char* kLayoutFile = "shop_detail/shop_detail.ExportJson";
constexpr float kContentWidth = 640;
constexpr int kPercentMax = 100;

constexpr float kIconSize = 220;
constexpr kv::Vec2 kIconPosition{20, 30};
constexpr float kTitleFontSize = 60;
constexpr kv::Vec2 kTitlePosition{260, 200};
constexpr float kSubtitleFontSize = 48;
constexpr kv::Vec2 kSubtitlePosition{260, 170};
constexpr float kPreviewSize = 880;
constexpr kv::Vec2 kPreviewPosition{20, 150};

constexpr float kEventCaptionFontSize = 40;
// The caption stands in the part of the button right of the picture's icon (whose right edge
// is at 60 of its 300 points) and left of its round end; a longer one is shrunk to fit there.
constexpr float kCaptionLeft = 70;
constexpr float kCaptionRight = 280;
constexpr kv::Color3B kInstalledCaptionColor{255, 255, 255};
constexpr const char* kInstalledPicture = "png/btn_buy_full.png";
constexpr const char* kTypeBody = "body";
constexpr const char* kTypeDeco = "deco";

// String-table keys.
constexpr const char* kTitleKey = "shop_detail_text00";
constexpr const char* kDownloadKey = "shop_detail_text01";
constexpr const char* kDownloadingKey = "shop_detail_cpp_text00";
constexpr const char* kDownloadAgainKey = "shop_detail_cpp_text07";
constexpr const char* kStillDownloadingKey = "shop_detail_cpp_text09";
constexpr const char* kDownloadFailedKey = "shop_detail_download_failed";

std::string text(const char* key) {
  return LanguageManager::getInstance()->getStringForKey(key);
}

constexpr auto isEnded = AppLayout::isEnded;

}  // namespace

// ---------------------------------------------------------------- creating and building

kv::RefPtr<kv::Scene> ShopDetailScene::scene(const std::shared_ptr<STICKER_ITEM>& record) {
  m_item = record.get();
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  kv::RefPtr<ShopDetailScene> layer(new ShopDetailScene());
  // init dereferences m_record without a test, so a null record is replaced by an empty one;
  // m_item stays null in that case.
  layer->m_record = record ? record : std::make_shared<STICKER_ITEM>();
  if (layer->init()) scene->addChild(layer.get());
  return scene;
}

ShopDetailScene::~ShopDetailScene() {
  m_instance.release();
  if (m_item == m_record.get()) m_item = nullptr;
}

// Compares against references to the tags, so nothing is copied, and gives a string-table key
// rather than the text. init takes an empty result as the sign to keep the plain download caption.
std::string ShopDetailScene::eventCaptionKey(const std::string& type) {
  const std::pair<const std::string&, const char*> captions[] = {
      {ZuGlobalVal::eventOstle, "shop_detail_cpp_text05"},
      {ZuGlobalVal::eventQuenby, "shop_detail_cpp_text10"},
      {ZuGlobalVal::eventTarrowine, "shop_detail_cpp_text11"},
      {ZuGlobalVal::eventPalvine, "shop_detail_cpp_text12"},
      {ZuGlobalVal::eventMirrowe, "shop_detail_cpp_text13"},
      {ZuGlobalVal::eventLumvax, "shop_detail_cpp_text14"},
  };
  for (const auto& [tag, key] : captions)
    if (type == tag) return key;
  return {};
}

// Looks a widget up by name and type in the loaded layout, so m_ui_layer must be set first. The
// callers test the result for null and go on without a widget the layout does not give them.
template <class T>
T* ShopDetailScene::widget(const std::string& name) {
  return kv::ScreenLayout::lookUp<T>(m_ui_layer, name, kLayoutFile);
}

bool ShopDetailScene::init() {
  // No download runs yet; the live screen for the server and download callbacks.
  m_is_downloading = false;
  m_instance.claim();
  if (!kv::Layer::init()) return false;
  const STICKER_ITEM& item = *m_record;

  // The layer follows the top of a taller screen; the back key leaves (handleBack).
  const int surplus = AppLayout::heightSurplus();
  setPositionY(static_cast<float>(surplus));
  setKeypadEnabled(true);

  // The layout, its labels in the current language.
  m_ui_layer = AppLayout::load(this, kLayoutFile).layer;

  // The title and the progress caption.
  if (auto* title = widget<kv::Text>("lbl_title")) title->setString(text(kTitleKey));
  if (auto* percent = widget<kv::Text>("lbl_percent")) percent->setString(text(kDownloadingKey));

  // The view keeps its top under the title bar and reaches the bottom edge of the screen
  // (taller by the surplus, shorter on short screens); the content keeps its height, so
  // whatever does not fit is reached by scrolling.
  m_scrollview = widget<kv::ScrollView>("scrollview");
  if (m_scrollview) {
    const kv::Size inner = m_scrollview->getInnerContainerSize();
    const kv::Size view = m_scrollview->getContentSize();
    m_scrollview->setContentSize(kv::Size(view.width, view.height + surplus));
    m_scrollview->setPositionY(m_scrollview->getPositionY() - surplus);
    m_scrollview->setInnerContainerSize(kv::Size(kContentWidth, inner.height));
    m_scrollview->requestDoLayout();
    m_scrollview->jumpToTop();
  }

  // The back button, and the package: its icon, title and subtitle at the top, its preview
  // picture below.
  if (auto* back = widget<kv::Button>("btn_back")) {
    back->setTouchEnabled(true);
    back->addTouchEventListener(
        [this](kv::Widget* sender, kv::TouchEventType type) { onClickBack(sender, type); });
  }
  m_panel_top = widget<kv::Widget>("panel_top");
  m_panel_content = widget<kv::Widget>("panel_content");
  if (m_panel_top) {
    kv::RefPtr<ZuImageButton> icon = ZuImageButton::create();
    icon->loadImage("", item.icon_url, kIconSize, false, false, ZuImageButton::kTypeNoTouch, "",
                    "");
    icon->setPosition(kIconPosition);
    m_panel_top->addChild(icon.get());
    m_panel_top->addChild(
        ShopText::label(item.title, kTitleFontSize, ShopText::kTitleColor, kTitlePosition).get());
    m_panel_top->addChild(ShopText::label(item.subtitle, kSubtitleFontSize,
                                          ShopText::kSubtitleColor, kSubtitlePosition)
                              .get());
  }
  if (m_panel_content) {
    kv::RefPtr<ZuImageButton> preview = ZuImageButton::create();
    preview->loadImage("", item.preview_url, kPreviewSize, false, false,
                       ZuImageButton::kTypeNoTouch, "", "");
    preview->setAnchorPoint(kv::Vec2(0, 0));
    preview->setPosition(kPreviewPosition);
    m_panel_content->addChild(preview.get());
  }

  // The download button, and the progress bar that stands in its place during a download.
  m_pb_empty = widget<kv::Widget>("pb_empty");
  if (m_pb_empty) {
    m_pb_empty->setVisible(false);
    m_pb_empty->setEnabled(false);
  }
  m_btn_download = widget<kv::Button>("btn_download");
  if (m_btn_download) {
    m_btn_download->setTouchEnabled(true);
    m_btn_download->addTouchEventListener(
        [this](kv::Widget* sender, kv::TouchEventType type) { onClickDownload(sender, type); });
  }
  m_pb_download = widget<kv::LoadingBar>("pb_download");
  if (m_pb_download) m_pb_download->setPercent(0);

  // The button's caption: download, or for an event package the other app's own caption.
  m_lbl_download = widget<kv::Text>("lbl_download");
  if (m_lbl_download) {
    setCaption(text(kDownloadKey));
    const std::string eventKey = eventCaptionKey(item.type);
    if (!eventKey.empty()) {
      m_lbl_download->setFontSize(kEventCaptionFontSize);
      setCaption(text(eventKey.c_str()));
    }
  }

  // An installed package may be downloaded again.
  if (item.installed) showInstalledCaption();
  return true;
}

void ShopDetailScene::showInstalledCaption() {
  setCaption(text(ShopText::kInstalledKey) + "(" + text(kDownloadAgainKey) + ")");
  showInstalledButton(true);
}

// Centres the caption in the free part of the button, from 70 to 280, so its middle stands at 175.
// A text 300 wide exceeds the room of 210 and is scaled by 0.7, which fills the room exactly; a
// text of 210 or less keeps scale 1.
void ShopDetailScene::setCaption(const std::string& caption) {
  if (!m_lbl_download) return;
  // Undoes the shrinking of an earlier, longer caption.
  m_lbl_download->setScale(1);
  m_lbl_download->setString(caption);
  m_lbl_download->setAnchorPoint(kv::Vec2(0.5f, 0.5f));
  m_lbl_download->setPositionX((kCaptionLeft + kCaptionRight) * 0.5f);
  const float width = m_lbl_download->getContentSize().width;
  const float room = kCaptionRight - kCaptionLeft;
  if (width > room) m_lbl_download->setScale(room / width);
}

void ShopDetailScene::showInstalledButton(bool touchable) {
  if (m_lbl_download) m_lbl_download->setColor(kInstalledCaptionColor);
  if (!m_btn_download) return;
  m_btn_download->loadTextures(kInstalledPicture, kInstalledPicture, kInstalledPicture);
  m_btn_download->setTouchEnabled(touchable);
}

void ShopDetailScene::onEnter() {
  kv::Layer::onEnter();
  m_instance.claim();
}

void ShopDetailScene::onExit() {
  sendPendingReport();
  m_instance.release();
  kv::Layer::onExit();
}

// ---------------------------------------------------------------- downloading

void ShopDetailScene::onClickDownload(kv::Widget*, kv::TouchEventType type) {
  if (!isEnded(type) || m_is_downloading) return;
  // The download's callbacks reach this screen.
  m_instance.claim();
  STICKER_ITEM& item = *m_record;

  // An event package stands for another app: the install popup offers it.
  if (item.type != kTypeBody && item.type != kTypeDeco) {
    // A type this app does not know has neither an archive it can use nor an app to install.
    if (!InstallPopUp::isEventTag(item.type)) {
      kv::log("shop detail: package %s has unknown type \"%s\"", item.code.c_str(),
              item.type.c_str());
      HostBridge::showToast(text(kDownloadFailedKey));
      return;
    }
    if (getChildByTag(kPopUpTag)) return;
    if (auto popUp = InstallPopUp::create(item.type)) addChild(popUp.get(), 0, kPopUpTag);
    return;
  }

  // Downloading again keeps the marker: it is rewritten only once the new archive is
  // unpacked, so a failed transfer leaves the package installed.
  const std::string path = ZuStorage::getInstance()->getDownloadPath(item.archive_url);
  if (path.empty()) {
    kv::log("shop detail: no acceptable archive name in %s", item.archive_url.c_str());
    HostBridge::showToast(text(kDownloadFailedKey));
    return;
  }

  // The progress bar takes the button's place, from zero.
  if (m_pb_empty) {
    m_pb_empty->setVisible(true);
    m_pb_empty->setEnabled(true);
  }
  if (m_btn_download) {
    m_btn_download->setVisible(false);
    m_btn_download->setEnabled(false);
  }
  m_received = 0;
  m_percent = 0;
  if (m_pb_download) m_pb_download->setPercent(0);

  // The transfer, reporting to whichever detail screen is live when it progresses and ends; an
  // install that ends after the screen was left is reported to the server at once.
  m_download_path = path;
  m_is_downloading = true;
  ZuHttp* http = ZuHttp::getInstance();
  http->setDownloadHandlers(
      [](int bytes, double total) {
        if (mImp) mImp->setProgressbar(bytes, total);
      },
      [code = item.code](bool installed) {
        if (mImp) {
          mImp->downloadFinish(installed);
        } else if (installed) {
          kv::log("download finished with no detail screen: reported at once");
          sendDownloadReport(code);
        }
      });
  http->downloadStickerFile(item.archive_url, -1, m_download_path);
}

// bytes is the size of the newest piece, not a running total: 250 and then another 250 of 1000
// give 25 and then 50 percent. The value is cut to a whole number, so 333 of 1000 shows 33.
void ShopDetailScene::setProgressbar(int bytes, double total) {
  m_received += bytes;
  // Without a length (-1) or with a nonsensical one the bar keeps its place.
  if (!(total > 0)) return;
  const float percent = static_cast<float>(m_received) / static_cast<float>(total) * 100.0f;
  // Written as a negated range so that a NaN is rejected as well; a sum beyond the stated total
  // leaves the bar at its last value.
  if (!(percent >= 0 && percent <= kPercentMax)) return;
  m_percent = static_cast<int>(percent);
  if (m_pb_download) m_pb_download->setPercent(m_percent);
}

void ShopDetailScene::downloadFinish(bool installed) {
  // The button comes back in the progress bar's place.
  if (m_pb_empty) {
    m_pb_empty->setVisible(false);
    m_pb_empty->setEnabled(false);
  }
  if (m_btn_download) {
    m_btn_download->setVisible(true);
    m_btn_download->setEnabled(true);
  }
  m_is_downloading = false;
  kv::log("m_download_path %s", m_download_path.c_str());

  // The download wrote the marker only if every entry was unpacked; a failed one left the path
  // as it was (an earlier install still counts). No report then, and the user is told.
  m_record->installed = kv::FileUtils::getInstance()->isFileExist(m_download_path);
  // This download's own result decides here, not the record's flag: after a failed repeat download
  // the flag can still be true because the earlier marker is on disk.
  if (!installed) {
    kv::log("download of %s failed", m_record->code.c_str());
    HostBridge::showToast(text(kDownloadFailedKey));
    return;
  }

  // The caption an installed package opens with, until the server accepts the report.
  showInstalledCaption();
  // Set before the timer, so that leaving within the delay finds the report and sends it through
  // sendPendingReport.
  m_report_pending = true;
  scheduleOnce([this](float dt) { downloadFinishImp(dt); }, kReportDelay, kReportTimerKey);
}

void ShopDetailScene::downloadFinishImp(float) {
  m_report_pending = false;
  m_instance.claim();
  sendDownloadReport(m_record->code);
}

void ShopDetailScene::sendPendingReport() {
  if (!m_report_pending) return;
  // Stops the timer first, or it would send the same report a second time.
  unschedule(kReportTimerKey);
  downloadFinishImp(0);
}

void ShopDetailScene::sendDownloadReport(const std::string& code) {
  kv::log("cmd0006 send : %s %s", code.c_str(), kInstalledMarker);
  ZuHttp::getInstance()->sendCMD006(&ShopDetailScene::download_finish_imp_callback,
                                    code + "|" + kInstalledMarker);
}

void ShopDetailScene::download_finish_imp_callback(const char* answer) {
  const std::string reply = answer ? answer : "";
  kv::log("cmd0006 : %s", reply.c_str());
  if (!mImp) return;
  int count = 0;
  std::unique_ptr<std::string[]> fields = StringUtil::strSplit(reply, "|", &count);
  if (count < 1 || fields[0] != kReportAccepted) return;
  mImp->showInstalledButton(false);
  mImp->setCaption(text(ShopText::kInstalledKey));
}

// ---------------------------------------------------------------- back

void ShopDetailScene::onClickBack(kv::Widget*, kv::TouchEventType type) {
  if (isEnded(type)) handleBack();
}

void ShopDetailScene::onBackKey() {
  handleBack();
}

// Shared by the back button and the back key. A running download refuses to leave, an open popup
// takes the back for itself, and only a screen with neither is popped.
void ShopDetailScene::handleBack() {
  // A running download keeps the screen: leaving would lose its progress.
  if (m_is_downloading) {
    HostBridge::showToast(text(kStillDownloadingKey));
    return;
  }
  // An open popup closes first.
  if (Node* popup = getChildByTag(kPopUpTag)) {
    popup->removeFromParent();
    return;
  }
  // Once: a second back before the pop takes effect would pop the shop list too.
  if (m_left) return;
  m_left = true;
  sendPendingReport();  // before stopHttp and the list's refresh, which supersede its answer
  ZuHttp::getInstance()->stopHttp();
  kv::Director::getInstance()->popScene();
  // Has to follow stopHttp, which would otherwise end the new list request too. The list emptied
  // itself when the detail covered it, so it needs this request to show rows again.
  if (ShopListScene::mImp) ShopListScene::mImp->refreshList();
}

#include "core/app/introScene.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/app/AppDelegate.h"
#include "core/bridge/HostBridge.h"
#include "core/screens/editor/EditScene.h"
#include "core/screens/editor/GalleryFile.h"
#include "core/state/CMDParser.h"
#include "core/state/HostCommands.h"
#include "core/state/LanguageManager.h"
#include "core/state/StringUtil.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "core/store/ZuPackageInstall.h"
#include "core/store/ZuStorage.h"
#include "engine/anim/AnimationAsset.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Settings.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/ui/Layout.h"

introScene* introScene::mImp = nullptr;

namespace {

constexpr const char* kIntroAnimation = "gaf/intro.gaf";
constexpr const char* kIntroAnimationJapanese = "gaf_ja/intro.gaf";
constexpr const char* kDefaultZipKorean = "default.zip";
constexpr const char* kDefaultZipOther = "default_en.zip";
constexpr const char* kStarterPictureFolder = "default/";
constexpr const char* kStarterPictures[] = {"main_body_bottom.png", "main_deco_rabbit.png",
                                            "main_deco_red.png", "main_face.png"};
constexpr const char* kTermsKey = "terms";

constexpr int kAnimationZOrder = 100;
constexpr int kMessageZOrder = 200;
constexpr float kMessageFontSize = 50;
constexpr float kMessageScale = 0.5f;
constexpr float kMessageX = 320;
// Long messages wrap to the screen width less a margin (label units, before the 0.5 scale).
constexpr float kMessageWrapWidth = 600 / kMessageScale;
// The messages stack downwards from just under the tagline's pill, in the band the animation
// keeps clear for them (stage units from the stage's top, scaled with the stage), each on a card
// of its own that keeps it readable over the stage's art.
constexpr float kMessageBandTop = 510;
constexpr float kCardWidth = 624;
constexpr float kCardPadding = 10;  // above and below the text
constexpr float kMessageGap = 8;
const introScene::MessageLook kNoAccountLook{{255, 255, 255}, {112, 58, 86}, 215};
const introScene::MessageLook kNoUserLook{{80, 80, 79}, {255, 255, 255}, 225};

constexpr int kNoticeFields = 4;
constexpr int kAdFields = 6;
constexpr int kUserRecordFields = 10;
constexpr const char* kUpdateNoticeType = "1";
constexpr int kVersionParts = 3;
// A version part longer than this many digits cannot be a real version; it is capped so that
// a hostile answer cannot overflow the arithmetic.
constexpr int kMaxVersionDigits = 6;
// Paths below the storage root are used as they are (relative ones from the working folder),
// never resolved against the read-only asset folder.
bool pathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// ---- building the screen

kv::RefPtr<kv::Scene> introScene::scene() {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  if (kv::RefPtr<introScene> layer = create()) scene->addChild(layer);
  return scene;
}

kv::RefPtr<introScene> introScene::create() {
  kv::RefPtr<introScene> layer(new introScene());
  if (!layer->init()) return nullptr;
  return layer;
}

introScene::~introScene() {
  // A late answer or terms callback must not reach a screen that is gone.
  m_instance.release();
}

bool introScene::init() {
  m_instance.claim();
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;

  getGlobal();

  const char* file = ZuGlobalVal::LANGUAGE == "JA" ? kIntroAnimationJapanese : kIntroAnimation;
  kv::RefPtr<kv::AnimationAsset> asset = kv::AnimationAsset::create(file, this);
  m_animation = asset->createObject();
  placeAnimation(asset->getStageSize());
  addChild(m_animation, kAnimationZOrder);
  m_animation->start();
  m_animation->setLooped(false);
  m_animation->setSequenceDelegate(this);
  m_animation->setPlaybackDelegate(this);

  HostBridge::native_order(HostCommands::showIntro());
  return true;
}

// The stage is made for 640 x 1136 and stands on the bottom edge, as on a 1136-point screen (the
// background reaches above the stage for taller ones). A lower screen shows the whole stage
// smaller, centred across; the background reaches beyond the stage's sides to fill the edges.
introScene::StagePlacement introScene::stagePlacement(kv::Size stage) {
  if (stage.width <= 0 || stage.height <= 0)
    stage = kv::Size(AppDelegate::kDesignWidth, AppDelegate::kDesignHeight);
  const kv::Size visible = kv::Director::getInstance()->getVisibleSize();
  const float scale = std::min({1.0f, visible.width / stage.width, visible.height / stage.height});
  return {scale, kv::Vec2((visible.width - stage.width * scale) * 0.5f, stage.height * scale)};
}

void introScene::placeAnimation(kv::Size stage) {
  const StagePlacement placement = stagePlacement(stage);
  m_animation->setScale(placement.scale);
  m_animation->setPosition(placement.topLeft);
}

void introScene::onAnimationTextureLoad(const std::string& path, bool loaded) {
  if (loaded) m_animation_pictures.push_back(path);
}

void introScene::releaseAnimation() {
  if (m_animation) m_animation->removeFromParent();
  m_animation = nullptr;
  // A picture someone else shows stays alive through that sprite's own reference.
  kv::TextureCache* cache = kv::TextureCache::getInstance();
  for (const std::string& path : m_animation_pictures)
    cache->removeTextureForKey(path);
  m_animation_pictures.clear();
}

void introScene::getGlobal() {
  ZuGlobalVal::getGlobal();
  // A save killed half-way leaves its hidden temporary picture behind; nothing saves yet.
  GalleryFile::removeLeftovers(ZuGlobalVal::LOCAl_PATH + GalleryFile::kFolder);

  if (ZuGlobalVal::ACCOUNT.empty()) {
    showMessage("intro_cpp_text00", kNoAccountLook);
    setKeypadEnabled(true);
    return;
  }

  const std::string zipName = ZuGlobalVal::LANGUAGE == "KO" ? kDefaultZipKorean : kDefaultZipOther;
  const std::string home = ZuGlobalVal::LOCAl_PATH + "kelvoria/";
  const std::string storedCopy = home + zipName;
  const std::string packageDir = home + ".package";
  ZuStorage::getInstance()->removeDownloadLeftovers();
  if (!pathExists(storedCopy)) {
    kv::log("default zip not exist");
    installDefaultPackage(zipName, storedCopy, home);
  }
  if (!pathExists(packageDir + "/" + kStarterPictures[0])) copyStarterPictures(home);
}

void introScene::installDefaultPackage(const std::string& zipName, const std::string& storedCopy,
                                       const std::string& home) {
  kv::FileUtils* files = kv::FileUtils::getInstance();
  std::vector<uint8_t> bytes;
  if (!files->isFileExist(zipName) || !files->readFile(zipName, bytes)) {
    // Without the asset nothing is marked installed, so a later start with it tries again.
    kv::log("default zip asset %s missing: no default package installed", zipName.c_str());
    return;
  }
  kv::log("%ld", static_cast<long>(bytes.size()));
  // The stored copy marks the package as installed: it becomes that only after every entry
  // unpacked and moved into the tree, which takes the package whole or not at all. A crash or a
  // broken archive leaves no marker and the next start redoes the installation.
  const std::string partial = ZuStorage::getPartialPath(storedCopy);
  if (!files->writeDataToFile(partial, bytes.data(), bytes.size())) {
    files->removeFile(partial);
    return;
  }
  ZuPackageInstall install(home.substr(0, home.size() - 1), zipName);
  if (!install.install(partial, ZuPackageInstall::Kind::Default)) {
    kv::log("default zip %s did not unpack: not marked, retried at the next start",
            zipName.c_str());
    files->removeFile(partial);
  }
}

void introScene::copyStarterPictures(const std::string& home) {
  kv::FileUtils* files = kv::FileUtils::getInstance();
  for (const char* name : kStarterPictures) {
    const std::string asset = std::string(kStarterPictureFolder) + name;
    std::vector<uint8_t> bytes;
    if (!files->isFileExist(asset) || !files->readFile(asset, bytes)) {
      kv::log("starter picture %s missing", asset.c_str());
      continue;
    }
    ZuPackageInstall::placeTreeFile(home.substr(0, home.size() - 1), name, bytes);
  }
}

void introScene::showMessage(const std::string& key, const MessageLook& look) {
  kv::RefPtr<kv::Label> label =
      kv::Label::create(LanguageManager::getInstance()->getStringForKey(key), "", kMessageFontSize);
  label->setDimensions(kMessageWrapWidth, 0);
  label->setHorizontalAlignment(kv::TextHAlignment::Center);
  label->setScale(kMessageScale);
  label->setColor(look.text);
  label->setAnchorPoint(kv::Vec2(0.5f, 0));
  label->setName(key);

  // A second message goes under the first, never over it.
  if (m_message_top < 0) {
    const StagePlacement stage =
        stagePlacement(kv::Size(AppDelegate::kDesignWidth, AppDelegate::kDesignHeight));
    m_message_top = stage.topLeft.y - kMessageBandTop * stage.scale;
  }
  const float textHeight = label->getContentSize().height * kMessageScale;
  const float cardHeight = textHeight + 2 * kCardPadding;
  kv::RefPtr<kv::Layout> card = kv::Layout::create();
  card->setSize(kv::Size(kCardWidth, cardHeight));
  card->setBackGroundColorEnabled(true);
  card->setBackGroundColor(look.card);
  card->setBackGroundColorOpacity(look.cardOpacity);
  card->setAnchorPoint(kv::Vec2(0.5f, 1));
  card->setPosition(kMessageX, m_message_top);
  card->setName(key + kCardSuffix);
  addChild(card, kMessageZOrder - 1);
  label->setPosition(kMessageX, m_message_top - kCardPadding - textHeight);
  addChild(label, kMessageZOrder);
  m_message_top -= cardHeight + kMessageGap;
}

void introScene::onBackKey() {
  kv::Director::getInstance()->end();
}

// ---- after the animation

void introScene::onAnimationFinishedPlayDelegate(kv::AnimatedObject*) {
  kv::log("onAnimationFinishedPlayDelegate");
  HostBridge::native_order(HostCommands::showBanner());
  if (kv::Settings::getInstance()->getBoolForKey(kTermsKey, false) ||
      ZuGlobalVal::LANGUAGE != "KO") {
    startProcess();
  } else {
    HostBridge::showTerms(&introScene::callbackTerm);
  }
}

void introScene::callbackTerm() {
  kv::Settings* settings = kv::Settings::getInstance();
  settings->setBoolForKey(kTermsKey, true);
  settings->flush();
  if (mImp) {
    mImp->startProcess();
  } else {
    kv::log("callbackTerm: no intro screen");
  }
}

void introScene::startProcess() {
  m_instance.claim();
  const std::string parameter = "0|0|" + ZuGlobalVal::m_quenby + ZuGlobalVal::m_tarrowine +
                                ZuGlobalVal::m_ostle + ZuGlobalVal::m_palvine +
                                ZuGlobalVal::m_mirrowe + ZuGlobalVal::m_lumvax;
  ZuHttp::getInstance()->sendCMD001(app_init_wrap, parameter);
}

void app_init_wrap(const char* answer) {
  if (introScene::mImp) {
    introScene::mImp->app_init(answer);
  } else {
    kv::log("app_init: no intro screen");
  }
}

// ---- the start-up answer

int64_t introScene::versionNumber(const std::string& version) {
  int count = 0;
  std::unique_ptr<std::string[]> parts = StringUtil::strSplitSmall(version, ".", &count);
  int64_t number = 0;
  for (int i = 0; i < kVersionParts; ++i) {
    int64_t part = 0;
    if (i < count) {
      const std::string& text = parts[i];
      for (size_t d = 0; d < text.size() && std::isdigit(static_cast<unsigned char>(text[d]));
           ++d) {
        if (int(d) < kMaxVersionDigits) part = part * 10 + (text[d] - '0');
      }
    }
    number = number * 1000 + part;
  }
  return number;
}

bool introScene::readNotices(CMDParser& parser) {
  const int notices = parser.readRecordCount(kNoticeFields);
  for (int n = 0; n < notices; ++n) {
    std::string fields[kNoticeFields];
    parser.readDate(fields, kNoticeFields);
    if (fields[0] != kUpdateNoticeType) continue;
    int entryCount = 0;
    std::unique_ptr<std::string[]> entries = StringUtil::strSplit(fields[2], "#", &entryCount);
    for (int e = 0; e < entryCount; ++e) {
      int partCount = 0;
      std::unique_ptr<std::string[]> parts = StringUtil::strSplitSmall(entries[e], "$", &partCount);
      if (parts[0] != ZuGlobalVal::MARKET) continue;
      // The first entry for this market decides; later ones are not looked at.
      if (versionNumber(parts[1]) > versionNumber(ZuGlobalVal::APP_VERSION)) {
        HostBridge::native_order(HostCommands::update(parts[2]));
        return true;
      }
      break;
    }
  }
  return false;
}

void introScene::app_init(const char* answer) {
  const char* text = answer ? answer : "";
  kv::log("app_init : %s", text);
  CMDParser parser;
  parser.init(text);

  if (readNotices(parser)) return;

  const int ads = parser.readRecordCount(kAdFields);
  for (int a = 0; a < ads; ++a) {
    std::string f[kAdFields];
    parser.readDate(f, kAdFields);
    ZuGlobalVal::m_vt_ad.push_back(AD_ITEM{f[0], f[1], f[2], f[3], f[4], f[5]});
  }

  std::string user[kUserRecordFields];
  parser.readDate(user, kUserRecordFields);
  ZuGlobalVal::USER_CODE = user[2];
  ZuGlobalVal::NICK_NAME = user[3];
  const long notice = std::strtol(user[4].c_str(), nullptr, 10);
  ZuGlobalVal::NOTICE_NO = static_cast<int32_t>(std::clamp<long>(
      notice, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));

  if (!ZuGlobalVal::USER_CODE.empty()) {
    ZuHttp::getInstance()->stopHttp();
    // The editor covers this screen for good. Its pictures go first, so that the editor's
    // are never loaded while the intro's are still held.
    releaseAnimation();
    kv::Director::getInstance()->pushScene(EditScene::scene());
  } else {
    showMessage("intro_cpp_text01", kNoUserLook);
    setKeypadEnabled(true);
  }
}

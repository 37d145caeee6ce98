#include "core/screens/options/HelpScene.h"

#include <algorithm>
#include <cstdio>

#include "core/state/AppLayout.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

namespace {

constexpr const char* kTitleKey = "help_title";

const char* suffixFor(const std::string& language) {
  if (language == "JA") return "jp";
  if (language == "ZH") return "zh";
  if (language == "KO") return "ko";
  return "en";
}

}  // namespace

std::string HelpScene::pictureFor(const std::string& language, int number) {
  return "png/screenshot_" + std::to_string(number) + "_" + suffixFor(language) + ".png";
}

kv::RefPtr<HelpScene> HelpScene::create() {
  kv::RefPtr<HelpScene> screen(new HelpScene());
  if (!screen->init()) return nullptr;
  return screen;
}

kv::RefPtr<kv::Scene> HelpScene::scene() {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  if (kv::RefPtr<HelpScene> screen = create()) scene->addChild(screen.get());
  return scene;
}

bool HelpScene::init() {
  // The back key leaves; the layer follows the top of a taller screen.
  setKeypadEnabled(true);
  setPositionY(static_cast<float>(AppLayout::heightSurplus()));
  if (!kv::Layer::init()) return false;

  // The layout, its back button and its title in the current language.
  kv::ScreenLayout ui = AppLayout::load(this, kLayoutFile);
  m_ui_layer = ui.layer;
  kv::Widget* root = ui.root;
  AppLayout::onEnded(root, "btn_back", [this] { onClickBack(nullptr, kv::TouchEventType::Ended); });
  if (auto* title = root->findByName<kv::Text>("lbl_title"))
    title->setString(LanguageManager::getInstance()->getStringForKey(kTitleKey));

  // The help pictures, on tall screens scaled down in their shape so that they fit.
  const kv::Size frame = kv::Director::getInstance()->getFrameSize();
  const float ratio = frame.width > 0 ? frame.height / frame.width : 0;
  kv::log("radio : %f", ratio);
  const float shapeScale = ratio > kTallRatio ? kTallScale : 1.0f;
  const PageFit fit = fitPages(root);
  for (int i = 0; i < kPictureCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "help_img_%02d", i);
    auto* image = root->findByName<kv::ImageView>(name);
    if (!image) {
      kv::log("help: image view %s missing", name);
      continue;
    }
    image->loadTexture(pictureFor(ZuGlobalVal::LANGUAGE, i + 1));
    placePicture(image, fit, shapeScale);
  }
  return true;
}

// The pages are made for 1136 points; the page view is stretched (or shortened) to reach from
// the bottom edge of the screen to the title bar, so the page counter at the foot of each page
// stays on screen. Returns the box the pictures have on a page: the layout's own margins below
// the picture (where the counter sits) and above it.
HelpScene::PageFit HelpScene::fitPages(kv::Widget* root) {
  PageFit fit;
  auto* pages = root ? root->findByName<kv::PageView>(kPageViewName) : nullptr;
  auto* first = root ? root->findByName<kv::ImageView>("help_img_00") : nullptr;
  if (!pages || !first) {
    kv::log("help: page view or first picture missing in %s", kLayoutFile);
    return fit;
  }
  const kv::Size layoutPage = pages->getContentSize();
  const float layoutHalf = first->getContentSize().height * 0.5f;
  fit.bottom = first->getPositionY() - layoutHalf;
  fit.topGap = layoutPage.height - (first->getPositionY() + layoutHalf);

  const float surplus = static_cast<float>(AppLayout::heightSurplus());
  pages->setPositionY(pages->getPositionY() - surplus);
  pages->setContentSize(kv::Size(layoutPage.width, layoutPage.height + surplus));
  fit.width = layoutPage.width;
  fit.height = layoutPage.height + surplus;
  return fit;
}

// Centred in the page's picture box, at the shape's scale or smaller when the box is narrower
// or lower than the picture at that scale.
void HelpScene::placePicture(kv::ImageView* image, const PageFit& fit, float shapeScale) {
  const kv::Size picture = image->getContentSize();
  const float boxHeight = fit.height - fit.bottom - fit.topGap;
  float scale = shapeScale;
  if (picture.width > 0 && fit.width > 0) scale = std::min(scale, fit.width / picture.width);
  if (picture.height > 0 && boxHeight > 0) scale = std::min(scale, boxHeight / picture.height);
  image->setScale(scale);
  if (fit.height > 0) image->setPositionY(fit.bottom + boxHeight * 0.5f);
}

void HelpScene::leave() {
  ZuHttp::getInstance()->stopHttp();
  kv::Director::getInstance()->popScene();
}

void HelpScene::onClickBack(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) leave();
}

void HelpScene::onBackKey() {
  leave();
}

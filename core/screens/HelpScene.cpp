/*
 * Shows the help pictures in the user's language. init() loads the layout, connects its back
 * button, sets the title and fills the numbered image views one by one. The button and the back
 * key both end in leave(), which stops the HTTP work and then pops this scene off the director's
 * stack.
 */
#include "core/screens/HelpScene.h"

#include <cstdio>

#include "core/app/ZuGlobalVal.h"
#include "core/editor/EditorLayout.h"
#include "core/screens/LanguageManager.h"
#include "core/store/ZuHttp.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

namespace {

constexpr const char* kTitleKey = "help_title";

// The file suffix is not always the language code in lower case: "JA" gives "jp". Unlisted codes,
// including an empty one, get the English pictures.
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
  // 1.
  setKeypadEnabled(true);
  setPositionY(static_cast<float>(EditorLayout::heightSurplus()));
  if (!kv::Layer::init()) return false;

  // 2, 3.
  kv::ScreenLayout ui = EditorLayout::load(this, kLayoutFile);
  m_ui_layer = ui.layer;
  kv::Widget* root = ui.root;
  // onEnded() reports only the finished touch, so Ended is passed on by hand to get through the
  // test in onClickBack().
  EditorLayout::onEnded(root, "btn_back",
                        [this] { onClickBack(nullptr, kv::TouchEventType::Ended); });
  if (auto* title = root->findByName<kv::Text>("lbl_title"))
    title->setString(LanguageManager::getInstance()->getStringForKey(kTitleKey));

  // 4, 5.
  const kv::Size frame = kv::Director::getInstance()->getFrameSize();
  // Height over width: a 640 by 1136 frame gives 1.775. A width of zero gives 0 instead of a
  // division by zero.
  const float ratio = frame.width > 0 ? frame.height / frame.width : 0;
  kv::log("radio : %f", ratio);
  for (int i = 0; i < kPictureCount; ++i) {
    char name[16];
    // Views count from 00 and pictures from 1, so "help_img_00" shows "png/screenshot_1_en.png" in
    // English. The name takes 11 characters plus the terminator.
    std::snprintf(name, sizeof name, "help_img_%02d", i);
    auto* image = root->findByName<kv::ImageView>(name);
    if (!image) {
      kv::log("help: image view %s missing", name);
      // One missing view costs only its own picture; the rest are still filled.
      continue;
    }
    if (ratio > kTallRatio) image->setScale(kTallScale);
    image->loadTexture(pictureFor(ZuGlobalVal::LANGUAGE, i + 1));
  }
  return true;
}

void HelpScene::leave() {
  ZuHttp::getInstance()->stopHttp();
  kv::Director::getInstance()->popScene();
}

void HelpScene::onClickBack(kv::Widget*, kv::TouchEventType type) {
  // A touch reports several phases; reacting to Ended alone makes one tap pop one scene.
  if (type == kv::TouchEventType::Ended) leave();
}

void HelpScene::onBackKey() {
  leave();
}

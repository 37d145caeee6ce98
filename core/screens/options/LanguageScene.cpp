#include "core/screens/options/LanguageScene.h"

#include "core/bridge/HostBridge.h"
#include "core/screens/popups/PopUpOwner.h"
#include "core/state/AppLayout.h"
#include "core/state/HostCommands.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScreenLayout.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UILayer.h"

LanguageScene* LanguageScene::mImp = nullptr;

namespace {

// These codes are compared with ZuGlobalVal::LANGUAGE and written back to it, so their spelling
// must match the values used there.
constexpr const char* kKorean = "KO";
constexpr const char* kEnglish = "EN";
constexpr const char* kChinese = "ZH";
constexpr const char* kJapanese = "JA";
constexpr const char* kTitleKey = "language_title";

// The rows stand by z-order: Korean, English, Japanese, Chinese.
constexpr int kZKorea = 1;
constexpr int kZEnglish = 2;
constexpr int kZJapan = 4;
constexpr int kZChinese = 5;

// Asks the manager afresh for each key, so it follows whichever table was loaded last.
std::string lookup(const std::string& key) {
  return LanguageManager::getInstance()->getStringForKey(key);
}

}  // namespace

// Korean is the one special case: "KO" gives "FREE", while "JA", an unknown code or an empty one
// gives "G_FREE".
const char* LanguageScene::appTypeFor(const std::string& code) {
  return code == kKorean ? "FREE" : "G_FREE";
}

kv::RefPtr<LanguageScene> LanguageScene::create(PopUpOwner* owner) {
  kv::RefPtr<LanguageScene> screen(new LanguageScene(owner));
  if (!screen->init()) return nullptr;
  return screen;
}

kv::RefPtr<kv::Scene> LanguageScene::scene(PopUpOwner* owner) {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  if (kv::RefPtr<LanguageScene> screen = create(owner)) scene->addChild(screen.get());
  return scene;
}

LanguageScene::~LanguageScene() {
  m_instance.release();
}

template <class T>
T* LanguageScene::widget(const std::string& name) const {
  return kv::ScreenLayout::lookUp<T>(m_ui_layer, name, kLayoutFile);
}

void LanguageScene::bind(const std::string& name, Handler handler) {
  AppLayout::bindTouches(widget<kv::Widget>(name), this, handler);
}

bool LanguageScene::init() {
  // The live screen for the language callbacks. The back key is taken (so the editor underneath
  // never sees it) and does nothing; the layer follows the top of a taller screen.
  m_instance.claim();
  if (!kv::Layer::init()) return false;
  const int surplus = AppLayout::heightSurplus();
  setPositionY(static_cast<float>(surplus));
  setKeypadEnabled(true);

  // The layout, its back button, and a list that does not scroll.
  m_ui_layer = AppLayout::load(this, kLayoutFile).layer;
  bind("btn_back", &LanguageScene::onClickClose);
  if (auto* list = widget<kv::ScrollView>("scrollview")) {
    list->setTouchEnabled(false);
    // The top stays under the title; the list reaches down to the window's bottom edge.
    kv::Size size = list->getContentSize();
    list->setPositionY(list->getPositionY() - static_cast<float>(surplus));
    list->setContentSize(kv::Size(size.width, size.height + static_cast<float>(surplus)));
    list->jumpToTop();
  }

  // One check mark and one button per language.
  m_cb_korea = widget<kv::ImageView>("cb_korea");
  m_cb_english = widget<kv::ImageView>("cb_english");
  m_cb_chinese = widget<kv::ImageView>("cb_chinese");
  m_cb_japan = widget<kv::ImageView>("cb_japan");
  bind("btn_korea", &LanguageScene::onClickKorea);
  bind("btn_english", &LanguageScene::onClickEnglish);
  bind("btn_chinese", &LanguageScene::onClickChinese00);
  bind("btn_japan", &LanguageScene::onClickJapn);

  // The check mark on the language in use.
  str = ZuGlobalVal::LANGUAGE;
  selRadio();

  // The rows in the order Korean, English, Chinese, Japanese, whatever order the layout has.
  const std::pair<const char*, int> order[] = {{"btn_korea", kZKorea},
                                               {"btn_english", kZEnglish},
                                               {"btn_chinese", kZChinese},
                                               {"btn_japan", kZJapan}};
  for (const auto& [name, z] : order)
    if (auto* row = widget<kv::Widget>(name)) row->setLocalZOrder(z);
  if (auto* list = widget<kv::Layout>("panel_list")) list->requestDoLayout();
  return true;
}

void LanguageScene::selRadio() {
  HostBridge::native_order(HostCommands::changeLanguage());
  const std::pair<kv::ImageView*, const char*> radios[] = {{m_cb_korea, kKorean},
                                                           {m_cb_english, kEnglish},
                                                           {m_cb_chinese, kChinese},
                                                           {m_cb_japan, kJapanese}};
  // With str "EN" the English radio gets kRadioOn and the other three kRadioOff; a code outside
  // the four turns them all off.
  for (const auto& [radio, code] : radios)
    if (radio) radio->loadTexture(str == code ? kRadioOn : kRadioOff);
  // Every table text on the screen follows the new table; the title is keyed by the screen.
  if (m_ui_layer) kv::ScreenLayout::fillLabels(m_ui_layer->getRootWidget(), lookup);
  if (auto* title = widget<kv::Text>("lbl_title")) title->setString(lookup(kTitleKey));
  if (m_owner) m_owner->chageLanguage();
}

// The globals come before setLanguage, which is handed no code, and setLanguage before selRadio,
// which reads its texts from the table. Picking the language already selected runs the same steps
// again.
void LanguageScene::pick(const std::string& code) {
  str = code;
  ZuGlobalVal::LANGUAGE = code;
  ZuGlobalVal::APP_TYPE = appTypeFor(code);
  LanguageManager::getInstance()->setLanguage();
  selRadio();
}

void LanguageScene::onClickKorea(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) pick(kKorean);
}

void LanguageScene::onClickEnglish(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) pick(kEnglish);
}

void LanguageScene::onClickChinese00(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) pick(kChinese);
}

void LanguageScene::onClickJapn(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) pick(kJapanese);
}

void LanguageScene::onClickClose(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) kv::Director::getInstance()->popScene();
}

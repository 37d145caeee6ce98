#include "core/screens/editor/EditHelpPopUp.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/screens/editor/EditScene.h"
#include "core/state/AppLayout.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/PageView.h"
#include "engine/ui/UILayer.h"

namespace {

constexpr const char* kLayoutFile = "edit_help_popup/edit_help_popup.ExportJson";
constexpr const char* kPanelKo = "panel_help";
constexpr const char* kPanelEn = "panel_help_en";
constexpr const char* kPanelJa = "panel_help_jp";
constexpr const char* kPanelZh = "panel_help_zh";
constexpr float kPanelWidth = 640;
// Points the pages must follow a finger sideways for its release to turn a page.
constexpr float kSwipeTurnDistance = 60;

// The panel of a language code; English for every code but these three.
const char* panelFor(const std::string& language) {
  if (language == "KO") return kPanelKo;
  if (language == "JA") return kPanelJa;
  if (language == "ZH") return kPanelZh;
  return kPanelEn;
}

}  // namespace

kv::RefPtr<EditHelpPopUp> EditHelpPopUp::create() {
  kv::RefPtr<EditHelpPopUp> popup(new EditHelpPopUp());
  if (!popup->init()) return nullptr;
  return popup;
}

kv::RefPtr<kv::Scene> EditHelpPopUp::scene() {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  if (kv::RefPtr<EditHelpPopUp> popup = create()) scene->addChild(popup.get());
  return scene;
}

bool EditHelpPopUp::init() {
  setKeypadEnabled(true);
  if (!kv::Layer::init()) return false;
  // The pages of the other languages are never shown: they are not even read (each page is a
  // large picture, and the texture cache would keep every decoded one for the whole run).
  const std::string shown = panelFor(ZuGlobalVal::LANGUAGE);
  auto otherLanguage = [&shown](const std::string& name) {
    return name != shown &&
           (name == kPanelKo || name == kPanelEn || name == kPanelJa || name == kPanelZh);
  };
  m_ui_layer =
      AppLayout::load(this, kLayoutFile, AppLayout::kPopUpTouchPriority, otherLanguage).layer;
  AppLayout::onEnded(m_ui_layer->getRootWidget(), "btn_close",
                     [this] { onClickClose(nullptr, kv::TouchEventType::Ended); });
  showLanguagePanel();
  if (auto* top = dynamic_cast<kv::Layout*>(m_ui_layer->findByName("panel_top")))
    top->requestDoLayout();
  return true;
}

void EditHelpPopUp::showLanguagePanel() {
  const int surplus = AppLayout::heightSurplus();
  auto* reference = m_ui_layer->findByName(kPanelKo);
  // Every panel takes the height of the Korean one (its size is read even when its pages are
  // not), grown or shrunk with the screen.
  const float height = (reference ? reference->getContentSize().height : 0) + surplus;
  const std::string shown = panelFor(ZuGlobalVal::LANGUAGE);
  for (const char* name : {kPanelKo, kPanelEn, kPanelJa, kPanelZh}) {
    kv::Widget* panel = m_ui_layer->findByName(name);
    if (!panel) {
      kv::log("help overlay: panel %s missing", name);
      continue;
    }
    if (shown != name) {
      panel->setVisible(false);
      continue;
    }
    panel->setContentSize(kv::Size(kPanelWidth, height));
    if (auto* pages = dynamic_cast<kv::PageView*>(panel)) fitPages(pages);
  }
}

// Each help picture fills its page as far as it can without running past an edge, centred,
// so a page shows its picture whole and alone; a swipe turns one page (the page dots drawn in
// the pictures then show the new page).
void EditHelpPopUp::fitPages(kv::PageView* pages) {
  pages->setSwipeTurnDistance(kSwipeTurnDistance);
  const kv::Size view = pages->getContentSize();
  for (const kv::RefPtr<kv::Layout>& page : pages->getPages()) {
    for (const kv::RefPtr<kv::Node>& node : page->getChildren()) {
      auto* picture = dynamic_cast<kv::ImageView*>(node.get());
      if (!picture) continue;
      const kv::Size size = picture->getContentSize();
      float scale = 1;
      if (size.width > 0 && size.height > 0)
        scale = std::min(view.width / size.width, view.height / size.height);
      picture->setScale(scale);
      picture->setAnchorPoint(kv::Vec2(0.5f, 0.5f));
      picture->setPosition(kv::Vec2(view.width / 2, view.height / 2));
    }
  }
  // The first page shows first whatever the new size.
  pages->jumpToPage(0);
}

void EditHelpPopUp::onClickClose(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  if (EditScene::mImp) EditScene::mImp->enableRenderTouch();
  removeFromParent();
}

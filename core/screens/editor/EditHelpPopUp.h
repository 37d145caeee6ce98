// EditHelpPopUp: the full-screen help overlay the editor shows once, on the first start. One
// page view of help pictures per language (a swipe turns one page); only the panel of the
// current language shows, sized to the screen, and only its pictures are loaded (the other panels
// stay, hidden and empty). It has no back-key reaction of its own: the editor's back key removes
// it.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Scene;
class PageView;
class UILayer;
}  // namespace kv

class EditHelpPopUp : public kv::Layer {
 public:
  static kv::RefPtr<EditHelpPopUp> create();
  static kv::RefPtr<kv::Scene> scene();
  ~EditHelpPopUp() override = default;

  bool init() override;
  void onClickClose(kv::Widget* sender, kv::TouchEventType type);

  kv::UILayer* getUILayer() const { return m_ui_layer; }

 private:
  EditHelpPopUp() = default;
  void showLanguagePanel();
  void fitPages(kv::PageView* pages);

  kv::UILayer* m_ui_layer = nullptr;  // a child of this layer
};

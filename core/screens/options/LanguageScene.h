// LanguageScene: the language chooser pushed from the options panel. Four rows (Korean,
// English, Japanese, Chinese); a pick loads that string table at once, tells the host and has
// the editor redraw its titles. The choice itself is kept by the host, not here.
#pragma once

#include <string>

#include "core/state/ScreenInstance.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class ImageView;
class Scene;
class UILayer;
}  // namespace kv

class PopUpOwner;

class LanguageScene : public kv::Layer {
 public:
  static constexpr const char* kLayoutFile = "language_scene/language_scene.ExportJson";
  static constexpr const char* kRadioOn = "png/language_but_check_c.png";
  static constexpr const char* kRadioOff = "png/language_but_check.png";

  static LanguageScene* mImp;

  // `owner` is the screen under the chooser; it writes its texts again at every pick.
  static kv::RefPtr<kv::Scene> scene(PopUpOwner* owner);
  static kv::RefPtr<LanguageScene> create(PopUpOwner* owner);
  ~LanguageScene() override;

  bool init() override;
  void onClickKorea(kv::Widget* sender, kv::TouchEventType type);
  void onClickEnglish(kv::Widget* sender, kv::TouchEventType type);
  void onClickChinese00(kv::Widget* sender, kv::TouchEventType type);
  void onClickJapn(kv::Widget* sender, kv::TouchEventType type);
  void onClickClose(kv::Widget* sender, kv::TouchEventType type);
  void selRadio();

  const std::string& getSelected() const { return str; }
  kv::UILayer* getUILayer() const { return m_ui_layer; }

  // The APP_TYPE request header that goes with a language code.
  static const char* appTypeFor(const std::string& code);

 private:
  using Handler = void (LanguageScene::*)(kv::Widget*, kv::TouchEventType);
  explicit LanguageScene(PopUpOwner* owner) : m_owner(owner) {}
  template <class T>
  T* widget(const std::string& name) const;
  void bind(const std::string& name, Handler handler);
  void pick(const std::string& code);

  PopUpOwner* m_owner;  // may be null: nobody to tell
  std::string str;      // the code shown as selected
  kv::UILayer* m_ui_layer = nullptr;
  kv::ImageView* m_cb_korea = nullptr;
  kv::ImageView* m_cb_english = nullptr;
  kv::ImageView* m_cb_chinese = nullptr;
  kv::ImageView* m_cb_japan = nullptr;

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<LanguageScene> m_instance{mImp, this};
};

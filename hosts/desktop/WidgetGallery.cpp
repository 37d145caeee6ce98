/*
 * Builds one screen from a layout file and connects some of its widgets so that they react to
 * input. scene() creates the layer and runs init(), which loads the layout first and then finds
 * widgets by name in the loaded tree. A widget that is not found costs only its own behaviour:
 * init() goes on and still returns true.
 */
#include "hosts/desktop/WidgetGallery.h"

#include <map>
#include <string>

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace kvdesk {

namespace {

// The gallery's own string table, looked up like the app's: "lbl_" + key shows the key.
std::string galleryString(const std::string& key) {
  static const std::map<std::string, std::string> kStrings = {
      {"gallery_title", "Widget gallery"},
      {"gallery_buttons", "Buttons"},
      {"gallery_text", "Text"},
      {"gallery_image", "Image views"},
      {"gallery_slider", "Slider"},
      {"gallery_loading", "Loading bar"},
      {"gallery_scroll", "Scroll view"},
      {"gallery_pages", "Page view"},
  };
  auto it = kStrings.find(key);
  // An unknown key gives an empty string, not an error.
  return it == kStrings.end() ? std::string() : it->second;
}

}  // namespace

kv::RefPtr<kv::Scene> WidgetGallery::scene() {
  kv::RefPtr<kv::Scene> scene = kv::Scene::create();
  kv::RefPtr<WidgetGallery> layer(new WidgetGallery());
  // When init() fails the caller still gets the scene, only without the layer.
  if (layer->init()) scene->addChild(layer.get());
  return scene;
}

bool WidgetGallery::init() {
  if (!kv::Layer::init()) return false;
  setKeypadEnabled(true);
  m_layout = kv::ScreenLayout::load(this, kLayoutFile, galleryString);
  kv::Widget* root = m_layout.root;

  // The percent under the slider follows the finger.
  auto* slider = root->findByName<kv::Slider>("slider_demo");
  auto* value = root->findByName<kv::Text>("txt_slider_value");
  if (slider && value) {
    // The text changes only on slider events, so until the first one it shows what the layout gave
    // it. The lambda holds a raw pointer, so the text must live as long as this listener can fire.
    slider->addEventListener([value](kv::Slider* s, kv::SliderEventType) {
      value->setString(std::to_string(s->getPercent()) + " %");
    });
  } else {
    kv::log("gallery: slider_demo or txt_slider_value missing");
  }

  // The same picture scaled so that its larger side is kThumbnailSize points.
  if (auto* thumb = root->findByName<kv::ImageView>("img_thumb"))
    thumb->loadTextureScaledTo("demo/widgets/picture.png", kThumbnailSize);
  else
    kv::log("gallery: img_thumb missing");

  // Tapping "Normal" toggles the disabled button.
  auto* normal = root->findByName<kv::Button>("btn_normal");
  auto* disabled = root->findByName<kv::Button>("btn_disabled");
  if (normal && disabled) {
    normal->addTouchEventListener([disabled](kv::Widget*, kv::TouchEventType type) {
      // A touch reports several phases; acting on the last one alone gives one toggle per tap.
      if (type != kv::TouchEventType::Ended) return;
      disabled->setEnabled(!disabled->isEnabled());
      // The state is read back after the flip, so the title names the new state.
      disabled->setTitleText(disabled->isEnabled() ? "Enabled" : "Disabled");
    });
  }

  if (auto* pages = root->findByName<kv::PageView>("pv_demo"))
    pages->addEventListener([](kv::PageView* p, kv::PageViewEventType) {
      kv::log("gallery: page %d", p->getCurPageIndex());
    });
  return true;
}

void WidgetGallery::onBackKey() {
  kv::Director::getInstance()->end();
}

}  // namespace kvdesk

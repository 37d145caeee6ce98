// HelpScene: five help pictures in the user's language, pushed over the editor from the options
// panel (which stays open beneath). Its back button and the back key pop it again.
#pragma once

#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class ImageView;
class Scene;
class UILayer;
}  // namespace kv

class HelpScene : public kv::Layer {
 public:
  static constexpr const char* kLayoutFile = "help/help.ExportJson";
  static constexpr int kPictureCount = 5;
  // Screens taller than this (height / width) show the pictures at kTallScale, or smaller where
  // the page is too low for that (each page fits its picture and counter on the screen).
  static constexpr float kTallRatio = 1.5f;
  static constexpr float kTallScale = 0.9f;

  static constexpr const char* kPageViewName = "pageview_help";

  static kv::RefPtr<kv::Scene> scene();
  static kv::RefPtr<HelpScene> create();

  bool init() override;
  void onBackKey() override;
  void onClickBack(kv::Widget* sender, kv::TouchEventType type);

  // "png/screenshot_" + number + "_" + suffix + ".png"; number 1..5, suffix by language.
  static std::string pictureFor(const std::string& language, int number);
  kv::UILayer* getUILayer() const { return m_ui_layer; }

 private:
  // Where the pictures go on a page, in page points: the page's size and the margins the
  // layout keeps below the picture (the page counter's strip) and above it.
  struct PageFit {
    float width = 0, height = 0;
    float bottom = 0, topGap = 0;
  };

  HelpScene() = default;
  void leave();
  static PageFit fitPages(kv::Widget* root);
  static void placePicture(kv::ImageView* image, const PageFit& fit, float shapeScale);

  kv::UILayer* m_ui_layer = nullptr;
};

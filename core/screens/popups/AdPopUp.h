// AdPopUp: the ad banners of the start-up answer, shown over the editor when it opens. One banner
// at a time inside "panel_ad", the next one every 3 s while there are two or more; a banner tap
// closes the popup, reports the ad to the server and opens the shop or a web page. The owner's
// back key removes it (tag 1000); it has no back-key reaction of its own.
#pragma once

#include <cstddef>

#include "core/state/ScreenInstance.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Scene;
class UILayer;
}  // namespace kv

struct AD_ITEM;
class PopUpOwner;
class ZuImageButton;

class AdPopUp : public kv::Layer {
 public:
  static constexpr float kRotationInterval = 3.0f;  // seconds per banner
  static constexpr float kBannerWidth = 640;
  static constexpr const char* kRotationTimerKey = "chageAd";

  // The live ad popup; null when none is shown.
  static AdPopUp* mImp;

  // `owner` is the screen the popup is laid over; it gets the canvas touch back and the
  // package a banner opens.
  static kv::RefPtr<AdPopUp> create(PopUpOwner* owner);
  static kv::RefPtr<kv::Scene> scene(PopUpOwner* owner);
  ~AdPopUp() override;

  bool init() override;
  // Shows the next ad (the first again after the last).
  void chageAd(float dt);
  // Stops the rotation, removes the popup and gives the editor canvas its touch back.
  void close();
  void onClickClose(kv::Widget* sender, kv::TouchEventType type);
  // A tap on the banner of `ad`: close, report the ad, then act by its banner action.
  void onClickBanner(const AD_ITEM& ad, kv::TouchEventType type);

  kv::UILayer* getUILayer() const { return m_ui_layer; }
  kv::Widget* getAdPanel() const { return m_panel_ad; }
  ZuImageButton* getBanner() const { return m_banner; }
  std::size_t getAdIndex() const { return m_ad_index; }

 private:
  explicit AdPopUp(PopUpOwner* owner) : m_owner(owner) {}
  // Replaces whatever "panel_ad" holds with the banner of the ad at m_ad_index.
  void showBanner();

  PopUpOwner* m_owner;                // may be null: nothing to hand back
  kv::UILayer* m_ui_layer = nullptr;  // a child of this layer
  kv::Widget* m_panel_ad = nullptr;   // "panel_ad", in the tree of m_ui_layer
  ZuImageButton* m_banner = nullptr;  // the current banner, a child of m_panel_ad
  std::size_t m_ad_index = 0;
  bool m_closed = false;

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<AdPopUp> m_instance{mImp, this};
};

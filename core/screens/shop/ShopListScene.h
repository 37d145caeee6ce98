// ShopListScene: the sticker shop's list screen, pushed over the editor. A strip of banners that
// slide in every 3 s, four category tabs and a scrolling list of package rows, all from the
// content server's banner and catalogue answers. A row (or a banner, or a package code handed
// to scene()) opens the package's detail screen. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/state/ScreenInstance.h"
#include "core/store/ShopRecords.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Button;
class Layout;
class ScrollView;
class Scene;
class Slider;
class UILayer;
}  // namespace kv

class ZuImageButton;

class ShopListScene : public kv::Layer {
 public:
  static constexpr int kTabCount = 4;
  static constexpr float kBannerInterval = 3.0f;  // seconds between banners
  static constexpr float kBannerSlide = 1.0f;     // seconds a banner takes to slide
  static constexpr float kBannerWidth = 640;
  static constexpr float kRowWidth = 640;
  static constexpr float kRowHeight = 165;
  static constexpr float kListBottomMargin = 32;  // points below the last row
  static constexpr const char* kNoPackage = "-1";
  static constexpr const char* kBannerTimerKey = "chageBanner";

  using Record = std::shared_ptr<STICKER_ITEM>;

  // The live shop list; null once the user has left the shop.
  static ShopListScene* mImp;
  // Package whose detail opens once the list has arrived; "-1" for none.
  static std::string m_ad_type;

  static kv::RefPtr<kv::Scene> scene(const std::string& code);
  ~ShopListScene() override;

  bool init() override;
  void onEnter() override;
  void onExit() override;
  void onBackKey() override;

  void goDetail(const std::string& code);
  void refreshList();

  void app_banner_init(const char* answer);
  void app_list_init(const char* answer);
  static void app_banner_init_wrap(const char* answer);
  static void app_list_init_wrap(const char* answer);
  static void refresh_list_callback(const char* answer);

  void chageMenu(int tab);
  void refreshMenu(int tab);

  void init_banner_01();
  void chageBanner(float dt);
  void banner_ani01_end(ZuImageButton* banner);

  void onClickMenuSingle(kv::Widget* sender, kv::TouchEventType type);
  void onClickMenuCouple(kv::Widget* sender, kv::TouchEventType type);
  void onClickMenuEvent(kv::Widget* sender, kv::TouchEventType type);
  void onClickMenuDeco(kv::Widget* sender, kv::TouchEventType type);
  void onClickShopDetail(const Record& record, kv::TouchEventType type);
  void onClickBack(kv::Widget* sender, kv::TouchEventType type);
  void onScroll(kv::ScrollView* sender);

  // ---- for tests and the detail screen
  const std::vector<Record>& getList(int tab) const { return m_lists.at(tab); }
  const std::vector<BANNER_ITEM>& getBanners() const { return m_banners; }
  int getBannerIndex() const { return m_banner_index; }
  ZuImageButton* getCurrentBanner() const { return m_banner_current; }
  int getTab() const { return m_tab; }
  bool hasListArrived() const { return m_list_arrived; }
  int getScrollTop() const { return m_scroll_top; }
  kv::ScrollView* getContent() const { return m_sv_content; }
  kv::Layout* getBannerPanel() const { return m_panel_banner; }
  // The tab that lists a category, or -1 for a category no tab shows.
  static int tabForCategory(const std::string& category);

 private:
  ShopListScene() = default;
  template <class T>
  T* widget(const std::string& name);
  kv::RefPtr<kv::Widget> makeRow(const Record& record);
  float rowTextRight() const;
  void onBannerTap(ZuImageButton* banner, const std::string& action, kv::Widget* sender,
                   kv::TouchEventType type);
  void clearRows();
  void leave();

  std::array<std::vector<Record>, kTabCount> m_lists;
  std::vector<BANNER_ITEM> m_banners;
  int m_banner_index = 0;
  ZuImageButton* m_banner_current = nullptr;  // a child of the banner strip
  int m_tab = 0;
  int m_scroll_top = 0;
  // The package list has arrived since the lists were last emptied; until then a package asked
  // for waits in m_ad_type.
  bool m_list_arrived = false;
  int64_t m_last_banner_tap = 0;  // wall-clock seconds
  bool m_left = false;            // the user has left; a second back does nothing

  kv::UILayer* m_ui_layer = nullptr;
  kv::Layout* m_panel_banner = nullptr;
  std::array<kv::Button*, kTabCount> m_tab_buttons{};
  kv::ScrollView* m_sv_content = nullptr;
  kv::Widget* m_main_panel = nullptr;
  kv::Button* m_btn_back = nullptr;
  kv::Slider* m_scrollbar = nullptr;

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<ShopListScene> m_instance{mImp, this};
};

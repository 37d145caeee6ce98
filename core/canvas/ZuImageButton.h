// ZuImageButton: the picture button of the scrolling lists (menu tabs, sticker grids, history,
// shop thumbnails and banners, the ad image). It shows a placeholder until it comes within the
// loading band, then its picture (PNG fitted by its larger side, or an animated GIF) from a local
// file or through the picture cache, and shows the placeholder again far outside the band. A GIF
// is decoded once while the button lives: out of the band its player is hidden, not dropped, and
// a picture that could not be shown is not read again. Server pictures over
// kMaxServerPicturePixels are refused unread. A tap is filtered here (touch end, one per second)
// and acts by the button's image type: a web page or the ad report the button sends itself; what
// a tap does in a screen (switch a tab, place a sticker, open a package) is the tap action the
// code that creates the button gives it. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/ui/ImageView.h"

namespace kv {
class Layout;
}

class GIFSprite;
struct EDITOR_ITEM;  // core/canvas/EditorItem.h

class ZuImageButton : public kv::ImageView {
 public:
  // What a tap does; negative types take no touches at all.
  static constexpr int kTypeNoTouch = -1;
  static constexpr int kTypeShopBanner = 1;
  static constexpr int kTypeAdImage = 2;
  static constexpr int kTypeBodyTab = 100;
  static constexpr int kTypeDecoTab = 101;
  static constexpr int kTypeBodyItem = 102;
  static constexpr int kTypeDecoItem = 103;
  static constexpr int kTypeBodyHistoryTab = 104;
  static constexpr int kTypeDecoHistoryTab = 105;

  // The loading band in world y: a button strictly inside it shows its picture.
  static constexpr int kViewTop = 1200;
  static constexpr int kViewBottom = -600;
  static constexpr float kPositionCheckInterval = 0.1f;  // seconds
  // A tap within this many whole seconds of the last accepted one is dropped.
  static constexpr int64_t kTapDebounceSeconds = 1;
  static constexpr const char* kPlaceholderPicture = "png/loading.png";
  static constexpr const char* kHistoryPicture = "png/up_my.png";
  static constexpr const char* kStillExtension = "png";
  static constexpr const char* kPositionTimerKey = "update_position";
  // A picture from the server is shown at most screen-sized (the design screen is 640 x 1136); at
  // twice that resolution it still fits this budget, which stops a hostile one before decoding.
  static constexpr int64_t kMaxServerPicturePixels = int64_t(2048) * 2048;

  // What a tap does in the screen that made the button: menu tabs and stickers, history tabs,
  // and the in-app action ("1") of banners and ad images.
  using TapAction = std::function<void(ZuImageButton& button)>;

  static kv::RefPtr<ZuImageButton> create();
  ~ZuImageButton() override;

  // A remote PNG, anchored at (0, 0). The text, flags and second link are not used.
  void loadImage(const std::string& text, const std::string& url, float size, bool flag1,
                 bool flag2, int imageType, const std::string& link, const std::string& link2);
  // A local picture: "png" is a still picture, any other extension an animated GIF. The text
  // and flags are not used.
  void loadImageLocal(const std::string& text, const std::string& path, float size, bool flag1,
                      bool flag2, int imageType, const std::string& extension, bool centred);
  void initLoad(const std::string& pathOrUrl, float size, int imageType, bool centred,
                const std::string& link, const std::string& extension, bool local);

  // Shows the picture at the local file `path` at `size` points.
  void showTexture(const std::string& path, float size);
  // Back to the placeholder (the caller resets the scale); a GIF player is hidden.
  void showLoadImage();
  // The lazy-loading check, every kPositionCheckInterval.
  void update_position(float dt);
  void onClickMe(kv::Widget* sender, kv::TouchEventType type);
  void sendAdLog();
  void loadHistoryIcon();
  void chageColorNormalForTopMenu();
  void chageColorPressedForTopMenu();

  // The picture cache's delivery: shows `path` on the button registered under `id`, if any.
  static void deliverImage(int id, const std::string& path);
  // Every live button under its id (not owning): a button enters itself when it is made and
  // leaves when it goes, so a picture that arrives after its list was closed finds nobody.
  static std::unordered_map<int32_t, ZuImageButton*> hs_http_png;

  void setImageType(int type) { m_image_type = type; }
  int getImageType() const { return m_image_type; }
  void setBGTop(kv::Layout* background) { m_bg_top = background; }
  kv::Layout* getBGTop() const { return m_bg_top; }
  void setAdId(const std::string& id) { m_ad_id = id; }
  void setBannerAction(const std::string& action) { m_banner_action = action; }
  void setEditorItem(EDITOR_ITEM* item) { m_editor_item = item; }
  EDITOR_ITEM* getEditorItem() const { return m_editor_item; }
  void setFaceCount(int count) { m_face_count = count; }
  int getFaceCount() const { return m_face_count; }
  int getID() const { return m_id; }
  float getHeight() const { return m_size; }
  void setSelectedItem(const std::string& path) { m_selected_item = path; }
  const std::string& getSelectedItem() const { return m_selected_item; }
  void setTopMenuVector(std::vector<ZuImageButton*>* buttons) { m_top_menu_vector = buttons; }
  void setTapAction(TapAction action) { m_tap_action = std::move(action); }

  const std::string& getImagePath() const { return m_image_path; }
  bool isInView() const { return m_is_in_view; }
  bool isLocal() const { return m_is_local; }
  bool isGif() const { return m_is_gif; }
  bool isCenter() const { return m_is_center; }
  const std::string& getLink() const { return m_link; }
  const std::string& getBannerAction() const { return m_banner_action; }
  GIFSprite* getGifSprite() const { return m_gif_sprite; }

 protected:
  ZuImageButton();

 private:
  void installTapListener();
  void openWebPage();
  void requestPicture();
  void removeGif();
  void showGif(const std::string& path, float size);
  // True when `path` was shown as a GIF before: its player, or its refusal, is kept.
  bool holdsGif(const std::string& path) const;
  // The size a server picture declares in its header against kMaxServerPicturePixels.
  bool fitsServerBudget(const std::string& path) const;

  int m_id;
  float m_size = 0;
  bool m_is_in_view = false;
  int m_view_top = kViewTop;
  int m_view_bottom = kViewBottom;
  std::string m_image_path;
  int m_image_type = 0;
  std::string m_link;
  bool m_is_local = false;
  bool m_is_center = false;
  std::string m_banner_action;
  bool m_is_gif = false;
  GIFSprite* m_gif_sprite = nullptr;  // a child from its first showing on, hidden out of the band
  std::string m_refused_path;         // a picture refused once is not read again
  std::string m_within_budget;        // the server picture whose size was checked and passed
  int64_t m_last_click_time = 0;      // wall-clock seconds
  std::vector<ZuImageButton*>* m_top_menu_vector = nullptr;
  TapAction m_tap_action;          // set by the creator; none: the tap does only the button's part
  kv::Layout* m_bg_top = nullptr;  // the tab's background panel, this button's parent
  EDITOR_ITEM* m_editor_item = nullptr;  // owned by the editor
  std::string m_selected_item;
  int m_face_count = 0;
  std::string m_ad_id;
};

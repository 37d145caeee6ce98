/*
 * Finds the five menu buttons in the editor's layout, routes their touches to the owner's handlers
 * and swaps their pictures to show state. The show methods draw through the pointers that build
 * stores, so they change nothing before build or after forget. keepToBottom looks the panel up
 * itself and doesn't depend on build.
 */
#include "core/screens/editor/BottomMenu.h"

#include <string>

#include "core/screens/editor/EditorLayout.h"
#include "core/state/AppLayout.h"
#include "engine/ui/Button.h"

namespace {

constexpr const char* kBodyNormal = "png/btn_bottom_menu_body_normal.png";
constexpr const char* kBodyPush = "png/btn_bottom_menu_body_push.png";
constexpr const char* kDecoNormal = "png/btn_bottom_menu_deco_normal.png";
constexpr const char* kDecoPush = "png/btn_bottom_menu_deco_push.png";
constexpr const char* kGalleryNormal = "png/btn_bottom_menu_garally_normal.png";
constexpr const char* kShopNormal = "png/btn_bottom_menu_shop_normal.png";
constexpr const char* kShopPush = "png/btn_bottom_menu_shop_push.png";
constexpr const char* kSaveNormal = "png/btn_bottom_menu_save_normal.png";
constexpr const char* kSavePush = "png/btn_bottom_menu_save_push.png";

// One picture fills all three texture slots, so the look follows these calls rather than the
// button's own state.
void setButtonImage(kv::Button* button, const std::string& picture) {
  if (button) button->loadTextures(picture, picture, picture);
}

}  // namespace

void BottomMenu::build(const EditorLayout& layout, Owner& owner) {
  m_btn_body = layout.widget<kv::Button>("btn_body");
  m_btn_deco = layout.widget<kv::Button>("btn_deco");
  m_btn_gallery = layout.widget<kv::Button>("btn_gallery");
  m_btn_shop = layout.widget<kv::Button>("btn_shop");
  m_btn_save = layout.widget<kv::Button>("btn_save");
  AppLayout::bindTouches(m_btn_body, &owner, &Owner::onClickBody);
  AppLayout::bindTouches(m_btn_deco, &owner, &Owner::onClickDeco);
  AppLayout::bindTouches(m_btn_gallery, &owner, &Owner::onClickGallery);
  AppLayout::bindTouches(m_btn_shop, &owner, &Owner::onClickShop);
  AppLayout::bindTouches(m_btn_save, &owner, &Owner::onClickSave);
}

void BottomMenu::keepToBottom(const EditorLayout& layout, int heightSurplus) {
  m_panel = layout.widget<kv::Widget>("panel_bottom");
  // The shift is relative, so call it once per layout: with a surplus of 100, a panel at 0 goes to
  // -100, and a second call would take it to -200.
  if (m_panel) m_panel->setPositionY(m_panel->getPositionY() - heightSurplus);
}

void BottomMenu::showChoice(int choice) {
  setButtonImage(m_btn_body, choice == kBody ? kBodyPush : kBodyNormal);
  setButtonImage(m_btn_deco, choice == kDeco ? kDecoPush : kDecoNormal);
  // These three go back to normal for every choice, kShop and kSave included, which also clears a
  // pressed picture set below.
  setButtonImage(m_btn_gallery, kGalleryNormal);
  setButtonImage(m_btn_shop, kShopNormal);
  setButtonImage(m_btn_save, kSaveNormal);
}

void BottomMenu::showShopPressed(bool pressed) {
  setButtonImage(m_btn_shop, pressed ? kShopPush : kShopNormal);
}

void BottomMenu::showSavePressed(bool pressed) {
  setButtonImage(m_btn_save, pressed ? kSavePush : kSaveNormal);
}

// Drops the pointers only; later show calls then skip the null buttons instead of reaching removed
// widgets.
void BottomMenu::forget() {
  m_panel = nullptr;
  m_btn_body = m_btn_deco = m_btn_gallery = m_btn_shop = m_btn_save = nullptr;
}

// BottomMenu: the editor's bottom menu "panel_bottom" with its five buttons (body, decoration,
// gallery, shop, save). It shows which choice is open by the pushed pictures, the press of the
// shop and save buttons, and keeps to the bottom edge of the screen. What a choice does is its
// owner's (the editor's).
#pragma once

#include "engine/ui/Widget.h"

namespace kv {
class Button;
}  // namespace kv

class EditorLayout;

class BottomMenu {
 public:
  // The choices: 0 none, 1 body, 2 decoration, 3 gallery, 4 shop, 5 save.
  enum Choice { kNone = 0, kBody, kDeco, kGallery, kShop, kSave, kLast = kSave };

  // What the buttons' touches reach: every touch event of each button.
  class Owner {
   public:
    virtual void onClickBody(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickDeco(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickGallery(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickShop(kv::Widget* sender, kv::TouchEventType type) = 0;
    virtual void onClickSave(kv::Widget* sender, kv::TouchEventType type) = 0;

   protected:
    ~Owner() = default;
  };

  // Looks the buttons up and hands their touches to the owner, which outlives them.
  void build(const EditorLayout& layout, Owner& owner);
  // The layout is made for 1136 points and the editor follows the top of the screen: the menu
  // moves back by the surplus to stay on the bottom edge.
  void keepToBottom(const EditorLayout& layout, int heightSurplus);
  // The body or decoration button pushed when its menu is open, every other one normal.
  void showChoice(int choice);
  void showShopPressed(bool pressed);
  void showSavePressed(bool pressed);
  // The widgets are gone (the exit sequence removed them).
  void forget();

 private:
  kv::Widget* m_panel = nullptr;
  kv::Button* m_btn_body = nullptr;
  kv::Button* m_btn_deco = nullptr;
  kv::Button* m_btn_gallery = nullptr;
  kv::Button* m_btn_shop = nullptr;
  kv::Button* m_btn_save = nullptr;
};

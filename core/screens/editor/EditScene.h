// EditScene: the editor screen. One layer holding the canvas, the bottom menu of five buttons,
// the item menu panel, the two tool panels, the brightness slider, the scroll indicator and the
// popups laid over it (help, Kakao, face chooser). The body and decoration menus are in
// EditSceneMenus.cpp, the recent-items history in EditSceneHistory.cpp. The shop, options and
// ad screens arrive later; their entry points are here already.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/canvas/CanvasHistory.h"
#include "core/canvas/CanvasListener.h"
#include "core/screens/editor/EditorItem.h"
#include "core/screens/editor/HistoryItem.h"
#include "core/screens/popups/PopUpOwner.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"

namespace kv {
class Button;
class Layout;
class ScrollView;
class Slider;
class Text;
class UILayer;
class Scene;
}  // namespace kv

class ZuRenderManager;
class ZuImageButton;

class EditScene : public kv::Layer, public CanvasListener, public PopUpOwner {
 public:
  // Tag of the one popup child the back key closes first (help, ad, Kakao, options).
  static constexpr int kPopUpTag = 1000;
  static constexpr float kTouchSwitchDelay = 0.1f;  // seconds
  static constexpr float kBackKeyResetDelay = 3.0f;
  static constexpr float kFaceAnswerDelay = 0.1f;
  static constexpr float kFaceCloseTouchMargin = 30;  // points around "btn_face_close"

  // The live editor (set by the initialisation, every entering and the options button).
  static EditScene* mImp;
  // The face picture the host delivered last, until the editor has used it.
  static std::string m_face_path;

  static kv::RefPtr<kv::Scene> scene();
  ~EditScene() override;

  bool init() override;
  void onEnter() override;
  void onExit() override;
  void onBackKey() override;

  // ---- bottom menu: 0 none, 1 body, 2 decoration, 3 gallery, 4 shop, 5 save
  void choiceBottomMenu(int type);
  int getBottomMenu() const { return m_bottom_menu; }
  void onClickBody(kv::Widget* sender, kv::TouchEventType type);
  void onClickDeco(kv::Widget* sender, kv::TouchEventType type);
  void onClickGallery(kv::Widget* sender, kv::TouchEventType type);
  void onClickShop(kv::Widget* sender, kv::TouchEventType type);
  void onClickSave(kv::Widget* sender, kv::TouchEventType type);
  void onClickGoShop(kv::Widget* sender, kv::TouchEventType type);
  void adPopUpGoSticker(const std::string& packageCode) override;
  void onClickOption(kv::Widget* sender, kv::TouchEventType type);

  // ---- tool panels
  void onClickEditReverse(kv::Widget* sender, kv::TouchEventType type);
  void onClickEditCopy(kv::Widget* sender, kv::TouchEventType type);
  void onClickEditDelete(kv::Widget* sender, kv::TouchEventType type);
  void onClickEditClose(kv::Widget* sender, kv::TouchEventType type);
  void onClickFaceReverse(kv::Widget* sender, kv::TouchEventType type);
  void onClickFaceClose(kv::Widget* sender, kv::TouchEventType type);
  void sliderEvent(kv::Slider* sender);
  void onScroll(kv::ScrollView* sender);

  // ---- what the canvas reports
  void showEditorPopup() override;
  void setFaceProgress(float brightness) override;
  void showFacePopUp(int id, const std::string& faceNo, int flag) override;
  void canvasGestureEnded() override;

  // ---- undo and redo of the canvas (EditSceneUndo.cpp)
  void onClickUndo(kv::Widget* sender, kv::TouchEventType type);
  void onClickRedo(kv::Widget* sender, kv::TouchEventType type);
  // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo.
  bool onKeyDown(const kv::KeyEvent& key) override;
  void undoCanvas();
  void redoCanvas();
  // A finished edit: one step when the canvas differs from the step recorded last.
  void recordCanvasEdit();
  const CanvasHistory& getCanvasHistory() const { return m_canvas_history; }

  // ---- canvas touch switching
  void disableTouch() override;
  void enableRenderTouch() override;
  void touchEnable(float dt);
  void resetBackkey(float dt);
  void chageLanguage() override;

  // ---- face popup
  void onClickFacePopUpCancel(kv::Widget* sender, kv::TouchEventType type);
  void onClickFacePopUpCamera(kv::Widget* sender, kv::TouchEventType type);
  void onClickFacePopUpPhoto(kv::Widget* sender, kv::TouchEventType type);
  void onClickFacePopUpFace(kv::Widget* sender, kv::TouchEventType type);
  void onClickFacePopUpModify(kv::Widget* sender, kv::TouchEventType type);
  // The host's photo answer; safe on any thread.
  static void onFaceCallback(const std::string& path);
  void faceCallbackImp(float dt);

  // ---- body and decoration menus
  void showSubMenuBody();
  void showSubMenuDeco();
  void selectedTopBodyMenu(int id);
  void selectedTopDecoMenu(int id);
  // A decoration category tab; the category number is not used.
  void addDecoIcon(const std::string& iconPath, int category, EDITOR_ITEM* item);
  // Close the menu and place the sticker; false when none of its pictures could be read (the
  // sticker is then not worth remembering in the history).
  bool attachItemBodyCanvas(const std::string& path, int faceCount);
  bool attachItemDecoCanvas(const std::string& path, int faceCount);
  const std::vector<ZuImageButton*>& getTopMenuButtons() const { return m_top_menu_buttons; }
  int getBodyTabIndex() const { return m_body_tab_index; }
  int getDecoTabIndex() const { return m_deco_tab_index; }
  // The root of the installed package tree, without a trailing "/".
  static std::string packageRoot();

  // ---- recent-items history (at most kHistoryLimit per list, newest first)
  static constexpr size_t kHistoryLimit = 20;
  void addHistoryBody(std::unique_ptr<HISTORY_BODY_ITEM> item);
  void addHistoryDeco(std::unique_ptr<HISTORY_DECO_ITEM> item);
  void historyBodyMenu(int id);
  void historyDecoMenu(int id);
  void loadHistory();
  // Reads a history file's text into the two lists; false (lists untouched) when the text is not
  // a history file.
  static bool readHistory(const std::string& text,
                          std::deque<std::unique_ptr<HISTORY_BODY_ITEM>>& bodies,
                          std::deque<std::unique_ptr<HISTORY_DECO_ITEM>>& decos);
  void saveHistory();
  static std::string historyFilePath();
  const std::deque<std::unique_ptr<HISTORY_BODY_ITEM>>& getHistoryBody() const {
    return m_history_body;
  }
  const std::deque<std::unique_ptr<HISTORY_DECO_ITEM>>& getHistoryDeco() const {
    return m_history_deco;
  }

  // ---- for the saving helper and tests
  int getHeightSurplus() const { return m_height_surplus; }
  ZuRenderManager* getRenderManager() const { return m_render_manager; }
  kv::UILayer* getUILayer() const { return m_ui_layer; }
  kv::Layer* getFacePopUp() const { return m_face_popup; }
  bool isBackPressed() const { return m_back_pressed; }
  bool isPhotoFace() const { return m_is_photo_face; }
  int getFaceSource() const { return m_face_source; }
  int getScrollRange() const { return m_scroll_range; }
  // Set by the item menus once a grid is filled: the inner container's y at the top.
  void setScrollRange(int range);

 private:
  EditScene() = default;
  // Looks a widget of the editor layout up by name; logs the missing ones.
  template <class T>
  T* widget(const std::string& name);
  void bindButton(kv::Button* button, void (EditScene::*handler)(kv::Widget*, kv::TouchEventType));
  void setBottomImages(int pushed);
  void setButtonImage(kv::Button* button, const std::string& picture);
  void showPanel(kv::Widget* panel, bool shown);
  void addPopUp(kv::Node* popup);
  void placeStartFace();
  void placeStockStartFace();
  // A popup, the face chooser, an open item menu or a pushed screen lies over the canvas.
  bool isCanvasCovered() const;
  void closeFacePopUp();
  void forgetWidgets();
  void saveWithoutToolPanels();
  void sendFloatingState();
  // ---- undo and redo
  void setUpCanvasHistory();
  void restoreCanvas(const CanvasState& state);
  void updateUndoButtons();
  // ---- menus
  void clearTabs();
  // A package or category tab; `name` lets scripts find it.
  ZuImageButton* addImageTab(int imageType, const std::string& iconPath, EDITOR_ITEM* item,
                             int zOrder, const std::string& name);
  void addHistoryTab(int imageType);
  void addShopTab();
  void finishTabStrip();
  // Colours the tab `id` pressed and the others normal; its index goes to `index`.
  ZuImageButton* markSelectedTab(int id, int& index);
  // The body tab is remembered by its package folder (the history tab by kHistoryTabKey).
  static constexpr const char* kHistoryTabKey = "history";
  static std::string tabKey(const ZuImageButton* tab);
  static bool canOpenWithoutShop(const ZuImageButton* tab);
  void addGridButton(int index, const std::string& iconPath, const std::string& itemPath,
                     int imageType, const int* faceCount, kv::RefPtr<kv::Layout>& row);
  void finishGrid(size_t count);

  int m_height_surplus = 0;
  kv::ScrollView* m_tab_strip = nullptr;
  std::vector<std::string> m_author_folders;
  std::vector<std::string> m_package_folders;
  std::deque<std::unique_ptr<HISTORY_BODY_ITEM>> m_history_body;
  std::deque<std::unique_ptr<HISTORY_DECO_ITEM>> m_history_deco;
  kv::Widget* m_top_menu_panel = nullptr;
  kv::Button* m_btn_body = nullptr;
  kv::Button* m_btn_deco = nullptr;
  kv::Button* m_btn_gallery = nullptr;
  kv::Button* m_btn_shop = nullptr;
  kv::Button* m_btn_save = nullptr;
  int m_bottom_menu = -1;
  std::vector<ZuImageButton*> m_top_menu_buttons;
  // The records of the tabs now in the strip; they live as long as their tab buttons.
  std::vector<std::unique_ptr<EDITOR_ITEM>> m_editor_items;
  kv::ScrollView* m_content = nullptr;
  kv::Widget* m_bottom_panel = nullptr;
  kv::Widget* m_editor_panel = nullptr;
  ZuRenderManager* m_render_manager = nullptr;  // a child of the editor panel
  kv::Layer* m_face_popup = nullptr;            // a child of this layer while shown
  int m_face_item_id = -1;
  kv::Text* m_title = nullptr;
  int m_body_tab_index = -1;
  std::string m_body_tab_key;  // the package of the last chosen body tab; "" for none
  int m_deco_tab_index = -1;
  bool m_back_pressed = false;
  bool m_is_photo_face = false;
  int m_face_source = 0;
  kv::Widget* m_item_panel = nullptr;
  kv::Button* m_btn_edit_reverse = nullptr;
  kv::Button* m_btn_edit_copy = nullptr;
  kv::Button* m_btn_edit_del = nullptr;
  kv::Button* m_btn_edit_close = nullptr;
  kv::Widget* m_face_panel = nullptr;
  kv::Button* m_btn_face_close = nullptr;
  kv::Button* m_btn_face_reverse = nullptr;
  kv::Button* m_btn_option = nullptr;
  kv::UILayer* m_ui_layer = nullptr;  // a child of this layer
  kv::Slider* m_slider_brightness = nullptr;
  kv::Slider* m_scrollbar = nullptr;
  int m_scroll_range = 0;
  std::string m_face_no;
  unsigned m_face_answers = 0;  // numbers the timers of answers still on their way
  // The canvas's undo and redo steps; they live as long as the editor and are never saved.
  CanvasHistory m_canvas_history;
  kv::Button* m_btn_undo = nullptr;
  kv::Button* m_btn_redo = nullptr;
};

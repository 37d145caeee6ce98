// EditScene: the editor screen, one layer holding the widget layer of the editor layout and the
// canvas, and the facade over the parts it owns, each with one job: the bottom menu
// (BottomMenu), the tool panels (ToolPanels), the body and decoration menus (ItemMenus), the
// recent-items history (RecentItems) and the face chooser (FaceChooser). It keeps what ties
// them together: the bottom-menu choice, canvas touch switching, the back key, undo and redo
// (EditSceneUndo.cpp), and the popups it lays over itself (help, ad, Kakao, options), which
// reach it as their PopUpOwner. Each part reaches the editor only through its own small Owner
// interface and finds its widgets through the EditorLayout it is handed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/canvas/CanvasHistory.h"
#include "core/canvas/CanvasListener.h"
#include "core/canvas/EditorItem.h"
#include "core/screens/editor/BottomMenu.h"
#include "core/screens/editor/CanvasDraftKeeper.h"
#include "core/screens/editor/EditorLayout.h"
#include "core/screens/editor/FaceChooser.h"
#include "core/screens/editor/HistoryItem.h"
#include "core/screens/editor/ItemMenus.h"
#include "core/screens/editor/RecentItems.h"
#include "core/screens/editor/ToolPanels.h"
#include "core/screens/popups/PopUpOwner.h"
#include "core/state/ScreenInstance.h"
#include "engine/scene/Layer.h"
#include "engine/ui/ScreenLayout.h"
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

class EditScene : public kv::Layer,
                  public CanvasListener,
                  public PopUpOwner,
                  public BottomMenu::Owner,
                  public ToolPanels::Owner,
                  public ItemMenus::Owner,
                  public FaceChooser::Owner {
 public:
  // Tag of the one popup child the back key closes first (help, ad, Kakao, options).
  static constexpr int kPopUpTag = 1000;
  static constexpr float kTouchSwitchDelay = 0.1f;  // seconds
  static constexpr float kBackKeyResetDelay = 3.0f;
  static constexpr const char* kLayoutFile = EditorLayout::kFile;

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
  void choiceBottomMenu(int type) override;
  int getBottomMenu() const { return m_bottom_menu; }
  void onClickBody(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickDeco(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickGallery(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickShop(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickSave(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickGoShop(kv::Widget* sender, kv::TouchEventType type) override;
  void adPopUpGoSticker(const std::string& packageCode) override;
  void onClickOption(kv::Widget* sender, kv::TouchEventType type);

  // ---- tool panels
  void onClickEditReverse(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickEditCopy(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickEditDelete(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickEditClose(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickFaceReverse(kv::Widget* sender, kv::TouchEventType type) override;
  void onClickFaceClose(kv::Widget* sender, kv::TouchEventType type) override;
  void sliderEvent(kv::Slider* sender) override;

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
  void recordCanvasEdit() override;
  const CanvasHistory& getCanvasHistory() const { return m_canvas_history; }

  // ---- the canvas draft (CanvasDraftKeeper, EditSceneDraft.cpp)
  // A draft read at the start: the canvas takes it through the undo restore, and it becomes the
  // step after the start canvas, so one undo gives the start canvas back.
  void restoreDraftCanvas(const CanvasState& state);
  // The background and the exit: the draft is written now; back once it is on the disk.
  void keepCanvasDraft();
  // A draft write is waiting or under way.
  bool isWritingDraft() const;

  // ---- canvas touch switching
  void disableTouch() override;
  void enableRenderTouch() override;
  void touchEnable(float dt) override;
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
  void faceCallbackImp(float dt) override;

  // ---- body and decoration menus
  void showSubMenuBody();
  void showSubMenuDeco();
  void selectedTopBodyMenu(int id);
  void selectedTopDecoMenu(int id);
  // A decoration category tab; the category number is not used.
  void addDecoIcon(const std::string& iconPath, int category, EDITOR_ITEM* item);
  // Close the menu and place the sticker; false when none of its pictures could be read (the
  // sticker is then not worth remembering in the history).
  bool attachItemBodyCanvas(const std::string& path, int faceCount) override;
  bool attachItemDecoCanvas(const std::string& path, int faceCount) override;
  // The root of the installed package tree, without a trailing "/".
  static std::string packageRoot();

  // ---- recent-items history (at most kHistoryLimit per list, newest first)
  static constexpr size_t kHistoryLimit = RecentItems::kLimit;
  void addHistoryBody(std::unique_ptr<HISTORY_BODY_ITEM> item) override;
  void addHistoryDeco(std::unique_ptr<HISTORY_DECO_ITEM> item) override;
  void historyBodyMenu(int id);
  void historyDecoMenu(int id);
  void loadHistory();
  static bool readHistory(const std::string& text, RecentItems::Bodies& bodies,
                          RecentItems::Decos& decos);
  void saveHistory();
  static std::string historyFilePath();

  // ---- for the parts
  // The canvas (null before the build and after the exit sequence).
  ZuRenderManager* getRenderManager() const override { return m_render_manager; }
  kv::Node* chooserParent() override { return this; }
  // A popup, the face chooser, an open item menu or a pushed screen lies over the canvas.
  bool isCanvasCovered() const override;

 private:
  // What the tests read of the editor's state.
  friend struct EditSceneProbe;

  EditScene() = default;
  EditorLayout layout() const { return EditorLayout(m_ui_layer); }
  // A widget of the editor layout by name; the missing ones are logged.
  template <class T>
  T* widget(const std::string& name) const {
    return layout().widget<T>(name);
  }
  using Handler = void (EditScene::*)(kv::Widget*, kv::TouchEventType);
  // The button (if any) takes touches and hands every touch event to `handler`.
  void bindButton(kv::Button* button, Handler handler);
  // ---- the build steps of init, in order
  void followScreenTop();
  void buildCanvas();
  void bindTopBar();
  void fitToScreenHeight();
  void placeStartItems();
  void resetChoices();
  void openStartPopUp();
  void startHostSession();

  void placeStartFace();
  void placeStockStartFace();
  void addPopUp(kv::Node* popup);
  void showTitle(const char* key);
  void forgetWidgets();
  void saveWithoutToolPanels();
  void sendFloatingState();
  // ---- undo and redo
  void setUpCanvasHistory();
  // The canvas with the editor's note on its faces.
  CanvasState captureCanvas() const;
  // Makes the canvas `state`, then what the editor keeps about it (the face chooser's photo
  // note, the tool panels, the buttons) follows.
  void restoreCanvas(const CanvasState& state);
  void updateUndoButtons();
  void updateBrightnessSlider();

  int m_height_surplus = 0;
  kv::UILayer* m_ui_layer = nullptr;  // a child of this layer
  kv::Widget* m_editor_panel = nullptr;
  ZuRenderManager* m_render_manager = nullptr;  // a child of the editor panel
  kv::Text* m_title = nullptr;
  kv::Button* m_btn_option = nullptr;
  int m_bottom_menu = -1;
  bool m_back_pressed = false;
  // The canvas's undo and redo steps; they live as long as the editor and are never saved.
  CanvasHistory m_canvas_history;
  kv::Button* m_btn_undo = nullptr;
  kv::Button* m_btn_redo = nullptr;

  BottomMenu m_bottom_buttons;
  ToolPanels m_tool_panels;
  ItemMenus m_item_menus{*this, m_recent_items};
  RecentItems m_recent_items;
  FaceChooser m_face_chooser{*this};
  // Last of the parts: its writer ends (after writing what waits) before the history it reads goes.
  CanvasDraftKeeper m_draft_keeper{*this};

 private:
  // Names this screen in mImp while it is the live one.
  ScreenInstance<EditScene> m_instance{mImp, this};
};

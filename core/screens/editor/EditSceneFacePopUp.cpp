// The editor's face chooser: the popup a double tap on a face opens, the host's photo sources
// it offers, and the replacement of the face when the host answers with a picture.
#include <string>

#include "core/bridge/HostBridge.h"
#include "core/state/HostCommands.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/EditScene.h"
#include "core/state/AppLayout.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/UILayer.h"

namespace {

constexpr const char* kLayoutFile = "face_popup_1/face_popup_1.ExportJson";

// The two sizes of the popup: with "btn_modify" (after a photo face) and without it.
struct FacePopUpSize {
  float panelY;
  float height;
  const char* background;
};
constexpr FacePopUpSize kTall{417, 530, "png/popup_bg_560x530.png"};
constexpr FacePopUpSize kShort{470, 430, "png/popup_bg_560x430.png"};

}  // namespace

void EditScene::showFacePopUp(int id, const std::string& faceNo, int) {
  m_face_no = faceNo;
  m_face_item_id = id;
  if (m_render_manager) m_render_manager->setTouchEnable(false);
  // At most one chooser at a time. The old one goes without giving the canvas its touch back,
  // which the new one keeps off.
  if (m_face_popup) m_face_popup->removeFromParent();
  m_face_popup = nullptr;

  kv::ScreenLayout popup = AppLayout::load(this, kLayoutFile, AppLayout::kPopUpTouchPriority);
  m_face_popup = popup.layer;
  kv::Widget* root = popup.root;
  AppLayout::onEnded(root, "btn_cancel",
                        [this] { onClickFacePopUpCancel(nullptr, kv::TouchEventType::Ended); });
  AppLayout::onEnded(root, "btn_camera",
                        [this] { onClickFacePopUpCamera(nullptr, kv::TouchEventType::Ended); });
  AppLayout::onEnded(root, "btn_photo",
                        [this] { onClickFacePopUpPhoto(nullptr, kv::TouchEventType::Ended); });
  AppLayout::onEnded(root, "btn_face",
                        [this] { onClickFacePopUpFace(nullptr, kv::TouchEventType::Ended); });
  kv::Widget* modify = AppLayout::onEnded(
      root, "btn_modify", [this] { onClickFacePopUpModify(nullptr, kv::TouchEventType::Ended); });

  const FacePopUpSize& size = m_is_photo_face ? kTall : kShort;
  auto* background = dynamic_cast<kv::ImageView*>(root->findByName("popup_bg"));
  auto* panel = dynamic_cast<kv::Layout*>(root->findByName("popup_panel"));
  if (background) {
    // The picture of the matching height keeps the rounded corners unstretched.
    background->loadTexture(size.background);
    background->setContentSize(kv::Size(background->getContentSize().width, size.height));
  }
  if (panel) {
    panel->setPositionY(size.panelY);
    panel->setContentSize(kv::Size(panel->getContentSize().width, size.height));
  }
  if (!m_is_photo_face && modify) modify->removeFromParent();
  if (panel) panel->requestDoLayout();
}

void EditScene::closeFacePopUp() {
  if (!m_face_popup) return;
  m_face_popup->removeFromParent();
  m_face_popup = nullptr;
  scheduleOnce([this](float dt) { touchEnable(dt); }, 0, "touchEnable");
}

void EditScene::onClickFacePopUpCancel(kv::Widget*, kv::TouchEventType type) {
  if (type == kv::TouchEventType::Ended) closeFacePopUp();
}

void EditScene::onClickFacePopUpCamera(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  closeFacePopUp();
  HostBridge::shotPhoto(&EditScene::onFaceCallback, m_face_no, "");
  m_is_photo_face = true;
  m_face_source = 1;
}

void EditScene::onClickFacePopUpPhoto(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  closeFacePopUp();
  HostBridge::getAlbumPhoto(&EditScene::onFaceCallback, m_face_no, "");
  m_face_source = 1;
}

void EditScene::onClickFacePopUpFace(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  closeFacePopUp();
  HostBridge::loadDefaultFace(&EditScene::onFaceCallback, m_face_no, "");
  m_face_source = 0;
}

void EditScene::onClickFacePopUpModify(kv::Widget*, kv::TouchEventType type) {
  if (type != kv::TouchEventType::Ended) return;
  closeFacePopUp();
  HostBridge::native_order(HostCommands::editFace(m_face_no));
}

// Any thread: the path and the timer are handed to the main thread together. Each answer has a
// timer of its own, so two answers close together are both placed.
void EditScene::onFaceCallback(const std::string& path) {
  kv::Director::getInstance()->post([path] {
    m_face_path = path;
    EditScene* editor = mImp;
    if (!editor) {
      kv::log("face answer %s: no editor", path.c_str());
      return;
    }
    const std::string key = "faceCallbackImp" + std::to_string(editor->m_face_answers++);
    editor->scheduleOnce(
        [editor, path](float dt) {
          m_face_path = path;
          editor->faceCallbackImp(dt);
        },
        kFaceAnswerDelay, key);
  });
}

void EditScene::faceCallbackImp(float dt) {
  if (!m_render_manager) return;
  // A picture that cannot be read leaves the old face (and what the chooser offers for it).
  if (m_render_manager->replaceFace(m_face_item_id, m_face_no, m_face_path))
    m_is_photo_face = m_face_source == 1;
  recordCanvasEdit();
  // A menu or popup opened while the host was busy keeps the canvas still.
  if (!isCanvasCovered()) touchEnable(dt);
}

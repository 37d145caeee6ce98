#include "core/screens/editor/FaceChooser.h"

#include <string>

#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/EditScene.h"
#include "core/state/AppLayout.h"
#include "core/state/HostCommands.h"
#include "engine/scene/Node.h"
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

void FaceChooser::show(int id, const std::string& faceNo) {
  m_face_no = faceNo;
  m_item_id = id;
  ZuRenderManager* canvas = m_owner.getRenderManager();
  if (canvas) canvas->setTouchEnable(false);
  // At most one chooser at a time. The old one goes without giving the canvas its touch back,
  // which the new one keeps off.
  if (m_popup) m_popup->removeFromParent();
  m_popup = nullptr;

  kv::ScreenLayout popup =
      AppLayout::load(m_owner.chooserParent(), kLayoutFile, AppLayout::kPopUpTouchPriority);
  m_popup = popup.layer;
  kv::Widget* root = popup.root;
  AppLayout::onEnded(root, "btn_cancel", [this] { cancel(); });
  AppLayout::onEnded(root, "btn_camera", [this] { takePhoto(); });
  AppLayout::onEnded(root, "btn_photo", [this] { pickAlbumPhoto(); });
  AppLayout::onEnded(root, "btn_face", [this] { pickStockFace(); });
  kv::Widget* modify = AppLayout::onEnded(root, "btn_modify", [this] { editFace(); });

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

void FaceChooser::close() {
  if (!m_popup) return;
  m_popup->removeFromParent();
  m_popup = nullptr;
  m_owner.chooserParent()->scheduleOnce([this](float dt) { m_owner.touchEnable(dt); }, 0,
                                        "touchEnable");
}

void FaceChooser::cancel() {
  close();
}

void FaceChooser::takePhoto() {
  close();
  HostBridge::shotPhoto(&EditScene::onFaceCallback, m_face_no, "");
  m_is_photo_face = true;
  m_source = 1;
}

void FaceChooser::pickAlbumPhoto() {
  close();
  HostBridge::getAlbumPhoto(&EditScene::onFaceCallback, m_face_no, "");
  m_source = 1;
}

void FaceChooser::pickStockFace() {
  close();
  HostBridge::loadDefaultFace(&EditScene::onFaceCallback, m_face_no, "");
  m_source = 0;
}

void FaceChooser::editFace() {
  close();
  HostBridge::native_order(HostCommands::editFace(m_face_no));
}

void FaceChooser::answer(const std::string& path) {
  const std::string key = "faceCallbackImp" + std::to_string(m_answers++);
  m_owner.chooserParent()->scheduleOnce(
      [this, path](float dt) {
        EditScene::m_face_path = path;
        m_owner.faceCallbackImp(dt);
      },
      kAnswerDelay, key);
}

void FaceChooser::placeAnswer(float dt) {
  ZuRenderManager* canvas = m_owner.getRenderManager();
  if (!canvas) return;
  // A picture that cannot be read leaves the old face (and what the chooser offers for it).
  if (canvas->replaceFace(m_item_id, m_face_no, EditScene::m_face_path))
    m_is_photo_face = m_source == 1;
  m_owner.recordCanvasEdit();
  // A menu or popup opened while the host was busy keeps the canvas still.
  if (!m_owner.isCanvasCovered()) m_owner.touchEnable(dt);
}

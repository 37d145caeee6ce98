#include "core/screens/editor/GallerySaver.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/bridge/HostBridge.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/screens/editor/GalleryCapture.h"
#include "core/screens/editor/GalleryFile.h"
#include "core/state/HostCommands.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace {

// Hides the selection outlines for the capture and shows the same ones again afterwards,
// keeping the selection itself (SEL_ITEM) as it was: the item stays selected with its panel.
class OutlinesHidden {
 public:
  explicit OutlinesHidden(ZuRenderManager* canvas) : m_canvas(canvas) {
    if (!m_canvas) return;
    // The list is taken before allDisableBox() runs, since the destructor needs to know which
    // items were outlined at that moment.
    for (const auto& item : m_canvas->getItems())
      if (item->isSelected()) m_outlined.push_back(item.get());
    m_canvas->allDisableBox();
  }
  ~OutlinesHidden() {
    if (!m_canvas) return;
    // SEL_ITEM is shared static state. It is read before the loop and written back after it, so a
    // change made by enableSelectBox() does not last.
    const int selected = ZuRenderManager::SEL_ITEM;
    for (ZuSprite* item : m_outlined)
      item->enableSelectBox(true);
    ZuRenderManager::SEL_ITEM = selected;
  }
  OutlinesHidden(const OutlinesHidden&) = delete;
  OutlinesHidden& operator=(const OutlinesHidden&) = delete;

 private:
  ZuRenderManager* m_canvas;
  std::vector<ZuSprite*> m_outlined;  // the canvas owns them and keeps them during the save
};

// Told to the user: a picture that silently did not reach the gallery (a full device, most
// often) would be found missing only later.
constexpr const char* kSaveFailedKey = "edit_save_failed";

bool fail() {
  kv::log("save fail");
  HostBridge::showToast(LanguageManager::getInstance()->getStringForKey(kSaveFailedKey));
  return false;
}

}  // namespace

bool GallerySaver::saveEditorPicture(kv::Node* editorLayer, ZuRenderManager* canvas,
                                     int heightSurplus) {
  kv::RefPtr<kv::RenderTarget> target;
  {
    // The inner scope ends right after the drawing, so the outlines are back before the failure
    // return and before the file work.
    OutlinesHidden hidden(canvas);
    target = GalleryCapture::capture(editorLayer, heightSurplus);
  }
  if (!target) return fail();

  const std::string finalPath =
      ZuGlobalVal::LOCAl_PATH +
      GalleryFile::relativeName(kv::Director::getInstance()->clock().localTime());
  const std::string tempPath = GalleryFile::temporaryPath(finalPath);
  if (!target->saveToFile(tempPath, false)) {
    std::remove(tempPath.c_str());
    return fail();
  }
  const std::string savedPath = GalleryFile::commit(tempPath, finalPath);
  if (savedPath.empty()) return fail();

  kv::log("save success");
  // Uses savedPath rather than finalPath, because commit() may have had to choose a numbered name.
  HostBridge::native_order(HostCommands::scanImage(savedPath));
  HostBridge::native_order(HostCommands::showDetailGallery());
  return true;
}

void GallerySaver::openGallery() {
  HostBridge::native_order(HostCommands::gallery());
}

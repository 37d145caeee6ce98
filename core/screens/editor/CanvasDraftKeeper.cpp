#include "core/screens/editor/CanvasDraftKeeper.h"

#include <algorithm>

#include <sys/stat.h>

#include "core/canvas/ZuRenderManager.h"
#include "core/canvas/ZuSprite.h"
#include "core/screens/editor/EditScene.h"
#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"

namespace {

constexpr const char* kFolder = "kelvoria/";
constexpr const char* kNoteKey = "edit_draft_restored";
// The note lies on the paper between the top bar and the canvas, across the screen's middle.
constexpr kv::Size kNoteSize{580, 84};
constexpr kv::Vec2 kNoteCentre{320, 990};
constexpr kv::Color3B kNoteBackground{50, 50, 50};
constexpr uint8_t kNoteOpacity = 215;
constexpr kv::Color3B kNoteTextColor{255, 255, 255};
// Set at twice its size and shown at half scale, for sharp glyphs.
constexpr float kNoteFontSize = 48;
constexpr float kNoteTextScale = 0.5f;
constexpr float kNoteTextWidth = 540;
constexpr int kNoteZOrder = 100;  // over the widgets, the canvas and the popups

// The stock face in the place of a face whose own picture is gone: placed as the stock face
// is placed (upright, unscaled, unmirrored, no brightness), where the old one stood.
void becomeStockFace(CanvasItemState& face) {
  face.path = ZuRenderManager::stockFacePath();
  face.rotation = face.itemRotation = 0;
  face.scaleX = face.scaleY = face.itemScale = 1;
  face.reverse = 1;
  face.brightness = 0;
  face.onlyMove = true;
}

}  // namespace

std::string CanvasDraftKeeper::filePath() {
  return ZuGlobalVal::LOCAl_PATH + kFolder + kFileName;
}

CanvasDraft::Roots CanvasDraftKeeper::roots() {
  return {ZuGlobalVal::LOCAl_PATH, kv::FileUtils::getInstance()->getAssetRoot()};
}

// ---------------------------------------------------------------- writing

void CanvasDraftKeeper::canvasChanged() {
  m_dirty = true;
  if (!m_editor.isScheduled(kWriteTimer))
    m_editor.scheduleOnce([this](float) { writeNow(); }, kWriteDelay, kWriteTimer);
}

void CanvasDraftKeeper::writeNow() {
  m_editor.unschedule(kWriteTimer);
  const CanvasState* present = m_editor.getCanvasHistory().present();
  if (!m_dirty || !present) return;
  m_dirty = false;
  m_writer.write(filePath(), CanvasDraft::write(*present, roots()));
}

void CanvasDraftKeeper::keepNow() {
  writeNow();
  m_writer.flush();
}

// ---------------------------------------------------------------- restoring

bool CanvasDraftKeeper::readDraft(CanvasDraft::Content& content) const {
  const std::string path = filePath();
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;  // no draft: the usual start canvas
  if (!S_ISREG(info.st_mode) || static_cast<unsigned long long>(info.st_size) >
                                    static_cast<unsigned long long>(CanvasDraft::kMaxBytes)) {
    kv::log("canvas draft ignored: not a file of at most %zu bytes: %s", CanvasDraft::kMaxBytes,
            path.c_str());
    return false;
  }
  std::string error;
  if (!CanvasDraft::read(kv::FileUtils::getInstance()->getStringFromFile(path), roots(), content,
                         error)) {
    kv::log("canvas draft ignored: %s", error.c_str());
    return false;
  }
  return true;
}

bool CanvasDraftKeeper::loadPictures(const CanvasDraft::Content& content, CanvasState& state,
                                     std::vector<kv::RefPtr<ZuSprite>>& loaded) const {
  state.faceCount = content.faceCount;
  state.faceNo = content.faceNo;
  std::vector<int> placedAt(content.items.size(), -1);
  for (size_t i = 0; i < content.items.size(); ++i) {
    CanvasItemState item = content.items[i].state;
    bool shader = content.items[i].brightnessShader;
    kv::FileUtils* files = kv::FileUtils::getInstance();
    if (item.path.empty() || !files->isFileExist(item.path)) {
      if (!CanvasDraft::isFace(item)) {
        kv::log("canvas draft: picture gone, item left out: %s", item.path.c_str());
        continue;
      }
      kv::log("canvas draft: face picture gone, the stock face in its place: %s",
              item.path.c_str());
      becomeStockFace(item);
      shader = false;
    }
    kv::RefPtr<ZuSprite> sprite = ZuSprite::create(item.path);
    if (!sprite) {
      kv::log("canvas draft: picture unreadable, item left out: %s", item.path.c_str());
      continue;
    }
    if (shader) sprite->loadShaderFace();
    // The loaded picture, program and player, with a new id; the rest as the draft says.
    const CanvasItemState made = sprite->saveState();
    item.id = made.id;
    item.texture = made.texture;
    item.program = made.program;
    item.gifPlayer = made.gifPlayer;
    placedAt[i] = static_cast<int>(state.items.size());
    state.items.push_back(item);
    loaded.push_back(sprite);
  }
  for (CanvasItemState& item : state.items)
    if (item.partner >= 0) item.partner = placedAt[size_t(item.partner)];
  // The chooser offers to edit a photo only while one is still shown: a face whose photo went
  // came back as the stock face, which has no brightness program.
  state.photoFace = content.photoFace &&
                    std::any_of(state.items.begin(), state.items.end(), [](const auto& item) {
                      return CanvasDraft::isFace(item) && item.program;
                    });
  if (state.items.empty()) {
    kv::log("canvas draft ignored: none of its pictures could be read");
    return false;
  }
  return true;
}

void CanvasDraftKeeper::restoreAtStart() {
  const CanvasState* start = m_editor.getCanvasHistory().present();
  if (!m_editor.getRenderManager() || !start) return;
  CanvasDraft::Content content;
  if (!readDraft(content)) return;
  CanvasState state;
  std::vector<kv::RefPtr<ZuSprite>> loaded;
  if (!loadPictures(content, state, loaded)) return;
  if (CanvasDraft::write(state, roots()) == CanvasDraft::write(*start, roots())) {
    kv::log("canvas draft: the start canvas, nothing to restore");
    return;
  }
  m_editor.restoreDraftCanvas(state);
  m_dirty = false;  // the draft on the disk is this canvas
  m_editor.unschedule(kWriteTimer);
  kv::log("canvas draft restored: %zu items", state.items.size());
  showRestoredNote();
}

void CanvasDraftKeeper::showRestoredNote() {
  kv::RefPtr<kv::Layout> note = kv::Layout::create();
  note->setBackGroundColor(kNoteBackground);
  note->setBackGroundColorOpacity(kNoteOpacity);
  note->setContentSize(kNoteSize);
  note->setAnchorPoint(kv::Vec2(0.5f, 0.5f));
  note->setPosition(kNoteCentre);
  const std::string text = LanguageManager::getInstance()->getStringForKey(kNoteKey);
  kv::RefPtr<kv::Text> label = kv::Text::create(text, "null", kNoteFontSize);
  label->setTextAreaSize(kv::Size(kNoteTextWidth / kNoteTextScale, 0));
  label->setTextHorizontalAlignment(kv::TextHAlignment::Center);
  label->setColor(kNoteTextColor);
  label->setScale(kNoteTextScale);
  label->setAnchorPoint(kv::Vec2(0.5f, 0.5f));
  label->setPosition(kv::Vec2(kNoteSize.width / 2, kNoteSize.height / 2));
  note->addChild(label.get());
  m_editor.addChild(note.get(), kNoteZOrder, kNoteTag);
  m_editor.scheduleOnce(
      [this](float) {
        if (kv::Node* shown = m_editor.getChildByTag(kNoteTag)) m_editor.removeChild(shown);
      },
      kNoteSeconds, kNoteTimer);
}

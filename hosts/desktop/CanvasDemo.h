// The canvas demo: the editor's canvas alone, with the default picture and a face that can be
// dragged, pinched (the emulated second finger), mirrored and brightened through three text
// buttons. Pictures come from assets/default/ when present, otherwise they are drawn in code;
// either way they are copied into the storage root's "kelvoria/.package/" as the app does.
#pragma once

#include <string>

#include "core/canvas/CanvasListener.h"
#include "core/canvas/ZuRenderManager.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace kvdesk {

class CanvasDemo : public kv::Layer, public CanvasListener {
 public:
  static kv::RefPtr<kv::Scene> scene();
  bool init() override;
  ~CanvasDemo() override;

  // The text buttons; everything else goes on to the canvas.
  bool onTouchBegan(kv::Touch* touch) override;
  void onTouchEnded(kv::Touch* touch) override;
  void onBackKey() override;

  void showEditorPopup() override;
  void setFaceProgress(float brightness) override;
  void showFacePopUp(int id, const std::string& faceNo, int flag) override;

 private:
  bool installPictures(const std::string& packageFolder);
  kv::Label* buttonAt(kv::Vec2 world) const;
  void changeBrightness(int step);

  kv::RefPtr<ZuRenderManager> m_canvas;
  kv::Label* m_mirror = nullptr;
  kv::Label* m_brighter = nullptr;
  kv::Label* m_darker = nullptr;
  kv::Label* m_status = nullptr;
  kv::Label* m_pressed = nullptr;
  int m_percent = 50;
};

}  // namespace kvdesk

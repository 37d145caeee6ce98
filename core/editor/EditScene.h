// EditScene (stand-in): a friendly placeholder for the editor screen, pushed by the start-up
// once the server knows the user. It greets the user and says the editor is on its way; the
// back key closes the app through the host ("finish;off"). The real editor replaces this file.
#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

class EditScene : public kv::Layer {
 public:
  static EditScene* mImp;

  static kv::RefPtr<kv::Scene> scene();
  static kv::RefPtr<EditScene> create();
  ~EditScene() override;

  bool init() override;
  void onBackKey() override;

 private:
  EditScene() = default;
};

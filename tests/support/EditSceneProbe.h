// EditSceneProbe: what the tests read of the editor's state (its parts' choices, the face
// chooser, the back key, the history), kept out of the editor's own face.
#pragma once

#include <vector>

#include "core/screens/editor/EditScene.h"

struct EditSceneProbe {
  explicit EditSceneProbe(EditScene* editor) : editor(editor) {}

  const std::vector<ZuImageButton*>& getTopMenuButtons() const {
    return editor->m_item_menus.getTopMenuButtons();
  }
  int getBodyTabIndex() const { return editor->m_item_menus.getBodyTabIndex(); }
  int getDecoTabIndex() const { return editor->m_item_menus.getDecoTabIndex(); }
  int getScrollRange() const { return editor->m_item_menus.getScrollRange(); }
  // As the item menus set it once a grid is filled: the inner container's y at the top.
  void setScrollRange(int range) const { editor->m_item_menus.setScrollRange(range); }
  const RecentItems::Bodies& getHistoryBody() const { return editor->m_recent_items.bodies(); }
  const RecentItems::Decos& getHistoryDeco() const { return editor->m_recent_items.decos(); }
  int getHeightSurplus() const { return editor->m_height_surplus; }
  kv::UILayer* getUILayer() const { return editor->m_ui_layer; }
  kv::Layer* getFacePopUp() const { return editor->m_face_chooser.getPopUp(); }
  bool isBackPressed() const { return editor->m_back_pressed; }
  bool isPhotoFace() const { return editor->m_face_chooser.isPhotoFace(); }
  int getFaceSource() const { return editor->m_face_chooser.getSource(); }

  EditScene* editor;
};

// GallerySaver: the editor's save and gallery buttons. Saving draws the editor layer into a
// PNG file in the gallery folder (GalleryCapture, GalleryFile) and hands it to the host; the
// gallery button asks the host to show the saved pictures. Main thread only, inside the handler.
//
// Calling contract (EditScene):
//   onClickSave, touch ended:    choiceBottomMenu(5);
//                                GallerySaver::saveEditorPicture(this, m_render_manager,
//                                                                m_height_surplus);
//   onClickGallery, touch ended: choiceBottomMenu(3);
//                                GallerySaver::openGallery();
// `this` is the editor layer itself: content size = the design screen size, vertical position
// = m_height_surplus, everything the picture shows among its descendants. choiceBottomMenu(5)
// must run first so the item menu is hidden when the layer is drawn. The call returns with
// the layer and the canvas exactly as on entry (position, scale, anchor, selection outlines,
// ZuRenderManager::SEL_ITEM), so the next frame looks as before. Button images (pushed on
// began, normal on cancelled) stay with EditScene.
#pragma once

class ZuRenderManager;

namespace kv {
class Node;
}

class GallerySaver {
 public:
  // Saves the picture and, on success, logs "save success" and sends the host
  // "scan_image;" + full path and "show_detail_gallery;" + user code + ";" + nick name.
  // On failure logs "save fail" and sends nothing. `canvas` may be null (no outlines to hide).
  static bool saveEditorPicture(kv::Node* editorLayer, ZuRenderManager* canvas, int heightSurplus);
  // Sends the host "gallery;" + user code + ";" + nick name + ";aaa".
  static void openGallery();
};

// FaceChooser: the editor's face chooser, the popup a double tap on a face opens (camera, album,
// stock face, edit, cancel), and the replacement of that face when the host answers with a
// picture. It is short (no "btn_modify") until a camera face has been placed. Each answer gets
// a timer of its own, so two answers close together are both placed.
#pragma once

#include <string>

namespace kv {
class Layer;
class Node;
}  // namespace kv

class ZuRenderManager;

class FaceChooser {
 public:
  static constexpr float kAnswerDelay = 0.1f;  // seconds from an answer to its placing

  // What the chooser needs of the editor.
  class Owner {
   public:
    // The node the chooser is laid over and whose timers place the answers.
    virtual kv::Node* chooserParent() = 0;
    virtual ZuRenderManager* getRenderManager() const = 0;
    // The canvas takes touches again.
    virtual void touchEnable(float dt) = 0;
    // A host answer is due: the owner has the chooser place it.
    virtual void faceCallbackImp(float dt) = 0;
    virtual void recordCanvasEdit() = 0;
    // Something lies over the canvas, which then keeps still.
    virtual bool isCanvasCovered() const = 0;

   protected:
    ~Owner() = default;
  };

  explicit FaceChooser(Owner& owner) : m_owner(owner) {}

  // Opens the chooser over the editor for the face `id` (number `faceNo`); canvas touch off.
  void show(int id, const std::string& faceNo);
  // Removes the chooser; the canvas gets its touch back on the next frame.
  void close();
  void cancel();
  void takePhoto();
  void pickAlbumPhoto();
  void pickStockFace();
  void editFace();
  // A host answer on the main thread: placed after kAnswerDelay.
  void answer(const std::string& path);
  // Places EditScene::m_face_path on the chosen face (a picture that cannot be read keeps the
  // old face) and records the edit.
  void placeAnswer(float dt);

  kv::Layer* getPopUp() const { return m_popup; }
  bool isPhotoFace() const { return m_is_photo_face; }
  // The canvas went back (or forth) to a state with this note: "btn_modify" follows it.
  void setPhotoFace(bool photoFace) { m_is_photo_face = photoFace; }
  int getSource() const { return m_source; }
  // The popup is gone with the editor's children (the exit sequence).
  void forget() { m_popup = nullptr; }

 private:
  Owner& m_owner;
  kv::Layer* m_popup = nullptr;  // a child of the editor while shown
  int m_item_id = -1;
  std::string m_face_no;
  bool m_is_photo_face = false;
  int m_source = 0;        // 1 camera or album, 0 stock face
  unsigned m_answers = 0;  // numbers the timers of answers still on their way
};

// ZuSprite: one picture on the editor canvas (face, stock face, body part, decoration). It keeps
// what touch editing needs: selection with a red outline, one-finger drag within the canvas
// bounds, two-finger turn and scale, mirroring, a double-tap handler, a partner that follows it,
// and for faces a brightness offset applied by a shader. Items never take touches themselves:
// the canvas (ZuRenderManager) calls the touch steps below, topmost item first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/canvas/CanvasState.h"
#include "engine/scene/Sprite.h"

namespace kv {
class Touch;
}
class GIFSprite;

class ZuSprite : public kv::Sprite {
 public:
  using DoubleClickHandler = std::function<void(int id, std::string faceNo)>;
  using BrightnessReporter = std::function<void(float brightness)>;

  // Canvas units: the canvas is 800 x 800, origin bottom-left.
  static constexpr float kCanvasSize = 800;
  // A drag may take the item above the canvas top up to this height.
  static constexpr float kDragTopBound = 1000;
  // Lower drag bound before the editor's vertical surplus is subtracted.
  static constexpr float kDragBottomBound = -180;
  // A touch that moved less than this (screen points) is a tap.
  static constexpr float kTapDistance = 10;
  static constexpr float kMinScale = 0.2f;
  // "None yet" for the previous finger distance and angle of a two-finger gesture.
  static constexpr float kNoPrevious = -100;

  // Shows the picture file through a texture shared with the other items of the same,
  // unchanged file. A GIF file plays: the item shows the player's current frame and a hidden
  // GIFSprite child moves it on every 0.3 s; a capture holds the player, whatever its frame.
  // Null and a log line when the file is missing or unreadable; no id is used up then.
  static kv::RefPtr<ZuSprite> create(const std::string& path);
  // A still face photo: the camera or the gallery deliver it at any size, and the canvas shows
  // 800 units of it at most. A photo of more than kMaxFacePixels is decoded smaller to fit, so
  // that a face never costs more than kFaceMemoryBytes: its decoded pixels and the GL driver's
  // copy of the texture, 4 bytes a pixel each. A photo within it shows exactly as before. Its
  // texture is its own (rebuilt under the same bound after a context loss).
  static constexpr int64_t kFaceMemoryBytes = int64_t{64} << 20;
  static constexpr int64_t kMaxFacePixels = kFaceMemoryBytes / 8;
  static kv::RefPtr<ZuSprite> createFace(const std::string& path);
  // The GIF player behind an animated item, null for a still picture.
  GIFSprite* getGifPlayer() const { return m_gif_player; }

  const std::string& getPath() const { return m_path; }
  int getID() const { return m_id; }
  void setFaceNo(const std::string& faceNo) { m_face_no = faceNo; }
  const std::string& getFaceNo() const { return m_face_no; }
  void setTouchEnable(bool on) { m_touch_enable = on; }
  bool isTouchEnable() const { return m_touch_enable; }
  void setOnlyMove(bool on) { m_only_move = on; }
  bool isOnlyMove() const { return m_only_move; }
  void addDoubleClickEvent(DoubleClickHandler handler) {
    m_double_click_event = std::move(handler);
  }
  // Where the item reports its brightness when it is selected or dragged (the editor's slider).
  void setBrightnessReporter(BrightnessReporter reporter) {
    m_brightness_reporter = std::move(reporter);
  }

  // The partner copies this item's position, rotation and scales at the next updateGroup.
  void groupSprite(ZuSprite* partner) { m_group_sprite = partner; }
  ZuSprite* getGroupSprite() const { return m_group_sprite; }
  void updateGroup();

  void enableSelectBox(bool on);
  bool isSelected() const { return m_is_selected; }
  // percent 0..100 -> brightness -0.5..+0.5
  void setBrightness(int percent);
  float getBrightness() const { return m_brightness; }
  void loadShaderFace();
  bool hasShader() const { return m_is_shader; }
  void reverse();
  int getReverse() const { return m_reverse; }
  float getItemScale() const { return m_scale; }
  float getItemRotation() const { return m_rotation; }
  int getTouchState() const { return m_touch_state; }
  void onDoubleClick();

  // Touch steps, called by the canvas in its dispatch order.
  bool onTouchBeganNone(kv::Touch* touch);
  bool onTouchBeganSel(kv::Touch* touch);
  void onTouchBeganTwo(kv::Touch* touch);
  void onTouchMovedNone(kv::Touch* touch);
  void onTouchMovedTwo(const std::vector<kv::Touch*>& touches);
  void onTouchEndedNone(kv::Touch* touch);
  void onTouchEndedSelPre(kv::Touch* touch);
  bool onTouchEndedSel(kv::Touch* touch);

  // A world point (design points, origin bottom-left) in canvas units of a canvas shown at
  // `scale` from the panel corner `panelOrigin`, each term rounded up before the subtraction, as
  // the editor has always mapped touches.
  static kv::Vec2 toCanvasUnits(kv::Vec2 world, kv::Vec2 panelOrigin, float scale);
  // The vertical surplus H of the editor screen, which lowers the bottom drag bound; the canvas
  // hands it to each item it places.
  void setHeightSurplus(int surplus) { m_height_surplus = surplus; }
  // Where the canvas stands (its panel's world corner) and its scale: the canvas hands them to
  // each item it places, which maps its touches with them.
  void setCanvasPlacement(kv::Vec2 panelOrigin, float scale) {
    m_panel_origin = panelOrigin;
    m_canvas_scale = scale;
  }

  void draw(kv::Renderer& renderer, const kv::AffineTransform& nodeToWorld) override;

  // ---- fingers that come and go during a gesture
  // A finger landed or left: the next two-finger move measures afresh, so turn and scale go on
  // from the item as it is now instead of from the fingers of an earlier gesture.
  void restartTwoFingerGesture();
  // One finger of a two-finger gesture left and another is still down: that one drags the item
  // on from where it is.
  void continueWithOneFinger();

  // ---- undo and redo
  // The category the item was placed with (-1 when it was placed without one).
  void setCategory(int category) { m_category = category; }
  int getCategory() const { return m_category; }
  // The item as a value; its partner index is the canvas's to fill in.
  CanvasItemState saveState() const;
  // The item exactly as `state` says, with its id and its picture (no file is read). The
  // canvas gives it its partner, handlers and surplus.
  static kv::RefPtr<ZuSprite> createFromState(const CanvasItemState& state);

 private:
  explicit ZuSprite(const std::string& path);
  ZuSprite(const std::string& path, int id);
  static kv::RefPtr<ZuSprite> createAnimated(const std::string& path);
  static kv::RefPtr<ZuSprite> createWithTexture(const std::string& path,
                                                kv::RefPtr<kv::Texture2D> texture);
  bool hitTest(kv::Vec2 world) const;
  void takeDragOffset(kv::Touch* touch);
  void reportBrightness();
  void applyScale();
  static float tapDistance(kv::Touch* touch);

  float m_offset_x = 0;
  float m_offset_y = 0;
  bool m_is_selected = false;
  bool m_touch_enable = true;
  ZuSprite* m_group_sprite = nullptr;  // not owned; the canvas unlinks it when it goes
  int m_id;
  float m_scale = 1.0f;
  float m_rotation = 0.0f;
  float m_pre_distance = kNoPrevious;
  float m_pre_angle = kNoPrevious;
  int m_touch_state = -1;  // -1 idle, 1 one finger, 2 two fingers
  bool m_only_move = false;
  DoubleClickHandler m_double_click_event;
  int m_reverse = 1;
  std::string m_path;
  bool m_is_shader = false;
  int m_uniform_opacity = -1;
  kv::RefPtr<kv::GLProgram> m_program;
  float m_brightness = 0.0f;
  std::string m_face_no;
  BrightnessReporter m_brightness_reporter;
  int m_height_surplus = 0;
  kv::Vec2 m_panel_origin;
  float m_canvas_scale = 1;           // the canvas sets its own before the item takes a touch
  GIFSprite* m_gif_player = nullptr;  // a child of this item, owned by the scene graph
  int m_category = -1;
  // The next one-finger move takes a fresh drag offset first (see continueWithOneFinger).
  bool m_regrab = false;
};

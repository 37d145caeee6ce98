// ZuRenderManager: the editor's canvas, a white 800 x 800 square shown at scale 0.8 that owns
// every item on it (ZuSprite). It takes the screen's raw touches as a multi-touch receiver,
// filters them to the touch band and hands them to its items topmost first, keeps the items in
// layer order, and offers the editing operations of the editor's buttons and menus. It reports
// to its owner through a CanvasListener.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/canvas/CanvasListener.h"
#include "core/canvas/CanvasState.h"
#include "core/canvas/ZuSprite.h"
#include "engine/scene/Sprite.h"

namespace kv {
class Touch;
}

class ZuRenderManager : public kv::Sprite {
 public:
  // Selection shared by the canvas, its items and the editor screen.
  static int SEL_ITEM;        // id of the selected item, -1 for none
  static int SEL_ITEM_ZODER;  // z-order of the item last selected by touch; 4 is the face layer
  // The item selected both when the last one-finger touch began and when it ended, else -1:
  // only a tap on an item that was already selected is the second tap of a double tap.
  static int PRE_TOUCH_ID;

  static constexpr float kCanvasScale = 0.8f;
  // Single touches count only between these world heights (design points, origin bottom).
  static constexpr float kTouchBandBottom = 100;
  static constexpr float kTouchBandTop = 900;
  static constexpr int kTouchPriority = -1;
  static constexpr int kFaceZOrder = 4;
  static constexpr int kFaceCategory = 8;

  static kv::RefPtr<ZuRenderManager> create();
  ~ZuRenderManager() override;

  void setListener(CanvasListener* listener) { m_listener = listener; }
  // The editor's vertical surplus H (window height in pixels minus 1136); 0 until set.
  void setHeightSurplus(int surplus);
  int getHeightSurplus() const { return m_height_surplus; }
  // The world position of the panel that holds the canvas (its bottom-left corner), from which
  // touches are mapped to canvas units; (0, 0) until the screen that shows the canvas sets it.
  void setPanelOrigin(kv::Vec2 origin);
  kv::Vec2 getPanelOrigin() const { return m_panel_origin; }
  // A world point (design points, origin bottom-left) in canvas units, as the items map touches.
  kv::Vec2 toCanvasUnits(kv::Vec2 world) const;

  void setTouchEnable(bool on) { m_touch_enable = on; }
  bool isTouchEnable() const { return m_touch_enable; }
  void allDisableBox();
  static int getZOrder(int category);
  void reorderSprite();

  // The new face, selected; null (nothing placed) when the picture cannot be read.
  ZuSprite* addFace(const std::string& path, kv::Vec2 position);
  // Puts the face picture at `path` in the place of face `id`, or, when that face has left the
  // canvas, of the face numbered `faceNo`: the new face goes in first, at the old one's place
  // and with its number, and the old one is removed only once the new one is on the canvas.
  // Null, with a log line, when there is no such face or the picture cannot be read; the
  // canvas is then unchanged.
  ZuSprite* replaceFace(int id, const std::string& faceNo, const std::string& path);
  void addDefaultFace(kv::Vec2 position, const std::string& faceNo);
  // The stock face picture of the installed default package.
  static std::string stockFacePath();
  void addDefaultBody01();
  void addDefaultBody02();
  // Both say whether at least one picture of the sticker was placed.
  bool addItemBody(const std::string& folder, int faceCount);
  bool addItemDeco(const std::string& path, int faceCount);
  void copyItem(int id);
  kv::Vec2 delItem(int id);
  void reverseItem(int id);
  void setBrightness(int id, int percent);

  // Dispatch steps of the touch callbacks.
  void onTouchBeganOne(kv::Touch* touch);
  void onTouchBeganTwo(kv::Touch* touch);
  void onTouchMovedOne(kv::Touch* touch);
  void onTouchMovedTwo(const std::vector<kv::Touch*>& touches);
  void onTouchEndedOne(kv::Touch* touch);
  void onTouchEndedTwo(const std::vector<kv::Touch*>& touches);

  // Lowest layer first; the last item is drawn on top.
  const std::vector<kv::RefPtr<ZuSprite>>& getItems() const { return m_items; }
  // The last item with this id (the topmost), or null.
  ZuSprite* findItem(int id) const;
  int getFaceCount() const { return m_face_count; }
  const std::string& getFaceNo() const { return m_face_no; }
  // The background pixels (RGBA, rows top-first) for writing; the next draw sends them to the
  // texture. An unchanged buffer is never sent again.
  uint8_t* editPixels();

  void draw(kv::Renderer& renderer, const kv::AffineTransform& nodeToWorld) override;

  // ---- undo and redo
  // The canvas as a value: every item, lowest layer first, and what the next body and face
  // placed depend on.
  CanvasState captureState() const;
  // Makes the canvas exactly `state`: the items again with their ids and pictures (shared, no
  // file read), partners, face handlers. Nothing is selected afterwards.
  void restoreState(const CanvasState& state);

 private:
  ZuRenderManager();
  bool init();
  void registerTouch();
  bool inTouchBand(const kv::Touch* touch) const;
  void onTouchesBegan(const std::vector<kv::Touch*>& touches);
  void onTouchesMoved(const std::vector<kv::Touch*>& touches);
  void onTouchesEnded(const std::vector<kv::Touch*>& touches);
  void onTouchesCancelled(const std::vector<kv::Touch*>& touches);
  // Finger bookkeeping, kept whether or not the canvas takes touches at the moment.
  void noteFingersDown(const std::vector<kv::Touch*>& touches);
  void forgetFinger(int id);
  void endTouches(const std::vector<kv::Touch*>& touches);
  void endWithoutTap(kv::Touch* touch);
  void notifyTouchEnded();

  // Adds the picture at `position` (anchor at its centre) on the layer of `category`; null
  // (and nothing placed) when it cannot be read.
  ZuSprite* placeItem(const std::string& path, kv::Vec2 position, int category);
  // What every placed item gets from its canvas: the surplus and the brightness report.
  void adopt(ZuSprite* item);
  // Fingers landing or leaving while others stay down (see ZuSprite).
  void onFingersChanged(bool landed);
  void notifyGestureEnded();
  // Removes the items `doomed` says so, and unlinks every leader that followed one of them.
  template <typename Pred>
  void removeItems(Pred doomed);
  // With exactly one face on the canvas and that a stock face: moves it to its stock place for
  // a body of `faceCount` faces.
  void placeLoneStockFace(int faceCount);
  // A stock-face place of the body-set table on this screen: body parts are lowered by H/2, so
  // the face must be too to keep its place on the body at every screen height.
  kv::Vec2 onBodySet(kv::Vec2 stockPlace) const;
  int halfSurplus() const { return m_height_surplus / 2; }
  // Items as they are now: a handler may add or remove items while the walk goes on.
  std::vector<kv::RefPtr<ZuSprite>> snapshot() const { return m_items; }
  bool isOnCanvas(const ZuSprite* item) const { return item->getParent() == this; }

  int m_width = 800;
  int m_height = 800;
  std::vector<uint8_t> m_pixels;
  std::vector<kv::RefPtr<ZuSprite>> m_items;
  bool m_touch_enable = true;
  int m_face_count = 1;
  std::string m_face_no = "1";
  bool m_pixels_dirty = false;
  int m_height_surplus = 0;
  kv::Vec2 m_panel_origin;
  CanvasListener* m_listener = nullptr;  // not owned: the editor outlives its canvas
  int m_touch_registration = 0;
  std::set<int> m_fingers_down;    // touch ids the canvas saw begin and not yet end
  std::set<int> m_pinch_fingers;   // of those, the ones that were down together with another
  std::map<int, int> m_began_sel;  // SEL_ITEM when each finger's touch began on the canvas
};

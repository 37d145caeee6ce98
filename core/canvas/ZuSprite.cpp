#include "core/canvas/ZuSprite.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/canvas/GIFSprite.h"
#include "core/canvas/ZuRenderManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/TextureCache.h"

namespace {

constexpr const char* kShaderVertex = "shaders/test.vsh";
constexpr const char* kShaderFragment = "shaders/test.fsh";
constexpr const char* kUniformOpacity = "u_opacity";
constexpr float kOutlineWidthPx = 2;
constexpr kv::Color4F kOutlineColor{1, 0, 0, 1};

}  // namespace

ZuSprite::ZuSprite(const std::string& path) : m_id(ZuGlobalVal::http_count++), m_path(path) {}

ZuSprite::ZuSprite(const std::string& path, int id) : m_id(id), m_path(path) {}

kv::RefPtr<ZuSprite> ZuSprite::create(const std::string& path) {
  if (GIFSprite::isGifFile(path)) return createAnimated(path);
  // Copies and items of the same picture share one texture (and so batch into one draw), but
  // only while the file is unchanged: a face file the host rewrites under the same name must
  // show its new picture.
  return createWithTexture(path, kv::TextureCache::getInstance()->sharedFileTexture(path));
}

kv::RefPtr<ZuSprite> ZuSprite::createFace(const std::string& path) {
  if (GIFSprite::isGifFile(path)) return createAnimated(path);
  std::string fullPath = kv::FileUtils::getInstance()->fullPathForFilename(path);
  if (fullPath.empty()) fullPath = path;
  return createWithTexture(path, kv::Texture2D::createWithFile(fullPath, kMaxFacePixels));
}

kv::RefPtr<ZuSprite> ZuSprite::createWithTexture(const std::string& path,
                                                 kv::RefPtr<kv::Texture2D> texture) {
  if (!texture) {
    kv::log("ZuSprite: cannot load %s", path.c_str());
    return nullptr;
  }
  kv::RefPtr<ZuSprite> item(new ZuSprite(path));
  item->initWithTexture(texture);
  item->setAnchorPoint(kv::Vec2(0, 0));
  item->setRotation(0);
  item->setScale(1);
  return item;
}

kv::RefPtr<ZuSprite> ZuSprite::createAnimated(const std::string& path) {
  kv::RefPtr<GIFSprite> player = GIFSprite::create();
  // The decoder and player of the menus; it logs why a file cannot be shown.
  if (!player->loadImage(path, 1, false, false)) {
    kv::log("ZuSprite: cannot load %s", path.c_str());
    return nullptr;
  }
  // The first frame at once, not after the first 0.3 s: the item must never show the player's
  // blank buffer. Playback goes on from the second frame.
  player->frameLoop(0);
  kv::RefPtr<ZuSprite> item(new ZuSprite(path));
  // The item draws the player's texture itself, so outline, mirror, turn and scale act on the
  // frame as on any picture; the player only writes the frames into that texture.
  item->initWithTexture(player->getTexture());
  player->setScale(1);
  player->setVisible(false);
  player->setDrawnByParent(true);
  item->addChild(player.get());
  item->m_gif_player = player.get();
  item->setAnchorPoint(kv::Vec2(0, 0));
  item->setRotation(0);
  item->setScale(1);
  return item;
}

kv::Vec2 ZuSprite::toCanvasUnits(kv::Vec2 world, kv::Vec2 panelOrigin, float scale) {
  return {std::ceil(world.x / scale) - std::ceil(panelOrigin.x / scale),
          std::ceil(world.y / scale) - std::ceil(panelOrigin.y / scale)};
}

void ZuSprite::updateGroup() {
  if (!m_group_sprite) return;
  m_group_sprite->setPosition(getPosition());
  m_group_sprite->setRotation(getRotation());
  m_group_sprite->setScaleX(getScaleX());
  m_group_sprite->setScaleY(getScaleY());
}

void ZuSprite::enableSelectBox(bool on) {
  if (on != m_is_selected) markForRedraw();
  m_is_selected = on;
  if (on) ZuRenderManager::SEL_ITEM = m_id;
}

void ZuSprite::setBrightness(int percent) {
  m_brightness = float(percent - 50) * 0.01f;
  markForRedraw();
}

void ZuSprite::loadShaderFace() {
  m_brightness = 0;
  kv::RefPtr<kv::GLProgram> program =
      kv::GLProgram::createWithFiles(kShaderVertex, kShaderFragment);
  if (!program) {
    // The face still shows, only without brightness.
    kv::log("ZuSprite: brightness shader unavailable");
    return;
  }
  m_program = program;
  m_is_shader = true;
  setShaderProgram(m_program.get());
  m_uniform_opacity = m_program->getUniformLocation(kUniformOpacity);
  m_program->setUniformFloat(m_uniform_opacity, 0);
}

void ZuSprite::reverse() {
  if (m_only_move) return;
  m_reverse = -m_reverse;
  setScaleX(float(m_reverse) * m_scale);
  ZuRenderManager::SEL_ITEM = m_id;
  enableSelectBox(true);
  updateGroup();
}

void ZuSprite::onDoubleClick() {
  if (m_double_click_event) m_double_click_event(m_id, m_face_no);
}

void ZuSprite::reportBrightness() {
  if (m_brightness_reporter) m_brightness_reporter(m_brightness);
}

void ZuSprite::applyScale() {
  setScaleX(float(m_reverse) * m_scale);
  setScaleY(m_scale);
}

bool ZuSprite::hitTest(kv::Vec2 world) const {
  // Node space undoes the canvas scale and the item's place, turn, scale and mirror, so a
  // turned item is hit inside its turned rectangle.
  const kv::Vec2 p = convertToNodeSpace(world);
  const kv::Size size = getContentSize();
  return p.x > 0 && p.x < size.width && p.y > 0 && p.y < size.height;
}

float ZuSprite::tapDistance(kv::Touch* touch) {
  return (touch->getLocationInView() - touch->getStartLocationInView()).length();
}

void ZuSprite::takeDragOffset(kv::Touch* touch) {
  m_regrab = false;
  const kv::Vec2 c = toCanvasUnits(touch->getLocation(), m_panel_origin, m_canvas_scale);
  m_offset_x = getPositionX() - c.x;
  m_offset_y = getPositionY() - c.y;
}

bool ZuSprite::onTouchBeganNone(kv::Touch* touch) {
  if (!m_touch_enable) return false;
  m_touch_state = 1;
  if (!hitTest(touch->getLocation())) return false;
  m_is_selected = true;
  ZuRenderManager::SEL_ITEM = m_id;
  ZuRenderManager::SEL_ITEM_ZODER = getLocalZOrder();
  takeDragOffset(touch);
  updateGroup();
  reportBrightness();
  return true;
}

bool ZuSprite::onTouchBeganSel(kv::Touch* touch) {
  if (!m_touch_enable) return false;
  m_touch_state = 1;
  if (ZuRenderManager::SEL_ITEM != m_id) return false;
  // No hit test: a finger put down anywhere drags the selected item.
  takeDragOffset(touch);
  updateGroup();
  return true;
}

void ZuSprite::onTouchBeganTwo(kv::Touch*) {
  m_touch_state = 2;
  m_pre_distance = kNoPrevious;
  m_pre_angle = kNoPrevious;
}

void ZuSprite::onTouchMovedNone(kv::Touch* touch) {
  if (!m_touch_enable || !m_is_selected || ZuRenderManager::SEL_ITEM != m_id || m_touch_state != 1)
    return;
  if (m_regrab) {
    // Held from where the finger was before this move, so the move itself carries the item.
    const kv::Vec2 was =
        toCanvasUnits(touch->getPreviousLocation(), m_panel_origin, m_canvas_scale);
    m_offset_x = getPositionX() - was.x;
    m_offset_y = getPositionY() - was.y;
    m_regrab = false;
  }
  const kv::Vec2 c = toCanvasUnits(touch->getLocation(), m_panel_origin, m_canvas_scale);
  const float fx = c.x + m_offset_x;
  const float fy = c.y + m_offset_y;
  const float bottom = kDragBottomBound - float(m_height_surplus);
  const bool xInside = fx > 0 && fx < kCanvasSize;
  const bool yInside = fy > bottom && fy < kDragTopBound;
  // Cut per coordinate, so the item slides along an edge instead of stopping dead.
  if (xInside) setPositionX(fx);
  if (yInside) setPositionY(fy);
  updateGroup();
  reportBrightness();
}

void ZuSprite::onTouchMovedTwo(const std::vector<kv::Touch*>& touches) {
  if (!m_touch_enable || !m_is_selected || ZuRenderManager::SEL_ITEM != m_id || m_only_move ||
      touches.size() != 2)
    return;
  m_touch_state = 2;
  // The lower finger id first, so the line between the fingers keeps its direction.
  kv::Touch* a = touches[0];
  kv::Touch* b = touches[1];
  if (b->getId() < a->getId()) std::swap(a, b);
  const kv::Vec2 pa = a->getLocation(), pb = b->getLocation();

  const float angle = kv::radiansToDegrees(std::atan2(pb.y - pa.y, pb.x - pa.x));
  if (m_pre_angle != kNoPrevious) {
    // The finger angle counts counter-clockwise, the engine's rotation clockwise.
    m_rotation -= angle - m_pre_angle;
    setRotation(m_rotation);
  }
  m_pre_angle = angle;

  const float distance = pa.distance(pb);
  const float width = getBoundingBox().size.width;
  if (m_pre_distance != kNoPrevious && width > 0) {
    m_scale = std::max(kMinScale, m_scale + (distance - m_pre_distance) / width);
    applyScale();
  }
  m_pre_distance = distance;
  updateGroup();
}

void ZuSprite::onTouchEndedNone(kv::Touch*) {
  if (!m_touch_enable) return;
  m_pre_distance = kNoPrevious;
  m_pre_angle = kNoPrevious;
  m_touch_state = -1;
  updateGroup();
}

void ZuSprite::onTouchEndedSelPre(kv::Touch* touch) {
  if (tapDistance(touch) < kTapDistance) {
    ZuRenderManager::SEL_ITEM = -1;
    enableSelectBox(false);
  }
}

bool ZuSprite::onTouchEndedSel(kv::Touch* touch) {
  if (!m_touch_enable) return false;
  if (tapDistance(touch) >= kTapDistance) {
    updateGroup();
    return false;
  }
  if (!hitTest(touch->getLocation())) {
    m_is_selected = false;
    updateGroup();
    return false;
  }
  // Untimed double tap: the item was selected when the tap began and still is (the canvas
  // sets PRE_TOUCH_ID only then).
  if (ZuRenderManager::PRE_TOUCH_ID == m_id) onDoubleClick();
  m_is_selected = true;
  ZuRenderManager::SEL_ITEM = m_id;
  ZuRenderManager::SEL_ITEM_ZODER = getLocalZOrder();
  reportBrightness();
  updateGroup();
  return true;
}

void ZuSprite::draw(kv::Renderer& renderer, const kv::AffineTransform& nodeToWorld) {
  // Each step of the player shows its frame in another texture than the last.
  if (m_gif_player && m_gif_player->getTexture() && m_gif_player->getTexture() != getTexture())
    setTexture(m_gif_player->getTexture());
  if (m_is_shader) {
    // In order with the queued quads: those before keep the value they were queued with.
    renderer.setUniformFloat(m_program.get(), m_uniform_opacity, m_brightness);
  }
  drawQuad(renderer, nodeToWorld);
  if (m_is_selected) {
    const std::array<kv::Vec2, 4> c = worldCorners(nodeToWorld);  // tl, bl, tr, br
    const kv::Vec2 outline[4] = {c[0], c[1], c[3], c[2]};         // tl, bl, br, tr
    renderer.drawLines(outline, 4, true, kOutlineWidthPx, kOutlineColor);
  }
}

// ---------------------------------------------------------------- fingers coming and going

void ZuSprite::restartTwoFingerGesture() {
  m_pre_distance = kNoPrevious;
  m_pre_angle = kNoPrevious;
}

void ZuSprite::continueWithOneFinger() {
  restartTwoFingerGesture();
  if (m_touch_state != 2) return;
  m_touch_state = 1;
  m_regrab = true;
}

// ---------------------------------------------------------------- undo and redo

CanvasItemState ZuSprite::saveState() const {
  CanvasItemState s;
  s.id = m_id;
  s.path = m_path;
  s.texture = getTexture();
  s.anchor = getAnchorPoint();
  s.position = getPosition();
  s.rotation = getRotation();
  s.scaleX = getScaleX();
  s.scaleY = getScaleY();
  s.itemScale = m_scale;
  s.itemRotation = m_rotation;
  s.reverse = m_reverse;
  s.zOrder = getLocalZOrder();
  s.category = m_category;
  s.faceNo = m_face_no;
  s.brightness = m_brightness;
  s.touchEnable = m_touch_enable;
  s.onlyMove = m_only_move;
  s.doubleTap = bool(m_double_click_event);
  if (m_is_shader) s.program = m_program;
  s.gifPlayer = m_gif_player;
  return s;
}

kv::RefPtr<ZuSprite> ZuSprite::createFromState(const CanvasItemState& s) {
  // An animated item shows the frame its player is at now, not the one of the capture.
  kv::Texture2D* picture =
      s.gifPlayer && s.gifPlayer->getTexture() ? s.gifPlayer->getTexture() : s.texture.get();
  if (!picture) return nullptr;
  kv::RefPtr<ZuSprite> item(new ZuSprite(s.path, s.id));
  item->initWithTexture(picture);
  item->setAnchorPoint(s.anchor);
  item->setPosition(s.position);
  item->setRotation(s.rotation);
  item->setScaleX(s.scaleX);
  item->setScaleY(s.scaleY);
  item->m_scale = s.itemScale;
  item->m_rotation = s.itemRotation;
  item->m_reverse = s.reverse;
  item->m_category = s.category;
  item->m_face_no = s.faceNo;
  item->m_brightness = s.brightness;
  item->m_touch_enable = s.touchEnable;
  item->m_only_move = s.onlyMove;
  if (s.program) {
    item->m_program = s.program;
    item->m_is_shader = true;
    item->setShaderProgram(s.program.get());
    item->m_uniform_opacity = s.program->getUniformLocation(kUniformOpacity);
  }
  if (s.gifPlayer) {
    // One player per picture: it moves over from the item it played in before.
    s.gifPlayer->removeFromParent();
    item->addChild(s.gifPlayer.get());
    item->m_gif_player = s.gifPlayer.get();
  }
  return item;
}

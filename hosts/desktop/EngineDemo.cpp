/*
 * Shows four draggable tiles and three labels on one layer. init() draws the tile textures in
 * memory and lists the sprites in m_tiles from bottom to top, the same order as their z values. A
 * touch searches that list from its end, moves the tile it finds to the top of both orders and
 * stores the finger's offset; moves then apply the offset until the touch ends.
 */
#include "hosts/desktop/EngineDemo.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace kvdesk {

namespace {

constexpr int kTileSize = 160;

// A soft rounded tile with a lighter centre, drawn in code so the demo needs no assets.
kv::RefPtr<kv::Texture2D> makeTile(kv::Color3B c) {
  std::vector<uint8_t> px(kTileSize * kTileSize * 4);
  const float r = 36, half = kTileSize / 2.0f;
  for (int y = 0; y < kTileSize; ++y) {
    for (int x = 0; x < kTileSize; ++x) {
      // dx and dy measure how far a pixel lies outside an inner square reaching 80 - 36 = 44 from
      // the centre. Along a straight side one of them is zero; in a corner both count, which
      // rounds it.
      float dx = std::max(0.0f, std::abs(x + 0.5f - half) - (half - r));
      float dy = std::max(0.0f, std::abs(y + 0.5f - half) - (half - r));
      float d = std::sqrt(dx * dx + dy * dy);
      // The edge fades over one pixel. In a middle row, x = 0 gives dx = 79.5 - 44 = 35.5, so
      // alpha is 0.5 and the stored byte 127.
      float alpha = std::clamp(r - d, 0.0f, 1.0f);
      float glow = 1.0f - 0.25f * std::hypot(x - half, y - half) / half;
      uint8_t* p = &px[(y * kTileSize + x) * 4];
      // The cap is needed because 242 * 1 + 40 = 282 at the centre, and converting a float beyond
      // the byte's range is undefined.
      p[0] = static_cast<uint8_t>(std::min(255.0f, c.r * glow + 40));
      p[1] = static_cast<uint8_t>(std::min(255.0f, c.g * glow + 40));
      p[2] = static_cast<uint8_t>(std::min(255.0f, c.b * glow + 40));
      p[3] = static_cast<uint8_t>(alpha * 255);
    }
  }
  return kv::Texture2D::createWithRGBA(px.data(), kTileSize, kTileSize);
}

}  // namespace

kv::RefPtr<kv::Scene> EngineDemo::scene() {
  auto scene = kv::Scene::create();
  kv::RefPtr<EngineDemo> layer(new EngineDemo());
  if (!layer->init()) return nullptr;
  scene->addChild(layer);
  return scene;
}

bool EngineDemo::init() {
  if (!Layer::init()) return false;
  kv::Director::getInstance()->setClearColor({0.98f, 0.95f, 0.92f, 1});
  kv::Size visible = kv::Director::getInstance()->getVisibleSize();

  const kv::Color3B colours[] = {
      {242, 140, 160}, {120, 190, 230}, {250, 200, 110}, {150, 210, 150}};
  // Two rows between the texts, wherever the frame's height puts them.
  const float upper = visible.height * 0.56f, lower = visible.height * 0.35f;
  const kv::Vec2 places[] = {{190, upper}, {450, upper}, {190, lower}, {450, lower}};
  for (int i = 0; i < 4; ++i) {
    auto tile = kv::Sprite::createWithTexture(makeTile(colours[i]));
    // A tile that cannot be made is left out of both the layer and the list, and m_topZ does not
    // advance for it.
    if (!tile) continue;
    tile->setPosition(places[i]);
    tile->setRotation(i * 8.0f - 12.0f);
    addChild(tile, ++m_topZ);
    m_tiles.push_back(tile.get());
  }

  auto title = kv::Label::create("Kelvoria engine", "null", 56);
  title->setColor({90, 80, 100});
  title->setPosition(320, visible.height - 140);
  addChild(title, 10);

  auto hello = kv::Label::create("안녕하세요 · こんにちは · 你好", "null", 44);
  hello->setColor({120, 90, 140});
  hello->setPosition(320, visible.height - 230);
  addChild(hello, 10);

  auto hint = kv::Label::create("Drag the tiles. Back key ends the demo.", "null", 28);
  hint->setColor({140, 130, 150});
  hint->setPosition(320, 80);
  addChild(hint, 10);

  setTouchEnabled(true);
  setKeypadEnabled(true);
  return true;
}

bool EngineDemo::onTouchBegan(kv::Touch* touch) {
  // Topmost tile first: the last child drawn is the one under the finger.
  for (auto it = m_tiles.rbegin(); it != m_tiles.rend(); ++it) {
    kv::Node* tile = *it;
    // Testing in the tile's own space takes its rotation into account. The whole square counts as
    // a hit, transparent corners included.
    kv::Vec2 local = tile->convertToNodeSpace(touch->getLocation());
    kv::Size s = tile->getContentSize();
    if (local.x < 0 || local.y < 0 || local.x > s.width || local.y > s.height) continue;
    m_dragged = tile;
    // Without the offset the tile would jump to the finger on the first move. A tile at (190, 300)
    // touched at (200, 310) stores (-10, -10).
    m_grabOffset = tile->getPosition() - touch->getLocation();
    // The picked tile comes to the top, in the drawing and in the hit order.
    tile->setLocalZOrder(++m_topZ);
    // base() of a reverse iterator points one element further on, so the next one's base() is the
    // tile itself. The erase invalidates the iterator, so the loop must not continue after it.
    m_tiles.erase(std::next(it).base());
    m_tiles.push_back(tile);
    tile->setScale(1.08f);
    return true;
  }
  return false;
}

void EngineDemo::onTouchMoved(kv::Touch* touch) {
  if (m_dragged) m_dragged->setPosition(touch->getLocation() + m_grabOffset);
}

void EngineDemo::onTouchEnded(kv::Touch*) {
  if (!m_dragged) return;
  m_dragged->setScale(1.0f);
  kv::log("demo: tile dropped at (%.0f, %.0f)", m_dragged->getPositionX(),
          m_dragged->getPositionY());
  m_dragged = nullptr;
}

void EngineDemo::onBackKey() {
  kv::log("demo: back key, ending");
  kv::Director::getInstance()->end();
}

}  // namespace kvdesk

#include "engine/anim/AnimatedObject.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationDelegates.h"
#include "engine/base/Log.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

namespace kv {

namespace {

constexpr const char* kUpdateKey = "kv.anim.update";
// A frame boundary counts as reached when the summed frame deltas fall short of it by less than
// this (sixty deltas of 1/60 s do not add up to exactly one second in floating point).
constexpr double kTimeEpsilon = 1e-6;

}  // namespace

RefPtr<AnimatedObject> AnimatedObject::create(AnimationAsset* asset) {
  RefPtr<AnimatedObject> object(new AnimatedObject());
  object->initWithAsset(asset);
  return object;
}

AnimatedObject::~AnimatedObject() = default;

bool AnimatedObject::initWithAsset(AnimationAsset* asset) {
  m_asset = asset;
  if (!asset) return false;
  setContentSize(asset->getStageSize());
  // The stage's top-left is the origin, so the content hangs below it.
  setAnchorPoint(Vec2(0, 1));
  AnimationTextureLoadDelegate* loadDelegate = asset->getTextureLoadDelegate();
  for (const AnimationAsset::Element& el : asset->getElements()) {
    RefPtr<Node> node;
    if (!el.image.empty()) {
      RefPtr<Texture2D> texture = TextureCache::getInstance()->addImage(el.image);
      if (loadDelegate) loadDelegate->onAnimationTextureLoad(el.image, texture != nullptr);
      // A missing picture leaves its element empty; the rest still plays.
      node = texture ? RefPtr<Node>(Sprite::createWithTexture(texture))
                     : RefPtr<Node>(Sprite::create());
    } else {
      RefPtr<Label> label = Label::create(el.text, el.font, el.fontSize);
      label->setColor(el.color);
      if (el.textWidth > 0) {
        label->setDimensions(el.textWidth, 0);
        label->setHorizontalAlignment(TextHAlignment::Center);
      }
      node = label;
    }
    node->setName(el.name);
    node->setAnchorPoint(el.anchor);
    addChild(node, el.z);
    m_elementNodes.push_back(node);
  }
  showTime(0);
  return true;
}

int AnimatedObject::getFrameCount() const {
  if (!m_asset || !m_asset->isValid()) return 0;
  return int(std::ceil(m_asset->getDuration() * m_asset->getFrameRate() - kTimeEpsilon));
}

int AnimatedObject::getCurrentFrame() const {
  if (!m_asset) return 0;
  return int(std::floor(m_time * m_asset->getFrameRate() + kTimeEpsilon));
}

Node* AnimatedObject::getElementNode(const std::string& name) const {
  for (const auto& node : m_elementNodes) {
    if (node->getName() == name) return node.get();
  }
  return nullptr;
}

void AnimatedObject::start() {
  m_elapsed = 0;
  m_playing = true;
  // Sequences starting at 0 are reported with the first frame, once the delegates are set.
  m_freshStart = true;
  showTime(0);
  schedule([this](float dt) { update(dt); }, 0, kUpdateKey);
}

void AnimatedObject::stop() {
  m_playing = false;
  unschedule(kUpdateKey);
}

void AnimatedObject::seekTo(double seconds) {
  const double duration = m_asset ? m_asset->getDuration() : 0;
  m_elapsed = std::clamp(seconds, 0.0, duration);
  showTime(m_elapsed);
}

void AnimatedObject::update(float dt) {
  if (!m_playing) return;
  const double duration = m_asset && m_asset->isValid() ? m_asset->getDuration() : 0;
  const double before = m_freshStart ? -1 : m_elapsed;
  m_freshStart = false;
  m_elapsed += dt;
  if (m_elapsed + kTimeEpsilon < duration) {
    showTime(m_elapsed);
    reportSequences(before, m_elapsed);
    return;
  }
  if (m_looped && duration > 0) {
    reportSequences(before, duration);
    m_elapsed = std::fmod(m_elapsed, duration);
    if (m_elapsed + kTimeEpsilon >= duration) m_elapsed = 0;
    showTime(m_elapsed);
    reportSequences(-1, m_elapsed);
    return;
  }
  reportSequences(before, duration);
  showTime(duration);
  finish();
}

void AnimatedObject::finish() {
  stop();
  // The delegate may remove this object; keep it alive until the call returns.
  RefPtr<AnimatedObject> keep(this);
  if (m_playbackDelegate) m_playbackDelegate->onAnimationFinishedPlayDelegate(this);
}

void AnimatedObject::reportSequences(double from, double to) {
  if (!m_sequenceDelegate || !m_asset) return;
  // Each sequence is reported on the frame whose time span (from, to] holds its start.
  RefPtr<AnimatedObject> keep(this);
  for (const auto& s : m_asset->getSequences()) {
    if (s.start > from && s.start <= to + kTimeEpsilon) {
      m_sequenceDelegate->onAnimationSequenceStart(this, s.name);
    }
  }
}

void AnimatedObject::showTime(double seconds) {
  if (!m_asset) return;
  const double rate = m_asset->getFrameRate();
  m_time = std::min(std::floor(seconds * rate + kTimeEpsilon) / rate, m_asset->getDuration());
  if (seconds >= m_asset->getDuration()) m_time = m_asset->getDuration();
  const float stageHeight = m_asset->getStageSize().height;
  const auto& elements = m_asset->getElements();
  for (size_t i = 0; i < elements.size() && i < m_elementNodes.size(); ++i) {
    const AnimationAsset::Element& el = elements[i];
    Node* node = m_elementNodes[i].get();
    auto value = [&](AnimationAsset::Property p) {
      return el.tracks[p].valueAt(m_time, AnimationAsset::propertyDefault(p));
    };
    // Stage y grows downwards from the top edge of the content rectangle.
    node->setPosition(value(AnimationAsset::X), stageHeight - value(AnimationAsset::Y));
    const float scale = value(AnimationAsset::Scale);
    node->setScaleX(scale * value(AnimationAsset::ScaleX));
    node->setScaleY(scale * value(AnimationAsset::ScaleY));
    node->setRotation(value(AnimationAsset::Rotation));
    const float alpha = std::clamp(value(AnimationAsset::Alpha), 0.f, 1.f);
    static_cast<Sprite*>(node)->setOpacity(uint8_t(std::lround(alpha * 255)));
    node->setVisible(alpha > 0);
  }
}

}  // namespace kv

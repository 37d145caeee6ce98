/*
 * Turns a layer's touch and keypad settings into registrations with the director. The setters
 * record the wish, and a registration exists only while the layer runs: onEnter makes it, onExit
 * and the destructor drop it. A non-zero m_touchId or m_keypadId means registered, which makes
 * registering or unregistering twice harmless.
 */
#include "engine/scene/Layer.h"

#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"

namespace kv {

RefPtr<Layer> Layer::create() {
  RefPtr<Layer> layer(new Layer());
  return layer->init() ? layer : nullptr;
}

Layer::Layer() {
  // The position places the bottom-left corner, while scaling and rotation still pivot about the
  // centre.
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
  setContentSize(Director::getInstance()->getVisibleSize());
}

// The dispatcher's callbacks capture this layer and the key list holds a raw pointer to it, so
// neither may outlive it.
Layer::~Layer() {
  unregisterTouch();
  unregisterKeypad();
}

bool Layer::init() {
  return true;
}

void Layer::setTouchEnabled(bool on) {
  if (on == m_touchEnabled) return;
  m_touchEnabled = on;
  if (!isRunning()) return;
  if (on)
    registerTouch();
  else
    unregisterTouch();
}

void Layer::setTouchMode(TouchMode mode) {
  if (mode == m_touchMode) return;
  m_touchMode = mode;
  // The two modes register different callback sets, so a live registration is made anew; priority
  // and swallowing can be changed in place.
  if (m_touchId) {
    unregisterTouch();
    registerTouch();
  }
}

void Layer::setTouchPriority(int priority) {
  m_touchPriority = priority;
  if (m_touchId) Director::getInstance()->getTouchDispatcher().setPriority(m_touchId, priority);
}

void Layer::setSwallowsTouches(bool swallow) {
  m_swallow = swallow;
  if (m_touchId) Director::getInstance()->getTouchDispatcher().setSwallow(m_touchId, swallow);
}

void Layer::setKeypadEnabled(bool on) {
  if (on == m_keypadEnabled) return;
  m_keypadEnabled = on;
  if (!isRunning()) return;
  if (on)
    registerKeypad();
  else
    unregisterKeypad();
}

void Layer::onEnter() {
  // Children enter first and so register first. As keys go to the latest receiver first, a parent
  // layer gets them before child layers that entered with it.
  Node::onEnter();
  if (m_touchEnabled) registerTouch();
  if (m_keypadEnabled) registerKeypad();
}

void Layer::onExit() {
  unregisterTouch();
  unregisterKeypad();
  Node::onExit();
}

void Layer::registerTouch() {
  // A child's onEnter may already have enabled touches on this layer, which counts as running by
  // then.
  if (m_touchId) return;
  TouchDispatcher& d = Director::getInstance()->getTouchDispatcher();
  if (m_touchMode == TouchMode::OneByOne) {
    m_touchId = d.addOneByOne(
        this, m_touchPriority, m_swallow,
        {[this](Touch* t) { return onTouchBegan(t); }, [this](Touch* t) { onTouchMoved(t); },
         [this](Touch* t) { onTouchEnded(t); }, [this](Touch* t) { onTouchCancelled(t); }});
  } else {
    m_touchId = d.addAllAtOnce(this, m_touchPriority,
                               {[this](const std::vector<Touch*>& t) { onTouchesBegan(t); },
                                [this](const std::vector<Touch*>& t) { onTouchesMoved(t); },
                                [this](const std::vector<Touch*>& t) { onTouchesEnded(t); },
                                [this](const std::vector<Touch*>& t) { onTouchesCancelled(t); }});
  }
}

void Layer::unregisterTouch() {
  if (!m_touchId) return;
  // With no live director there is nothing to remove from, and getInstance() here would create a
  // new one during shutdown.
  if (Director* d = Director::existingInstance()) d->getTouchDispatcher().remove(m_touchId);
  m_touchId = 0;
}

void Layer::registerKeypad() {
  if (!m_keypadId) m_keypadId = Director::getInstance()->addBackKeyReceiver(this);
}

void Layer::unregisterKeypad() {
  if (!m_keypadId) return;
  if (Director* d = Director::existingInstance()) d->removeBackKeyReceiver(m_keypadId);
  m_keypadId = 0;
}

}  // namespace kv

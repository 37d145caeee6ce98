/*
 * Turns raw finger events into calls on registered receivers, going through dispatch for each
 * phase. The touch methods keep the fingers that are down in m_active and bring their positions up
 * to date before handing them on. One-by-one handlers are served first, and the touches they leave
 * unswallowed go as a set to the multi-touch receivers. Handlers may add or remove registrations
 * while an event is being served, so removal only marks a record until the outermost dispatch has
 * finished.
 */
#include "engine/input/TouchDispatcher.h"

#include <algorithm>
#include <set>

namespace kv {

// One registration. oneByOne decides which handler set is used, single or all; the other stays
// empty.
struct TouchDispatcher::Receiver {
  int id;
  TouchOwner* owner;
  int priority;
  unsigned serial;
  bool oneByOne;
  bool swallow;
  // Set on removal. The record itself must outlast a running dispatch, which holds raw pointers to
  // it and may be inside one of its handlers.
  bool dead = false;
  OneByOneHandlers single;
  AllAtOnceHandlers all;
  std::set<int> claimed;  // touch ids this one-by-one handler took at began
};

// Defined here because destroying the unique_ptrs in m_receivers needs the complete Receiver type,
// which the header only declares.
TouchDispatcher::TouchDispatcher() = default;
TouchDispatcher::~TouchDispatcher() = default;

int TouchDispatcher::addOneByOne(TouchOwner* owner, int priority, bool swallow,
                                 OneByOneHandlers h) {
  auto r = std::make_unique<Receiver>();
  r->id = m_nextId++;
  r->owner = owner;
  r->priority = priority;
  // Breaks ties between equal priorities and stays the same when the priority changes.
  r->serial = m_serial++;
  r->oneByOne = true;
  r->swallow = swallow;
  r->single = std::move(h);
  m_receivers.push_back(std::move(r));
  return m_receivers.back()->id;
}

int TouchDispatcher::addAllAtOnce(TouchOwner* owner, int priority, AllAtOnceHandlers h) {
  auto r = std::make_unique<Receiver>();
  r->id = m_nextId++;
  r->owner = owner;
  r->priority = priority;
  r->serial = m_serial++;
  r->oneByOne = false;
  r->swallow = false;
  r->all = std::move(h);
  m_receivers.push_back(std::move(r));
  return m_receivers.back()->id;
}

// Takes effect at once even during a dispatch, because dispatch checks the dead flag before each
// handler call.
void TouchDispatcher::remove(int id) {
  for (auto& r : m_receivers)
    if (r->id == id) r->dead = true;
  if (!m_dispatching) std::erase_if(m_receivers, [](auto& r) { return r->dead; });
}

void TouchDispatcher::removeAllFor(TouchOwner* owner) {
  for (auto& r : m_receivers)
    if (r->owner == owner) r->dead = true;
  if (!m_dispatching) std::erase_if(m_receivers, [](auto& r) { return r->dead; });
}

// Reorders from the next dispatch on, since a running one keeps its sorted list. Among equals the
// place follows registration age: serial 0 moved to priority 5 goes ahead of serial 3 already
// there.
void TouchDispatcher::setPriority(int id, int priority) {
  for (auto& r : m_receivers)
    if (r->id == id) r->priority = priority;
}

// Also affects touches already claimed, as dispatch reads the flag anew at each event.
void TouchDispatcher::setSwallow(int id, bool swallow) {
  for (auto& r : m_receivers)
    if (r->id == id) r->swallow = swallow;
}

std::vector<TouchDispatcher::Receiver*> TouchDispatcher::sortedReceivers() {
  std::vector<Receiver*> out;
  for (auto& r : m_receivers)
    out.push_back(r.get());
  std::stable_sort(out.begin(), out.end(), [](Receiver* a, Receiver* b) {
    if (a->priority != b->priority) return a->priority < b->priority;
    return a->serial < b->serial;
  });
  return out;
}

void TouchDispatcher::dispatch(TouchPhase phase, const std::vector<Touch*>& touches) {
  // A counter rather than a flag, because a handler may cause another dispatch, for example
  // through cancelAll.
  ++m_dispatching;
  // A receiver added by a handler is not in this list and is first served by a later dispatch.
  // Growing m_receivers leaves these pointers valid, since each record has its own heap
  // allocation.
  std::vector<Receiver*> receivers = sortedReceivers();
  auto alive = [](Receiver* r) { return !r->dead && r->owner && r->owner->acceptsTouches(); };

  // One-by-one handlers first, touch by touch.
  std::vector<Touch*> unclaimed;
  for (Touch* t : touches) {
    bool taken = false;
    for (Receiver* r : receivers) {
      if (!r->oneByOne) continue;
      if (phase == TouchPhase::Began) {
        if (!alive(r) || !r->single.began) continue;
        // Holds the owner while its handler runs, as the handler may drop the last other reference
        // to it.
        RefPtr<TouchOwner> keep(r->owner);
        if (r->single.began(t)) {
          r->claimed.insert(t->getId());
          if (r->swallow) {
            taken = true;
            break;
          }
        }
        // A refusal, or a claim without swallow, lets the touch go on to later handlers and to the
        // multi-touch receivers.
        continue;
      }
      // Later phases go to claimers alone, so a handler that refused began gets no moves or end
      // for that touch.
      if (!r->claimed.count(t->getId())) continue;
      bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
      // Dropped before the handler runs, even for a receiver that is no longer alive, so a new
      // touch reusing the id starts without a claim.
      if (last) r->claimed.erase(t->getId());
      // A claimer that stopped running still hides the touch it swallowed.
      if (alive(r)) {
        RefPtr<TouchOwner> keep(r->owner);
        auto& fn = phase == TouchPhase::Moved   ? r->single.moved
                   : phase == TouchPhase::Ended ? r->single.ended
                                                : r->single.cancelled;
        if (fn) fn(t);
      }
      if (r->swallow) {
        taken = true;
        break;
      }
    }
    if (!taken) unclaimed.push_back(t);
  }

  // Multi-touch receivers see the set that nobody swallowed.
  if (!unclaimed.empty()) {
    // No claims are kept here: a receiver registered while a finger is down can get its moves
    // without having seen it begin.
    for (Receiver* r : receivers) {
      if (r->oneByOne || !alive(r)) continue;
      auto& fn = phase == TouchPhase::Began   ? r->all.began
                 : phase == TouchPhase::Moved ? r->all.moved
                 : phase == TouchPhase::Ended ? r->all.ended
                                              : r->all.cancelled;
      RefPtr<TouchOwner> keep(r->owner);
      if (fn) fn(unclaimed);
    }
  }
  --m_dispatching;
  // Only the outermost dispatch frees records, when no sorted list refers to them any more.
  if (!m_dispatching) std::erase_if(m_receivers, [](auto& r) { return r->dead; });
}

void TouchDispatcher::touchDown(int id, Vec2 viewPoint) {
  if (m_active.count(id)) touchCancel(id, viewPoint);  // a lost "up": start afresh
  auto touch = std::make_unique<Touch>(id, viewPoint, m_visibleHeight);
  Touch* t = touch.get();
  m_active[id] = std::move(touch);
  dispatch(TouchPhase::Began, {t});
}

// Updates every position before the first handler runs. If fingers 1 and 2 are down and only 2
// moved, handlers still get both, in id order; ids that are not down are skipped.
void TouchDispatcher::touchesMove(const std::vector<std::pair<int, Vec2>>& moved) {
  bool any = false;
  for (auto& [id, p] : moved) {
    auto it = m_active.find(id);
    if (it == m_active.end()) continue;
    it->second->moveTo(p);
    any = true;
  }
  if (!any) return;
  std::vector<Touch*> all;
  for (auto& [id, t] : m_active)
    all.push_back(t.get());
  dispatch(TouchPhase::Moved, all);
}

void TouchDispatcher::touchUp(int id, Vec2 viewPoint) {
  auto it = m_active.find(id);
  if (it == m_active.end()) return;
  // The touch leaves m_active first, so handlers see activeTouchCount without it, while this local
  // keeps it alive until dispatch returns.
  std::unique_ptr<Touch> t = std::move(it->second);
  m_active.erase(it);
  if (!(t->getLocationInView() == viewPoint)) t->moveTo(viewPoint);
  dispatch(TouchPhase::Ended, {t.get()});
}

void TouchDispatcher::touchCancel(int id, Vec2 viewPoint) {
  auto it = m_active.find(id);
  if (it == m_active.end()) return;
  std::unique_ptr<Touch> t = std::move(it->second);
  m_active.erase(it);
  if (!(t->getLocationInView() == viewPoint)) t->moveTo(viewPoint);
  dispatch(TouchPhase::Cancelled, {t.get()});
}

void TouchDispatcher::cancelAll() {
  // Works from a copy because touchCancel erases from m_active. An id that a handler has ended
  // meanwhile is ignored there.
  std::vector<std::pair<int, Vec2>> ids;
  for (auto& [id, t] : m_active)
    ids.push_back({id, t->getLocationInView()});
  for (auto& [id, p] : ids)
    touchCancel(id, p);
}

}  // namespace kv

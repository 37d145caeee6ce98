#include "core/canvas/ZuRenderManager.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "core/state/StringUtil.h"
#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuUtil.h"
#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

int ZuRenderManager::SEL_ITEM = -1;
int ZuRenderManager::SEL_ITEM_ZODER = -1;
int ZuRenderManager::PRE_TOUCH_ID = -1;

namespace {

constexpr const char* kPackageFolder = "kelvoria/.package/";
constexpr const char* kStockFace = "main_face.png";
constexpr const char* kDefaultBody = "main_body_bottom.png";
constexpr const char* kDefaultRabbit = "main_deco_rabbit.png";
constexpr const char* kIconMark = "icon";

// Item categories as package file names carry them.
constexpr int kCategoryBackground = 0;
constexpr int kCategoryFollower = 1;
constexpr int kCategoryLeader = 3;
constexpr int kCategoryFixed = 4;
constexpr int kCategoryFloor = 7;
// Background decorations (categories 0, 4 and 7) sit at this height whatever their name says.
constexpr float kFixedDecoY = 300;
// Copies appear at the canvas centre.
constexpr kv::Vec2 kCopyPosition{400, 400};

// Where body sets expect their stock faces on a 1136-point screen; a set sits lower by H/2 on
// other heights, and so do its faces (ZuRenderManager::onBodySet).
struct StockFace {
  kv::Vec2 position;
  const char* faceNo;
};

std::vector<StockFace> stockFacesFor(int faceCount) {
  switch (faceCount) {
    case 1:
      return {{{430, 600}, "1"}};
    case 2:
      return {{{230, 600}, "1"}, {{630, 600}, "2"}};
    case 3:
      return {{{230, 600}, "1"}, {{430, 600}, "2"}, {{630, 600}, "3"}};
    case 4:
      return {{{230, 300}, "1"}, {{630, 300}, "2"}, {{230, 600}, "3"}, {{630, 600}, "4"}};
    default:
      return {};
  }
}

// The decimal integer at the start of a field: "120.png" reads 120, "" and "abc" read 0.
// Clamped instead of overflowing on absurd digit runs.
int leadingInt(const std::string& field) {
  size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  long long value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return int(negative ? -value : value);
}

std::string fileNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fields of a file name split at "_"; empty when there are none.
std::vector<std::string> nameFields(const std::string& name) {
  int count = 0;
  std::unique_ptr<std::string[]> parts = StringUtil::strSplitSmall(name, "_", &count);
  return std::vector<std::string>(parts.get(), parts.get() + count);
}

std::string field(const std::vector<std::string>& fields, size_t i) {
  return i < fields.size() ? fields[i] : std::string();
}

// The front (category 3) and back (category 1) parts a package places: the back takes no
// touch, and once every part is placed the last front leads the last back.
struct PartPair {
  ZuSprite* leader = nullptr;
  ZuSprite* follower = nullptr;
  void note(ZuSprite* item, int category) {
    if (category == kCategoryFollower) {
      item->setTouchEnable(false);
      follower = item;
    } else if (category == kCategoryLeader) {
      leader = item;
    }
  }
  void join() const {
    if (leader && follower) leader->groupSprite(follower);
  }
};

}  // namespace

ZuRenderManager::ZuRenderManager() = default;

ZuRenderManager::~ZuRenderManager() {
  if (kv::Director* d = kv::Director::existingInstance())
    d->getTouchDispatcher().remove(m_touch_registration);
}

kv::RefPtr<ZuRenderManager> ZuRenderManager::create() {
  kv::RefPtr<ZuRenderManager> canvas(new ZuRenderManager());
  if (!canvas->init()) return nullptr;
  return canvas;
}

bool ZuRenderManager::init() {
  ZuGlobalVal::SCREEN_SCALE = kCanvasScale;
  setScale(kCanvasScale);
  registerTouch();
  m_pixels.assign(size_t(m_width) * m_height * 4, 255);
  kv::RefPtr<kv::Texture2D> texture =
      kv::Texture2D::createWithRGBA(m_pixels.data(), m_width, m_height);
  if (!texture) {
    kv::log("ZuRenderManager: cannot make the canvas texture");
    return false;
  }
  setTexture(texture);
  setAnchorPoint(kv::Vec2(0, 0));
  setBlendFunc(kv::BlendFunc::DISABLE);
  // Touch on, one face, face number "1": the member initialisers.
  return true;
}

void ZuRenderManager::registerTouch() {
  kv::AllAtOnceHandlers handlers;
  handlers.began = [this](const std::vector<kv::Touch*>& t) {
    onFingersChanged(true);
    onTouchesBegan(t);
  };
  handlers.moved = [this](const std::vector<kv::Touch*>& t) { onTouchesMoved(t); };
  handlers.ended = [this](const std::vector<kv::Touch*>& t) {
    onFingersChanged(false);
    onTouchesEnded(t);
    notifyGestureEnded();
  };
  handlers.cancelled = [this](const std::vector<kv::Touch*>& t) {
    onFingersChanged(false);
    onTouchesCancelled(t);
    notifyGestureEnded();
  };
  m_touch_registration = kv::Director::getInstance()->getTouchDispatcher().addAllAtOnce(
      this, kTouchPriority, std::move(handlers));
}

void ZuRenderManager::setHeightSurplus(int surplus) {
  m_height_surplus = surplus;
  for (auto& item : m_items)
    item->setHeightSurplus(surplus);
}

void ZuRenderManager::setPanelOrigin(kv::Vec2 origin) {
  m_panel_origin = origin;
  for (auto& item : m_items)
    item->setCanvasPlacement(origin, kCanvasScale);
}

kv::Vec2 ZuRenderManager::toCanvasUnits(kv::Vec2 world) const {
  return ZuSprite::toCanvasUnits(world, m_panel_origin, kCanvasScale);
}

uint8_t* ZuRenderManager::editPixels() {
  m_pixels_dirty = true;
  markForRedraw();
  return m_pixels.data();
}

void ZuRenderManager::draw(kv::Renderer& renderer, const kv::AffineTransform& nodeToWorld) {
  if (m_pixels_dirty && getTexture()) {
    renderer.flush();  // queued quads must not see the new pixels
    getTexture()->updateRGBA(m_pixels.data());
    m_pixels_dirty = false;
  }
  drawQuad(renderer, nodeToWorld);
}

// ---------------------------------------------------------------- touch filter

bool ZuRenderManager::inTouchBand(const kv::Touch* touch) const {
  const float y = touch->getLocation().y;
  return y >= kTouchBandBottom && y <= kTouchBandTop;
}

void ZuRenderManager::noteFingersDown(const std::vector<kv::Touch*>& touches) {
  // Fingers lifted while the canvas was not running never reported their end: when the screen
  // holds no other finger now, none of them is still down.
  if (kv::Director::getInstance()->getTouchDispatcher().activeTouchCount() <= touches.size()) {
    m_fingers_down.clear();
    m_pinch_fingers.clear();
  }
  for (const kv::Touch* touch : touches) {
    m_fingers_down.insert(touch->getId());
    m_began_sel.erase(touch->getId());
  }
  if (m_fingers_down.size() > 1)
    m_pinch_fingers.insert(m_fingers_down.begin(), m_fingers_down.end());
}

void ZuRenderManager::forgetFinger(int id) {
  m_fingers_down.erase(id);
  m_pinch_fingers.erase(id);
  m_began_sel.erase(id);
}

void ZuRenderManager::onTouchesBegan(const std::vector<kv::Touch*>& touches) {
  noteFingersDown(touches);
  if (!m_touch_enable || touches.size() != 1 || !inTouchBand(touches[0])) return;
  kv::Touch* touch = touches[0];
  m_began_sel[touch->getId()] = SEL_ITEM;
  if (touch->getId() == 0)
    onTouchBeganOne(touch);
  else if (touch->getId() == 1)
    onTouchBeganTwo(touch);
}

void ZuRenderManager::onTouchesMoved(const std::vector<kv::Touch*>& touches) {
  if (!m_touch_enable) return;
  if (touches.size() == 1) {
    if (inTouchBand(touches[0])) onTouchMovedOne(touches[0]);
  } else if (touches.size() == 2) {
    onTouchMovedTwo(touches);  // wherever the fingers lie
  }
}

void ZuRenderManager::onTouchesEnded(const std::vector<kv::Touch*>& touches) {
  if (m_touch_enable) endTouches(touches);
  for (const kv::Touch* touch : touches)
    forgetFinger(touch->getId());
}

void ZuRenderManager::endTouches(const std::vector<kv::Touch*>& touches) {
  if (touches.size() == 1) {
    kv::Touch* touch = touches[0];
    if (!inTouchBand(touch)) return;
    // A finger of a pinch only lets go: however still it was held, it is no tap.
    if (m_pinch_fingers.count(touch->getId()))
      endWithoutTap(touch);
    else
      onTouchEndedOne(touch);
  } else if (touches.size() == 2) {
    onTouchEndedTwo(touches);
  }
  notifyTouchEnded();
}

void ZuRenderManager::onTouchesCancelled(const std::vector<kv::Touch*>& touches) {
  for (const kv::Touch* touch : touches)
    forgetFinger(touch->getId());
}

void ZuRenderManager::notifyTouchEnded() {
  if (m_listener) m_listener->showEditorPopup();
}

// ---------------------------------------------------------------- dispatch steps

void ZuRenderManager::onTouchBeganOne(kv::Touch* touch) {
  const bool nothingSelected = SEL_ITEM < 0;
  auto items = snapshot();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!isOnCanvas(it->get())) continue;
    const bool took =
        nothingSelected ? (*it)->onTouchBeganNone(touch) : (*it)->onTouchBeganSel(touch);
    if (took) break;
  }
}

void ZuRenderManager::onTouchBeganTwo(kv::Touch* touch) {
  for (auto& item : snapshot())
    if (isOnCanvas(item.get())) item->onTouchBeganTwo(touch);
}

void ZuRenderManager::onTouchMovedOne(kv::Touch* touch) {
  auto items = snapshot();
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (isOnCanvas(it->get())) (*it)->onTouchMovedNone(touch);
}

void ZuRenderManager::onTouchMovedTwo(const std::vector<kv::Touch*>& touches) {
  auto items = snapshot();
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (isOnCanvas(it->get())) (*it)->onTouchMovedTwo(touches);
}

void ZuRenderManager::onTouchEndedOne(kv::Touch* touch) {
  auto items = snapshot();
  if (SEL_ITEM < 0) {
    for (auto& item : items)
      if (isOnCanvas(item.get())) item->onTouchEndedNone(touch);
    return;
  }
  // A double tap needs the item selected before this touch began: the touch-down that selects
  // an item must not make its own lift the second tap. A touch whose beginning the canvas did
  // not see (it was off then) counts as beginning with nothing selected.
  auto began = m_began_sel.find(touch->getId());
  const int selectedAtBegin = began == m_began_sel.end() ? -1 : began->second;
  PRE_TOUCH_ID = selectedAtBegin == SEL_ITEM ? SEL_ITEM : -1;
  // A tap first clears every selection, then picks the item it ended on.
  for (auto& item : items)
    if (isOnCanvas(item.get())) item->onTouchEndedSelPre(touch);
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (isOnCanvas(it->get()) && (*it)->onTouchEndedSel(touch)) break;
}

void ZuRenderManager::onTouchEndedTwo(const std::vector<kv::Touch*>&) {}

void ZuRenderManager::endWithoutTap(kv::Touch* touch) {
  // The bookkeeping of a touch end with nothing selected; a selection stays as it is, as after
  // a drag.
  if (SEL_ITEM >= 0) return;
  for (auto& item : snapshot())
    if (isOnCanvas(item.get())) item->onTouchEndedNone(touch);
}

// ---------------------------------------------------------------- layers

int ZuRenderManager::getZOrder(int category) {
  switch (category) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 1;
    case 3:
      return 5;
    case 4:
      return 6;
    case 5:
      return 2;
    case 6:
      return 7;
    case 7:
      return 0;
    case 8:
      return kFaceZOrder;
    default:
      return 0;
  }
}

void ZuRenderManager::reorderSprite() {
  // Lowest layer first; equal layers keep the order in which they were added.
  std::stable_sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) {
    return a->getLocalZOrder() < b->getLocalZOrder();
  });
}

void ZuRenderManager::allDisableBox() {
  for (auto& item : m_items)
    item->enableSelectBox(false);
}

ZuSprite* ZuRenderManager::findItem(int id) const {
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    if ((*it)->getID() == id) return it->get();
  return nullptr;
}

ZuSprite* ZuRenderManager::placeItem(const std::string& path, kv::Vec2 position, int category) {
  kv::RefPtr<ZuSprite> item =
      category == kFaceCategory ? ZuSprite::createFace(path) : ZuSprite::create(path);
  if (!item) {
    kv::log("ZuRenderManager: item not placed, cannot read %s", path.c_str());
    return nullptr;
  }
  item->setAnchorPoint(kv::Vec2(0.5f, 0.5f));
  item->setPosition(position);
  item->setCategory(category);
  adopt(item.get());
  addChild(item.get(), getZOrder(category));
  m_items.push_back(item);
  reorderSprite();
  return item.get();
}

template <typename Pred>
void ZuRenderManager::removeItems(Pred doomed) {
  std::vector<kv::RefPtr<ZuSprite>> kept, removed;
  for (auto& item : m_items)
    (doomed(item.get()) ? removed : kept).push_back(item);
  if (removed.empty()) return;
  // A leader must not keep pointing at a partner that is gone.
  for (auto& item : kept)
    for (auto& gone : removed)
      if (item->getGroupSprite() == gone.get()) item->groupSprite(nullptr);
  m_items = std::move(kept);
  std::optional<int> selectedLayer;
  for (auto& gone : removed) {
    if (gone->getID() == SEL_ITEM) selectedLayer = gone->getLocalZOrder();
    removeChild(gone.get());
  }
  // The selection must not outlive its item: nothing is selected, and the editor hides the tool
  // panel of the item's kind.
  if (selectedLayer) {
    SEL_ITEM = -1;
    SEL_ITEM_ZODER = *selectedLayer;
    if (m_listener) m_listener->showEditorPopup();
  }
}

// ---------------------------------------------------------------- placing

ZuSprite* ZuRenderManager::addFace(const std::string& path, kv::Vec2 position) {
  ZuSprite* face = placeItem(path, position, kFaceCategory);
  if (!face) return nullptr;
  face->setFaceNo(m_face_no);
  face->setTouchEnable(true);
  face->setOnlyMove(false);
  face->addDoubleClickEvent([this](int id, std::string faceNo) {
    if (m_listener) m_listener->showFacePopUp(id, faceNo, 0);
  });
  SEL_ITEM = face->getID();
  face->enableSelectBox(true);
  face->loadShaderFace();
  return face;
}

ZuSprite* ZuRenderManager::replaceFace(int id, const std::string& faceNo, const std::string& path) {
  ZuSprite* old = findItem(id);
  if (!old || old->getLocalZOrder() != kFaceZOrder) {
    // The face went with a body change; a set with a face of that number takes the answer.
    old = nullptr;
    for (auto& item : m_items)
      if (item->getLocalZOrder() == kFaceZOrder && item->getFaceNo() == faceNo) old = item.get();
  }
  if (!old) {
    kv::log("face answer dropped: no face %s on the canvas", faceNo.c_str());
    return nullptr;
  }
  const int oldId = old->getID();
  m_face_no = old->getFaceNo();
  ZuSprite* face = addFace(path, old->getPosition());
  if (!face) {
    kv::log("face answer not placed, face %s kept: %s", m_face_no.c_str(), path.c_str());
    return nullptr;
  }
  delItem(oldId);
  return face;
}

void ZuRenderManager::addDefaultFace(kv::Vec2 position, const std::string& faceNo) {
  ZuSprite* face = placeItem(stockFacePath(), position, kFaceCategory);
  if (!face) return;
  face->setFaceNo(faceNo);
  face->setTouchEnable(true);
  face->setOnlyMove(true);
  face->addDoubleClickEvent([this](int id, std::string no) {
    if (m_listener) m_listener->showFacePopUp(id, no, 0);
  });
}

std::string ZuRenderManager::stockFacePath() {
  return ZuGlobalVal::LOCAl_PATH + kPackageFolder + kStockFace;
}

void ZuRenderManager::placeLoneStockFace(int faceCount) {
  // The start face sits where the default picture wants it, and body sets are drawn around the
  // stock-face places: a lone stock face moves there, a photo face stays where the user put it.
  std::vector<ZuSprite*> faces;
  for (auto& item : m_items)
    if (item->getLocalZOrder() == kFaceZOrder) faces.push_back(item.get());
  if (faces.size() != 1 || faces[0]->getPath() != stockFacePath()) return;
  const std::vector<StockFace> places = stockFacesFor(faceCount);
  if (places.empty()) return;
  const StockFace* place = &places.front();
  for (const StockFace& p : places)
    if (faces[0]->getFaceNo() == p.faceNo) place = &p;
  faces[0]->setPosition(onBodySet(place->position));
  faces[0]->updateGroup();
}

kv::Vec2 ZuRenderManager::onBodySet(kv::Vec2 stockPlace) const {
  return {stockPlace.x, stockPlace.y - float(halfSurplus())};
}

void ZuRenderManager::addDefaultBody01() {
  const std::string path = ZuGlobalVal::LOCAl_PATH + kPackageFolder + kDefaultBody;
  ZuSprite* body = placeItem(path, kv::Vec2(450, float(400 - halfSurplus())), kCategoryBackground);
  if (body) body->setTouchEnable(false);
}

void ZuRenderManager::addDefaultBody02() {
  const std::string path = ZuGlobalVal::LOCAl_PATH + kPackageFolder + kDefaultRabbit;
  placeItem(path, kv::Vec2(455, float(550 - halfSurplus())), kCategoryLeader);
}

bool ZuRenderManager::addItemBody(const std::string& folder, int faceCount) {
  kv::log("face count %d", faceCount);
  if (faceCount == m_face_count) {
    removeItems([](ZuSprite* item) { return item->getLocalZOrder() != kFaceZOrder; });
    placeLoneStockFace(faceCount);
  } else {
    removeItems([](ZuSprite*) { return true; });
    for (const StockFace& face : stockFacesFor(faceCount))
      addDefaultFace(onBodySet(face.position), face.faceNo);
    m_face_count = faceCount;
  }

  std::vector<std::string> files;
  ZuUtil::searchSubFile(files, folder);
  PartPair parts;
  bool placed = false;
  for (const std::string& file : files) {
    const std::string name = fileNameOf(file);
    // Menu icons live beside the parts. Only the file name is looked at, so an author or
    // package folder whose name happens to contain "icon" still places its parts.
    if (name.find(kIconMark) != std::string::npos) continue;
    const std::vector<std::string> fields = nameFields(name);
    const int category = leadingInt(field(fields, 0));
    const int x = leadingInt(field(fields, 1));
    const int y = leadingInt(field(fields, 2));
    ZuSprite* item = placeItem(file, kv::Vec2(), category);
    if (!item) continue;
    placed = true;
    const kv::Size size = item->getContentSize();
    // Names give the top-left corner from the canvas's top-left; bodies sit lower by H/2.
    item->setPosition(float(x) + size.width / 2,
                      ZuSprite::kCanvasSize - float(y) - size.height / 2 - float(halfSurplus()));
    if (category == kCategoryBackground || category == kCategoryFixed)
      item->setTouchEnable(false);
    else
      parts.note(item, category);
  }
  parts.join();
  return placed;
}

bool ZuRenderManager::addItemDeco(const std::string& path, int) {
  const size_t slash = path.rfind('/');
  const std::string iconName = slash == std::string::npos ? path : path.substr(slash + 1);
  // The folder is everything up to the last "/", kept with its "/".
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::vector<std::string> iconFields = nameFields(iconName);
  if (iconFields.size() < 2) {
    kv::log("ZuRenderManager: no decoration key in %s", iconName.c_str());
    return false;
  }
  const std::string key = iconFields[iconFields.size() - 2];

  std::vector<std::string> files;
  ZuUtil::searchSubFile(files, folder);
  PartPair parts;
  bool placed = false;
  for (const std::string& file : files) {
    const std::string name = fileNameOf(file);
    const std::vector<std::string> f = nameFields(name);
    const size_t n = f.size();
    if (n < 4 || f[n - 4] != key) continue;
    const int category = leadingInt(f[n - 3]);
    const int x = leadingInt(f[n - 2]);
    const int y = leadingInt(f[n - 1]);
    ZuSprite* item = placeItem(folder + name, kv::Vec2(), category);
    if (!item) continue;
    placed = true;
    const kv::Size size = item->getContentSize();
    item->setPosition(float(x) + size.width / 2,
                      ZuSprite::kCanvasSize - float(y) - size.height / 2);
    if (category == kCategoryBackground || category == kCategoryFixed ||
        category == kCategoryFloor) {
      item->setTouchEnable(false);
      item->setPositionY(kFixedDecoY);
    } else {
      parts.note(item, category);
    }
  }
  parts.join();
  return placed;
}

// ---------------------------------------------------------------- editing

void ZuRenderManager::copyItem(int id) {
  ZuSprite* original = findItem(id);
  if (!original) return;
  const std::string path = original->getPath();
  const int category = original->getCategory();
  original->enableSelectBox(false);
  std::optional<std::pair<std::string, int>> partner;
  if (ZuSprite* p = original->getGroupSprite())
    partner = std::make_pair(p->getPath(), p->getCategory());

  ZuSprite* copy = placeItem(path, kCopyPosition, category);
  if (!copy) return;
  copy->enableSelectBox(true);
  if (partner) {
    if (ZuSprite* partnerCopy = placeItem(partner->first, kCopyPosition, partner->second))
      copy->groupSprite(partnerCopy);
  }
}

kv::Vec2 ZuRenderManager::delItem(int id) {
  kv::Vec2 result(0, 0);
  std::optional<int> partnerId;
  for (auto& item : m_items) {
    if (item->getID() != id) continue;
    if (ZuSprite* partner = item->getGroupSprite()) partnerId = partner->getID();
    result = item->getPosition();
    m_face_no = item->getFaceNo();
  }
  removeItems([id](ZuSprite* item) { return item->getID() == id; });
  if (partnerId) {
    for (auto& item : m_items)
      if (item->getID() == *partnerId) result = item->getPosition();
    removeItems([&](ZuSprite* item) { return item->getID() == *partnerId; });
  }
  return result;
}

void ZuRenderManager::reverseItem(int id) {
  kv::log("reverseItem");
  if (ZuSprite* item = findItem(id)) item->reverse();
}

void ZuRenderManager::setBrightness(int id, int percent) {
  if (ZuSprite* item = findItem(id)) item->setBrightness(percent);
}

// ---------------------------------------------------------------- fingers and gestures

void ZuRenderManager::adopt(ZuSprite* item) {
  item->setHeightSurplus(m_height_surplus);
  item->setCanvasPlacement(m_panel_origin, kCanvasScale);
  item->setBrightnessReporter([this](float brightness) {
    if (m_listener) m_listener->setFaceProgress(brightness);
  });
}

// Runs before the touch filter: a finger that lands or leaves outside the touch band changes
// the gesture as much as one inside it.
void ZuRenderManager::onFingersChanged(bool landed) {
  const bool othersDown = kv::Director::getInstance()->getTouchDispatcher().activeTouchCount() > 0;
  for (auto& item : snapshot()) {
    if (landed)
      item->restartTwoFingerGesture();
    else if (othersDown)
      item->continueWithOneFinger();
  }
}

void ZuRenderManager::notifyGestureEnded() {
  if (kv::Director::getInstance()->getTouchDispatcher().activeTouchCount() > 0) return;
  if (m_listener) m_listener->canvasGestureEnded();
}

// ---------------------------------------------------------------- undo and redo

CanvasState ZuRenderManager::captureState() const {
  CanvasState state;
  state.faceCount = m_face_count;
  state.faceNo = m_face_no;
  for (const auto& item : m_items)
    state.items.push_back(item->saveState());
  for (size_t i = 0; i < m_items.size(); ++i) {
    const ZuSprite* partner = m_items[i]->getGroupSprite();
    for (size_t j = 0; partner && j < m_items.size(); ++j)
      if (m_items[j].get() == partner) state.items[i].partner = int(j);
  }
  return state;
}

void ZuRenderManager::restoreState(const CanvasState& state) {
  removeItems([](ZuSprite*) { return true; });
  std::vector<ZuSprite*> made(state.items.size(), nullptr);
  for (size_t i = 0; i < state.items.size(); ++i) {
    const CanvasItemState& s = state.items[i];
    kv::RefPtr<ZuSprite> item = ZuSprite::createFromState(s);
    if (!item) continue;
    adopt(item.get());
    if (s.doubleTap) {
      item->addDoubleClickEvent([this](int id, std::string faceNo) {
        if (m_listener) m_listener->showFacePopUp(id, faceNo, 0);
      });
    }
    // In the kept order: equal layers are drawn in the order they are added.
    addChild(item.get(), s.zOrder);
    m_items.push_back(item);
    made[i] = item.get();
  }
  for (size_t i = 0; i < state.items.size(); ++i) {
    const int p = state.items[i].partner;
    if (made[i] && p >= 0 && size_t(p) < made.size() && made[size_t(p)])
      made[i]->groupSprite(made[size_t(p)]);
  }
  m_face_count = state.faceCount;
  m_face_no = state.faceNo;
  SEL_ITEM = -1;
}

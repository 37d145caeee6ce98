/*
 * Shows a working canvas in a scene of its own, with three text labels as buttons and a status
 * line. init puts the stock pictures on disk, then builds the canvas, registers this layer as its
 * listener and adds the labels. A touch on a button is claimed here and acts on the canvas's
 * current selection, ZuRenderManager::SEL_ITEM; other touches are left for the canvas. The
 * brightness percentage is shared by the buttons and setFaceProgress, so a step continues from the
 * last value reported.
 */
#include "hosts/desktop/CanvasDemo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/Director.h"

namespace kvdesk {

namespace {

// Where the editor puts its canvas panel on a 1136-point screen.
constexpr float kPanelX = 0;
constexpr float kPanelY = 230;
constexpr int kBrightnessStep = 10;
constexpr float kButtonY = 960;
constexpr const char* kPictures[] = {"main_body_bottom.png", "main_deco_rabbit.png",
                                     "main_deco_red.png", "main_face.png"};

constexpr kv::Color4B kTransparent{0, 0, 0, 0};

using Shade = std::function<kv::Color4B(float x, float y)>;  // x, y in -1..1, y up

// Samples the shade at pixel centres, top row first. At a width of 80 the first column gives x =
// 0.5 / 80 * 2 - 1 = -0.9875 and the last 0.9875, so the edges -1 and 1 are not reached.
bool drawPicture(const std::string& path, int w, int h, const Shade& shade) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      kv::Color4B c = shade((col + 0.5f) / w * 2 - 1, 1 - (row + 0.5f) / h * 2);
      uint8_t* p = &px[(size_t(row) * w + col) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  }
  kv::Image image;
  return image.initWithRGBA(px.data(), w, h) && image.saveToPng(path, true);
}

// Radii are fractions of half the picture and must not be zero. On the 160 by 220 rabbit, the
// head's 0.75 by 0.6 becomes 60 by 66 pixels.
bool inEllipse(float x, float y, float cx, float cy, float rx, float ry) {
  float dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1;
}

// Stand-ins for the art when assets/default/ is missing.
bool drawFallback(const std::string& name, const std::string& path) {
  if (name == "main_body_bottom.png")
    return drawPicture(path, 420, 300, [](float x, float y) {
      return inEllipse(x, y, 0, -0.2f, 0.95f, 0.8f) ? kv::Color4B{120, 170, 230, 255}
                                                    : kTransparent;
    });
  if (name == "main_deco_rabbit.png")
    return drawPicture(path, 160, 220, [](float x, float y) {
      bool ears = inEllipse(x, y, -0.35f, 0.55f, 0.18f, 0.42f) ||
                  inEllipse(x, y, 0.35f, 0.55f, 0.18f, 0.42f);
      bool head = inEllipse(x, y, 0, -0.35f, 0.75f, 0.6f);
      bool eye = inEllipse(x, y, -0.3f, -0.25f, 0.08f, 0.06f) ||
                 inEllipse(x, y, 0.3f, -0.25f, 0.08f, 0.06f);
      // The eyes lie inside the head, so they have to be tested first.
      if (eye) return kv::Color4B{40, 30, 40, 255};
      return ears || head ? kv::Color4B{250, 245, 250, 255} : kTransparent;
    });
  if (name == "main_deco_red.png")
    return drawPicture(path, 80, 80, [](float x, float y) {
      return inEllipse(x, y, 0, 0, 0.9f, 0.9f) ? kv::Color4B{230, 60, 70, 255} : kTransparent;
    });
  return drawPicture(path, 240, 240, [](float x, float y) {
    bool eye =
        inEllipse(x, y, -0.32f, 0.15f, 0.09f, 0.12f) || inEllipse(x, y, 0.32f, 0.15f, 0.09f, 0.12f);
    // The y test keeps the lower half of the ellipse, which makes a smile.
    bool mouth = inEllipse(x, y, 0, -0.4f, 0.3f, 0.1f) && y < -0.4f;
    if (eye || mouth) return kv::Color4B{70, 40, 40, 255};
    return inEllipse(x, y, 0, 0, 0.9f, 0.95f) ? kv::Color4B{250, 214, 186, 255} : kTransparent;
  });
}

}  // namespace

// Null when init fails, for example because the pictures cannot be written.
kv::RefPtr<kv::Scene> CanvasDemo::scene() {
  auto scene = kv::Scene::create();
  kv::RefPtr<CanvasDemo> layer(new CanvasDemo());
  if (!layer->init()) return nullptr;
  scene->addChild(layer);
  return scene;
}

// The canvas was given a pointer to this layer and may be held elsewhere for longer. It is null
// here if init stopped early.
CanvasDemo::~CanvasDemo() {
  if (m_canvas) m_canvas->setListener(nullptr);
}

// The folder must end with a slash, since names are appended directly. A picture whose asset is
// missing, or fails to be read or written, is drawn instead; the result is false when the folder
// cannot be made or a drawing fails too.
bool CanvasDemo::installPictures(const std::string& packageFolder) {
  kv::FileUtils* files = kv::FileUtils::getInstance();
  if (!files->createDirectories(packageFolder)) return false;
  for (const char* name : kPictures) {
    const std::string target = packageFolder + name;
    const std::string asset = std::string("default/") + name;
    std::vector<uint8_t> data;
    if (files->isFileExist(asset) && files->readFile(asset, data) &&
        files->writeDataToFile(target, data.data(), data.size(), true))
      continue;
    if (!drawFallback(name, target)) return false;
  }
  return true;
}

bool CanvasDemo::init() {
  if (!Layer::init()) return false;
  kv::Director* director = kv::Director::getInstance();
  director->setClearColor({0.93f, 0.9f, 0.95f, 1});
  // A path set earlier is kept. It is used as a plain prefix below, so it has to end with a
  // separator.
  if (ZuGlobalVal::LOCAl_PATH.empty())
    ZuGlobalVal::LOCAl_PATH = kv::FileUtils::getInstance()->getWritablePath();
  if (!installPictures(ZuGlobalVal::LOCAl_PATH + "kelvoria/.package/")) {
    kv::log("CanvasDemo: cannot write the default pictures");
    return false;
  }

  // The vertical surplus H, as the editor works it out: window pixels minus 1136.
  const int surplus = int(director->getFrameSize().height - 1136);
  auto panel = kv::Node::create();
  panel->setPosition(kPanelX, kPanelY);
  addChild(panel);

  m_canvas = ZuRenderManager::create();
  if (!m_canvas) return false;
  m_canvas->setListener(this);
  // A frame 1336 pixels high gives a surplus of 200, which puts the face below at y = 400 - 100 =
  // 300; at 1136 it stays at 400. A lower frame gives a negative surplus and moves the face up.
  m_canvas->setHeightSurplus(surplus);
  m_canvas->setPanelOrigin({kPanelX, kPanelY});
  panel->addChild(m_canvas);
  m_canvas->addDefaultBody01();
  m_canvas->addDefaultBody02();
  // A face from the stock picture placed as a photo, so that it turns, mirrors and brightens.
  m_canvas->addFace(ZuGlobalVal::LOCAl_PATH + "kelvoria/.package/main_face.png",
                    {425, float(400 - surplus / 2)});

  auto makeButton = [this](const char* text, float x, float y) {
    auto label = kv::Label::create(text, "null", 34);
    label->setColor({90, 60, 120});
    label->setPosition(x, y);
    addChild(label, 10);
    // The layer's child list keeps the label alive, so the plain pointer is good while the label
    // stays a child.
    return label.get();
  };
  m_mirror = makeButton("mirror", 110, kButtonY);
  m_darker = makeButton("darker", 320, kButtonY);
  m_brighter = makeButton("brighter", 530, kButtonY);
  m_status = makeButton("tap an item; Ctrl pinches and turns", 320, 1050);
  m_status->setColor({120, 110, 130});

  setTouchEnabled(true);
  setTouchPriority(ZuRenderManager::kTouchPriority - 1);  // before the canvas
  setKeypadEnabled(true);
  return true;
}

// Boxes grow by 12 on every side to be easier to hit. They are compared with the world point
// without conversion, which relies on the layer staying unmoved and unscaled. The status label is
// not in the list, so it takes no touch.
kv::Label* CanvasDemo::buttonAt(kv::Vec2 world) const {
  for (kv::Label* b : {m_mirror, m_darker, m_brighter}) {
    kv::Rect box = b->getBoundingBox();
    box.origin = box.origin - kv::Vec2(12, 12);
    box.size = kv::Size(box.size.width + 24, box.size.height + 24);
    if (box.containsPoint(world)) return b;
  }
  return nullptr;
}

bool CanvasDemo::onTouchBegan(kv::Touch* touch) {
  m_pressed = buttonAt(touch->getLocation());
  return m_pressed != nullptr;  // a swallowed touch never reaches the canvas
}

void CanvasDemo::onTouchEnded(kv::Touch* touch) {
  // The finger must lift on the button it pressed, and a negative SEL_ITEM means nothing is
  // selected.
  if (buttonAt(touch->getLocation()) != m_pressed || ZuRenderManager::SEL_ITEM < 0) return;
  if (m_pressed == m_mirror) m_canvas->reverseItem(ZuRenderManager::SEL_ITEM);
  if (m_pressed == m_brighter) changeBrightness(kBrightnessStep);
  if (m_pressed == m_darker) changeBrightness(-kBrightnessStep);
}

// Steps stop at the ends: 95 plus 10 gives 100, not 105.
void CanvasDemo::changeBrightness(int step) {
  m_percent = std::clamp(m_percent + step, 0, 100);
  m_canvas->setBrightness(ZuRenderManager::SEL_ITEM, m_percent);
  m_status->setString("brightness " + std::to_string(m_percent) + "%");
}

void CanvasDemo::onBackKey() {
  kv::Director::getInstance()->end();
}

void CanvasDemo::showEditorPopup() {
  const int id = ZuRenderManager::SEL_ITEM;
  if (id < 0) {
    m_status->setString("nothing selected");
    return;
  }
  const bool face = ZuRenderManager::SEL_ITEM_ZODER == ZuRenderManager::kFaceZOrder;
  m_status->setString(std::string(face ? "face" : "item") + " " + std::to_string(id) + " selected");
}

// Takes an offset around the middle and turns it back into a percentage: -0.5 gives 0, 0 gives 50
// and 0.3 gives 80. The next button step starts from there.
void CanvasDemo::setFaceProgress(float brightness) {
  // Rounded: (percent - 50) * 0.01 does not always come back exactly, 80 would read 79.
  m_percent = int(std::lround((brightness + 0.5f) * 100));
}

void CanvasDemo::showFacePopUp(int id, const std::string& faceNo, int) {
  kv::log("CanvasDemo: double tap on face %d (\"%s\")", id, faceNo.c_str());
  m_status->setString("double tap on face " + faceNo);
}

}  // namespace kvdesk

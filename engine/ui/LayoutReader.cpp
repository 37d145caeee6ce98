/*
 * Turns the JSON text of a layout file into a tree of widgets. The entry points make a reader that
 * holds the file name for log lines, the picture folder and the child filter, and read() parses
 * the text and starts build() at the root. For each node build() creates the widget, applies the
 * type's own properties, then the common ones, and last adds the children by calling itself one
 * level deeper. The read helpers leave their output untouched on failure, so a setter runs only
 * for a value that was present and good, and other properties keep the widget's defaults.
 */
#include "engine/ui/LayoutReader.h"

#include <json/json.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/WidgetTexture.h"

namespace kv {

namespace {

constexpr float kMaxCoordinate = 1e6f;  // points; anything larger is a broken file

// "editor/main.json" gives "editor". A path without a slash gives an empty string, which texture()
// takes as no folder to look in.
std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// ---- typed property reading. Each returns false when the key is absent or the value is bad;
// a bad value also logs, through `bad`.
using BadValue = std::function<void(const std::string& key, const char* expected)>;

// The node must be a JSON object, since the JSON library raises an error when a member is looked
// up in a text or a number. build() is reached only with objects, which keeps this true for the
// helpers below.
bool readNumber(const Json::Value& node, const char* key, const BadValue& bad, float& out) {
  if (!node.isMember(key)) return false;
  const Json::Value& v = node[key];
  // The limit is tested on the double, before the value is narrowed to float. NaN needs the
  // separate finite test because comparing it with the limit gives false.
  if (!v.isNumeric() || !std::isfinite(v.asDouble()) || std::fabs(v.asDouble()) > kMaxCoordinate) {
    bad(key, "a number");
    return false;
  }
  out = v.asFloat();
  return true;
}

// The number passes through readNumber() first, so the limit of 1e6 either way holds here too,
// even where lo and hi are wider. Within that limit a float holds whole numbers exactly.
bool readInt(const Json::Value& node, const char* key, const BadValue& bad, int lo, int hi,
             int& out) {
  float f = 0;
  if (!readNumber(node, key, bad, f)) return false;
  // The range is tested before rounding. With hi at 100, a value of 100.4 is refused, while 99.6
  // is accepted and becomes 100.
  if (f < float(lo) || f > float(hi)) {
    bad(key,
        (std::string("a number from ") + std::to_string(lo) + " to " + std::to_string(hi)).c_str());
    return false;
  }
  out = int(std::lround(f));
  return true;
}

bool readBool(const Json::Value& node, const char* key, const BadValue& bad, bool& out) {
  if (!node.isMember(key)) return false;
  if (!node[key].isBool()) {
    bad(key, "true or false");
    return false;
  }
  out = node[key].asBool();
  return true;
}

bool readString(const Json::Value& node, const char* key, const BadValue& bad, std::string& out) {
  if (!node.isMember(key)) return false;
  if (!node[key].isString()) {
    bad(key, "a text");
    return false;
  }
  out = node[key].asString();
  return true;
}

// The list must have exactly count entries. A bad entry stops the loop with the earlier ones
// already written to out, so callers pass a scratch array and copy from it only on success.
bool readFloats(const Json::Value& node, const char* key, const BadValue& bad, float* out,
                unsigned count, const char* expected) {
  if (!node.isMember(key)) return false;
  const Json::Value& v = node[key];
  if (!v.isArray() || v.size() != count) {
    bad(key, expected);
    return false;
  }
  for (unsigned i = 0; i < count; ++i) {
    if (!v[i].isNumeric() || !std::isfinite(v[i].asDouble()) ||
        std::fabs(v[i].asDouble()) > kMaxCoordinate) {
      bad(key, expected);
      return false;
    }
    out[i] = v[i].asFloat();
  }
  return true;
}

bool readVec2(const Json::Value& node, const char* key, const BadValue& bad, Vec2& out) {
  float f[2];
  if (!readFloats(node, key, bad, f, 2, "[x, y]")) return false;
  out = Vec2(f[0], f[1]);
  return true;
}

bool readSize(const Json::Value& node, const char* key, const BadValue& bad, Size& out) {
  float f[2];
  if (!readFloats(node, key, bad, f, 2, "[width, height]")) return false;
  // Zero is a valid width or height; only negative values are refused.
  if (f[0] < 0 || f[1] < 0) {
    bad(key, "[width, height] of at least 0");
    return false;
  }
  out = Size(f[0], f[1]);
  return true;
}

bool readColor(const Json::Value& node, const char* key, const BadValue& bad, Color3B& out) {
  float f[3];
  if (!readFloats(node, key, bad, f, 3, "[r, g, b] of 0..255")) return false;
  for (float c : f) {
    // This must come before the conversion to uint8_t, where 256 would wrap round to 0.
    if (c < 0 || c > 255) {
      bad(key, "[r, g, b] of 0..255");
      return false;
    }
  }
  out = Color3B{uint8_t(std::lround(f[0])), uint8_t(std::lround(f[1])), uint8_t(std::lround(f[2]))};
  return true;
}

bool readOpacity(const Json::Value& node, const char* key, const BadValue& bad, uint8_t& out) {
  int v = 0;
  if (!readInt(node, key, bad, 0, 255, v)) return false;
  out = uint8_t(v);
  return true;
}

// Maps a text to an enum value by exact comparison, upper and lower case being different. An
// unknown text is logged with the expected choices and leaves out as the caller set it.
template <class Enum>
bool readChoice(const Json::Value& node, const char* key, const BadValue& bad,
                std::initializer_list<std::pair<const char*, Enum>> choices, const char* expected,
                Enum& out) {
  std::string text;
  if (!readString(node, key, bad, text)) return false;
  for (auto& [name, value] : choices) {
    if (text == name) {
      out = value;
      return true;
    }
  }
  bad(key, expected);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- entry points

RefPtr<Widget> LayoutReader::widgetFromFile(const std::string& path,
                                            const ChildFilter& leaveChildrenOut) {
  FileUtils* files = FileUtils::getInstance();
  const std::string full = files->fullPathForFilename(path);
  if (!files->isFileExist(full)) {
    log("layout %s: file not found, showing an empty panel", path.c_str());
    // Reading an empty text gives the empty panel without a second log line, because read()
    // returns before it parses anything.
    LayoutReader reader(path, "");
    return reader.read("");
  }
  const std::string text = files->getStringFromFile(full);
  if (text.empty()) {
    log("layout %s: empty file, showing an empty panel", path.c_str());
    LayoutReader reader(path, "");
    return reader.read("");
  }
  // The picture folder comes from the resolved path, while log lines keep the path as the caller
  // gave it.
  LayoutReader reader(path, folderOf(full), leaveChildrenOut);
  return reader.read(text);
}

RefPtr<Widget> LayoutReader::widgetFromText(const std::string& json, const std::string& fileForLog,
                                            const std::string& baseDir) {
  // No child filter is passed, so a tree read from text is built with its children.
  LayoutReader reader(fileForLog, baseDir);
  return reader.read(json);
}

void LayoutReader::warn(const std::string& widget, const std::string& message) const {
  log("layout %s: widget %s: %s", m_file.c_str(), widget.empty() ? "(unnamed)" : widget.c_str(),
      message.c_str());
}

// An empty panel as large as the screen stands in for a tree that cannot be read.
RefPtr<Widget> LayoutReader::read(const std::string& json) {
  // The size is taken from the Director at the moment of the call, so the Director must be usable
  // even when the file is not.
  auto emptyRoot = [] {
    RefPtr<Layout> root = Layout::create();
    root->setContentSize(Director::getInstance()->getVisibleSize());
    return RefPtr<Widget>(root.get());
  };
  if (json.empty()) return emptyRoot();
  // Layout files may carry comments; a repeated key is an error.
  JsonDialect dialect;
  dialect.comments = true;
  dialect.trailingCommas = true;
  dialect.byteOrderMark = true;
  Json::Value doc;
  std::string error;
  if (!parseJsonText(json, dialect, doc, error)) {
    log("layout %s: not valid JSON (%s), showing an empty panel", m_file.c_str(), error.c_str());
    return emptyRoot();
  }
  // The test for an object comes first because indexing a list or a number by name raises an error
  // in the JSON library. A missing "root" reads as null and fails the second test.
  if (!doc.isObject() || !doc["root"].isObject()) {
    log("layout %s: no \"root\" widget object, showing an empty panel", m_file.c_str());
    return emptyRoot();
  }
  RefPtr<Widget> root;
  // The JSON library reports misuse of a value by exceptions derived from std::exception. One
  // thrown anywhere in the tree drops the whole partly built tree, not just the widget concerned.
  try {
    root = build(doc["root"], 0);
  } catch (const std::exception& e) {
    log("layout %s: cannot be built (%s), showing an empty panel", m_file.c_str(), e.what());
    return emptyRoot();
  }
  // build() returns null only beyond kMaxDepth, which the root at depth 0 cannot reach, so this is
  // a last guard for the promise never to return null.
  return root ? root : emptyRoot();
}

// ---------------------------------------------------------------- building

RefPtr<Widget> LayoutReader::create(const std::string& type, const std::string& name) {
  RefPtr<Widget> w;
  if (type == "Layout" || type == "Panel")
    w = Layout::create();
  else if (type == "Widget")
    w = Widget::create();
  else if (type == "Button")
    w = Button::create();
  else if (type == "ImageView")
    w = ImageView::create();
  else if (type == "Text" || type == "Label")
    w = Text::create();
  else if (type == "Slider")
    w = Slider::create();
  else if (type == "LoadingBar")
    w = LoadingBar::create();
  else if (type == "ScrollView")
    w = ScrollView::create();
  else if (type == "PageView")
    w = PageView::create();
  // A Layout is used here because it can hold and arrange children, so the part of the tree below
  // an unknown type is still built.
  if (!w) {
    warn(name, "unknown type \"" + type + "\", built as an empty panel");
    w = Layout::create();
  }
  // The name has to be set before the properties are applied: the later steps read it back from
  // the widget for their log lines, and addChildren() hands it to the child filter.
  w->setName(name);
  return w;
}

RefPtr<Widget> LayoutReader::build(const Json::Value& node, int depth) {
  std::string name;
  // The name is read before the depth test so that the warning can say which widget was left out.
  if (node.isMember("name") && node["name"].isString()) name = node["name"].asString();
  // The root is depth 0, so a widget at depth 64 is still built and one at 65 is dropped with
  // everything below it. This also bounds the recursion between build() and addChildren().
  if (depth > kMaxDepth) {
    warn(name, "nested deeper than " + std::to_string(kMaxDepth) + " levels, left out");
    return nullptr;
  }
  std::string type;
  if (node.isMember("type") && node["type"].isString()) type = node["type"].asString();
  if (type.empty()) {
    warn(name, "no \"type\", built as an empty panel");
    type = "Layout";
  }
  // Children come last because their arrangement depends on the final size of this widget, which a
  // picture or "size" may change in the two steps before.
  RefPtr<Widget> widget = create(type, name);
  applyOwn(widget.get(), node);
  applyCommon(widget.get(), node);
  addChildren(widget.get(), node, depth);
  return widget;
}

RefPtr<Texture2D> LayoutReader::texture(const Json::Value& node, const char* key,
                                        const std::string& widget) {
  std::string name;
  const BadValue bad = [&](const std::string& k, const char* expected) {
    warn(widget, "\"" + k + "\" should be " + expected);
  };
  // Null means that no picture was asked for: the key is absent, is not a text or is empty.
  // Callers use this to tell "not given" from a picture that was named.
  if (!readString(node, key, bad, name) || name.empty()) return nullptr;
  // Pictures are looked for beside the layout file first, then in the asset folder.
  FileUtils* files = FileUtils::getInstance();
  // With the folder "editor", the name "a.png" becomes "editor/a.png" if that file exists and
  // otherwise stays "a.png". Names starting with a slash are full paths and are left alone.
  if (name[0] != '/' && !m_baseDir.empty() && files->isFileExist(m_baseDir + "/" + name))
    name = m_baseDir + "/" + name;
  return WidgetTexture::load(name, "layout " + m_file + ": widget " +
                                       (widget.empty() ? std::string("(unnamed)") : widget));
}

void LayoutReader::applyCommon(Widget* w, const Json::Value& node) {
  const std::string& name = w->getName();
  const BadValue bad = [&](const std::string& key, const char* expected) {
    warn(name, "\"" + key + "\" should be " + expected + ", ignored");
  };
  Size size;
  // A text's size is its text's; it takes "textArea" instead.
  if (!dynamic_cast<Text*>(w) && readSize(node, "size", bad, size)) w->setContentSize(size);
  Vec2 v;
  if (readVec2(node, "anchor", bad, v)) w->setAnchorPoint(v);
  if (readVec2(node, "position", bad, v)) w->setPosition(v);
  float f = 0;
  // A list sets the two axes separately and a single number sets both. A faulty list is logged
  // once and does not go on to the number branch.
  if (node.isMember("scale") && node["scale"].isArray()) {
    if (readVec2(node, "scale", bad, v)) {
      w->setScaleX(v.x);
      w->setScaleY(v.y);
    }
  } else if (readNumber(node, "scale", bad, f)) {
    w->setScale(f);
  }
  if (readNumber(node, "rotation", bad, f)) w->setRotation(f);
  int i = 0;
  // The lowest int is written as a subtraction because 2147483648 does not fit an int before the
  // minus sign is applied.
  if (readInt(node, "zOrder", bad, -2147483647 - 1, 2147483647, i)) w->setLocalZOrder(i);
  if (readInt(node, "tag", bad, -2147483647 - 1, 2147483647, i)) w->setTag(i);
  bool b = false;
  if (readBool(node, "visible", bad, b)) w->setVisible(b);
  if (readBool(node, "enabled", bad, b)) w->setEnabled(b);
  if (readBool(node, "touchEnabled", bad, b)) w->setTouchEnabled(b);
  Color3B c;
  if (readColor(node, "color", bad, c)) w->setColor(c);
  uint8_t o = 255;
  if (readOpacity(node, "opacity", bad, o)) w->setOpacity(o);

  if (node.isMember("layoutParameter")) {
    const Json::Value& p = node["layoutParameter"];
    if (!p.isObject()) {
      bad("layoutParameter", "an object");
    } else {
      // Margin and gravity are read independently, so a fault in one does not lose the other.
      // Whenever the object is present a parameter is set, even if it is empty, with zero margins
      // and gravity None.
      LinearLayoutParameter param;
      float m[4];
      if (readFloats(p, "margin", bad, m, 4, "[left, top, right, bottom]"))
        param.margin = Margin{m[0], m[1], m[2], m[3]};
      readChoice<LinearGravity>(p, "gravity", bad,
                                {{"none", LinearGravity::None},
                                 {"left", LinearGravity::Left},
                                 {"top", LinearGravity::Top},
                                 {"right", LinearGravity::Right},
                                 {"bottom", LinearGravity::Bottom},
                                 {"centerVertical", LinearGravity::CenterVertical},
                                 {"centerHorizontal", LinearGravity::CenterHorizontal}},
                                "left, top, right, bottom, centerVertical or centerHorizontal",
                                param.gravity);
      w->setLayoutParameter(param);
    }
  }
}

// The type's own properties; pictures first, so that an explicit "size" wins afterwards.
void LayoutReader::applyOwn(Widget* w, const Json::Value& node) {
  const std::string& name = w->getName();
  const BadValue bad = [&](const std::string& key, const char* expected) {
    warn(name, "\"" + key + "\" should be " + expected + ", ignored");
  };
  std::string s;
  float f = 0;
  int i = 0;
  bool b = false;
  Color3B c;
  uint8_t o = 255;

  // These are separate tests, not an else chain, so a widget that matches several types takes the
  // properties of each. A PageView is also a Layout and gets its background and clipping here.
  if (auto* layout = dynamic_cast<Layout*>(w)) {
    // Setting the colour also switches it on, so "backgroundOpacity" without "backgroundColor"
    // shows no colour.
    if (readColor(node, "backgroundColor", bad, c)) layout->setBackGroundColor(c);
    if (readOpacity(node, "backgroundOpacity", bad, o)) layout->setBackGroundColorOpacity(o);
    if (RefPtr<Texture2D> t = texture(node, "backgroundImage", name))
      layout->setBackGroundImageTexture(t.get());
    if (readBool(node, "clipping", bad, b)) layout->setClippingEnabled(b);
    LayoutType type = LayoutType::Absolute;
    if (readChoice<LayoutType>(node, "layout", bad,
                               {{"absolute", LayoutType::Absolute},
                                {"horizontal", LayoutType::Horizontal},
                                {"vertical", LayoutType::Vertical}},
                               "absolute, horizontal or vertical", type)) {
      // Layout::setLayoutType() is not virtual, so a version declared by ScrollView is reached
      // only through a ScrollView pointer. This test must therefore stay ahead of the plain call
      // below.
      if (auto* scroll = dynamic_cast<ScrollView*>(w))
        scroll->setLayoutType(type);
      else if (dynamic_cast<PageView*>(w))
        warn(name, "a page view places its pages itself, \"layout\" ignored");
      else
        layout->setLayoutType(type);
    }
  }
  if (auto* button = dynamic_cast<Button*>(w)) {
    // The three pictures are held in locals until they are handed over in one call, with null for
    // a state that the file does not name.
    RefPtr<Texture2D> normal = texture(node, "normal", name);
    RefPtr<Texture2D> pressed = texture(node, "pressed", name);
    RefPtr<Texture2D> disabled = texture(node, "disabled", name);
    button->setTextures(normal.get(), pressed.get(), disabled.get());
    if (readString(node, "font", bad, s)) button->setTitleFontName(s);
    // A size of zero or less is passed over without a log line, since it is a valid number for
    // readNumber().
    if (readNumber(node, "fontSize", bad, f) && f > 0) button->setTitleFontSize(f);
    if (readColor(node, "titleColor", bad, c)) button->setTitleColor(c);
    if (readString(node, "title", bad, s)) button->setTitleText(s);
    if (readNumber(node, "touchAreaMargin", bad, f)) button->setTouchAreaMargin(f);
  }
  if (auto* image = dynamic_cast<ImageView*>(w)) {
    if (RefPtr<Texture2D> t = texture(node, "image", name)) image->setTexture(t.get());
  }
  if (auto* text = dynamic_cast<Text*>(w)) {
    if (readString(node, "font", bad, s)) text->setFontName(s);
    if (readNumber(node, "fontSize", bad, f) && f > 0) text->setFontSize(f);
    Size area;
    if (readSize(node, "textArea", bad, area)) text->setTextAreaSize(area);
    TextHAlignment align = TextHAlignment::Left;
    if (readChoice<TextHAlignment>(node, "align", bad,
                                   {{"left", TextHAlignment::Left},
                                    {"center", TextHAlignment::Center},
                                    {"right", TextHAlignment::Right}},
                                   "left, center or right", align))
      text->setTextHorizontalAlignment(align);
    if (readString(node, "text", bad, s)) text->setString(s);
  }
  if (auto* slider = dynamic_cast<Slider*>(w)) {
    if (RefPtr<Texture2D> t = texture(node, "bar", name)) slider->setBarTexture(t.get());
    // Unlike the bar picture above, the progress and thumb pictures are passed on even when null.
    // The temporary RefPtr lives until the end of the statement, which keeps the raw pointer valid
    // during the call.
    slider->setProgressBarTexture(texture(node, "progress", name).get());
    slider->setSlidBallTextures(texture(node, "thumb", name).get(),
                                texture(node, "thumbPressed", name).get(),
                                texture(node, "thumbDisabled", name).get());
    if (readInt(node, "percent", bad, 0, 100, i)) slider->setPercent(i);
  }
  if (auto* bar = dynamic_cast<LoadingBar*>(w)) {
    if (RefPtr<Texture2D> t = texture(node, "image", name)) bar->setTexture(t.get());
    // A percent outside 0 to 100 is refused here before the bar can clamp it: 120 leaves the bar
    // at its earlier value instead of filling it.
    if (readInt(node, "percent", bad, 0, 100, i)) bar->setPercent(i);
    LoadingBarDirection d = LoadingBarDirection::Left;
    if (readChoice<LoadingBarDirection>(
            node, "direction", bad,
            {{"left", LoadingBarDirection::Left}, {"right", LoadingBarDirection::Right}},
            "left or right", d))
      bar->setDirection(d);
  }
  if (auto* scroll = dynamic_cast<ScrollView*>(w)) {
    ScrollDirection d = ScrollDirection::Vertical;
    if (readChoice<ScrollDirection>(
            node, "direction", bad,
            {{"vertical", ScrollDirection::Vertical}, {"horizontal", ScrollDirection::Horizontal}},
            "vertical or horizontal", d))
      scroll->setDirection(d);
  }
}

void LayoutReader::addChildren(Widget* w, const Json::Value& node, int depth) {
  const std::string& name = w->getName();
  if (auto* scroll = dynamic_cast<ScrollView*>(w)) {
    // After "size": the inner container is never smaller than the view.
    Size inner;
    const BadValue bad = [&](const std::string& key, const char* expected) {
      warn(name, "\"" + key + "\" should be " + expected + ", ignored");
    };
    if (readSize(node, "innerSize", bad, inner)) scroll->setInnerContainerSize(inner);
  }
  if (!node.isMember("children")) return;
  // The filter is asked after the widget's own pictures and "innerSize" have been applied, so only
  // what lies below it is saved. Returning here also skips the scroll and layout steps at the end.
  if (m_leaveChildrenOut && m_leaveChildrenOut(name)) return;
  const Json::Value& children = node["children"];
  if (!children.isArray()) {
    warn(name, "\"children\" should be a list, ignored");
    return;
  }
  auto* pages = dynamic_cast<PageView*>(w);
  auto* scroll = dynamic_cast<ScrollView*>(w);
  for (const Json::Value& childNode : children) {
    if (!childNode.isObject()) {
      warn(name, "a child that is not an object, left out");
      continue;
    }
    // The child comes back complete with its own subtree before it is attached. Null means it was
    // nested too deeply, and its siblings are still built.
    RefPtr<Widget> child = build(childNode, depth + 1);
    if (!child) continue;
    if (pages) {
      // The empty panel built for an unknown type is a Layout and so counts as a page. addPage()
      // gives the page the view's size, a zero anchor and its place in the row, which replaces
      // "size", "anchor" and "position" from the file.
      if (auto* page = dynamic_cast<Layout*>(child.get()))
        pages->addPage(page);
      else
        warn(child->getName(), "a page must be a Layout, left out");
    } else if (scroll) {
      scroll->addChild(child.get());
    } else {
      w->addChild(child.get());
    }
  }
  if (scroll) scroll->jumpToTop();
  // Positions of linear layouts are there as soon as the tree is returned.
  if (auto* layout = dynamic_cast<Layout*>(w)) layout->requestDoLayout();
}

}  // namespace kv

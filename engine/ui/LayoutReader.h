// LayoutReader: builds a widget tree from a layout file (JSON, ".ExportJson"; the format is in
// docs/layout-format.md). Never fails outright: a missing file or bad JSON gives an empty
// panel; an unknown widget type becomes an empty panel keeping its name, place and children;
// a bad property is ignored; a missing picture shows a placeholder. Each problem is one log
// line naming the file and the widget.
#pragma once

#include <functional>
#include <string>

#include "engine/base/Ref.h"
#include "engine/ui/Widget.h"

namespace Json {
class Value;
}

namespace kv {

class Texture2D;

class LayoutReader {
 public:
  static constexpr int kMaxDepth = 64;  // widget nesting beyond this is cut off

  // Whether the widget of this name is built without the widgets below it: their pictures are
  // then never decoded (a screen that shows one of several alternatives loads only that one).
  using ChildFilter = std::function<bool(const std::string& widgetName)>;

  // `path`: an asset name ("editor/editor.ExportJson") or a file path. Never null.
  static RefPtr<Widget> widgetFromFile(const std::string& path,
                                       const ChildFilter& leaveChildrenOut = {});
  // The same from text; `fileForLog` names it in log lines, `baseDir` is where pictures are
  // looked for before the asset root ("" for the asset root only).
  static RefPtr<Widget> widgetFromText(const std::string& json, const std::string& fileForLog,
                                       const std::string& baseDir);

 private:
  LayoutReader(std::string file, std::string baseDir, ChildFilter leaveChildrenOut = {})
      : m_file(std::move(file)),
        m_baseDir(std::move(baseDir)),
        m_leaveChildrenOut(std::move(leaveChildrenOut)) {}
  RefPtr<Widget> read(const std::string& json);
  RefPtr<Widget> build(const Json::Value& node, int depth);
  RefPtr<Widget> create(const std::string& type, const std::string& name);
  void applyCommon(Widget* widget, const Json::Value& node);
  void applyOwn(Widget* widget, const Json::Value& node);
  void addChildren(Widget* widget, const Json::Value& node, int depth);
  RefPtr<Texture2D> texture(const Json::Value& node, const char* key, const std::string& widget);
  void warn(const std::string& widget, const std::string& message) const;

  std::string m_file;
  std::string m_baseDir;
  ChildFilter m_leaveChildrenOut;
};

}  // namespace kv

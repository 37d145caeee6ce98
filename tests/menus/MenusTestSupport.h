// Shared pieces of the item menu tests: the editor started as the app starts it, with the
// default package unpacked into its storage root the way the first start unpacks it, small
// packages of our own beside it, and looks at the tab strip, the grid and the history.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/canvas/ZuImageButton.h"
#include "core/screens/editor/EditScene.h"
#include "core/store/ZuHttp.h"
#include "editor/EditorTestSupport.h"
#include "engine/base/Log.h"
#include "engine/ui/ScrollView.h"
#include "support/HeadlessTestSupport.h"

namespace kvtest {

class MenusTest : public EditorTest {
 protected:
  fs::path packageRoot() const { return fs::path(EditScene::packageRoot()); }

  // What the first start does with the asset "default_en.zip".
  void installDefaultPackage() {
    ZuHttp::extractZip(std::string(KELVORIA_SOURCE_DIR) + "/assets/default_en.zip",
                       packageRoot().string());
  }

  // A picture file without extension, as packages hold them.
  void picture(const fs::path& relative, int w = 150, int h = 150, kv::Color4B c = kGreen) {
    writeSolidPng(packageRoot() / relative, w, h, c);
  }

  kv::ScrollView* strip() const { return static_cast<kv::ScrollView*>(find("sv_sub_menu")); }
  kv::ScrollView* grid() const { return static_cast<kv::ScrollView*>(find("sv_content")); }

  // The tab panels in screen order, and the button each holds.
  std::vector<kv::Widget*> tabButtonsOnScreen() {
    std::vector<kv::Widget*> out;
    for (const auto& panel : strip()->getChildren())
      for (const auto& child : panel->getChildren())
        if (auto* w = dynamic_cast<kv::Widget*>(child.get())) out.push_back(w);
    return out;
  }
  std::vector<std::string> tabNamesOnScreen() {
    std::vector<std::string> names;
    for (kv::Widget* w : tabButtonsOnScreen())
      names.push_back(w->getName());
    return names;
  }

  // The sticker buttons of the grid, row by row.
  std::vector<ZuImageButton*> gridButtons() {
    std::vector<ZuImageButton*> out;
    for (const auto& row : grid()->getChildren())
      for (const auto& child : row->getChildren())
        if (auto* b = dynamic_cast<ZuImageButton*>(child.get())) out.push_back(b);
    return out;
  }
  std::vector<std::string> gridItems() {
    std::vector<std::string> items;
    for (ZuImageButton* b : gridButtons())
      items.push_back(b->getSelectedItem());
    return items;
  }

  // Scrolls the tab strip so that the tab is on screen, then taps it like a finger.
  void tapTab(const std::string& name) {
    kv::Widget* t = find(name);
    ASSERT_NE(t, nullptr) << name;
    auto centreX = [&] { return worldBox(name).midX(); };
    if (centreX() > 640 - 45) strip()->jumpToRight();
    if (centreX() < 45) strip()->jumpToLeft();
    ASSERT_GT(centreX(), 0);
    ASSERT_LT(centreX(), 640);
    run("tap " + name + "\n");
  }
  // True when the file holds a GIF (the canvas shows still pictures only).
  static bool isGif(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, 4);
    return std::string(head, 4) == "GIF8";
  }

  ZuImageButton* tab(const std::string& name) { return dynamic_cast<ZuImageButton*>(find(name)); }
  const EDITOR_ITEM* record(const std::string& tabName) {
    ZuImageButton* t = tab(tabName);
    return t ? t->getEditorItem() : nullptr;
  }

  std::vector<std::string> bodyHistory() const {
    std::vector<std::string> out;
    for (const auto& item : EditSceneProbe(editor).getHistoryBody())
      out.push_back(item->folder_path);
    return out;
  }
  std::vector<std::string> decoHistory() const {
    std::vector<std::string> out;
    for (const auto& item : EditSceneProbe(editor).getHistoryDeco())
      out.push_back(item->folder_path);
    return out;
  }

  // Sub-folders (or files) of a folder in the order the file system lists them.
  static std::vector<std::string> listing(const fs::path& folder, bool folders) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
      if (folders ? entry.is_directory() : entry.is_regular_file())
        out.push_back(entry.path().string());
    return out;
  }
};

}  // namespace kvtest

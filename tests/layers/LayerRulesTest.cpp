// The layer check on small trees: each case writes a few files and expects exactly the lines the
// check prints for them (none for a tree that keeps the rules).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tools/layer-check/LayerRules.h"

namespace {

struct SourceFile {
  // Relative to the tree's root. The folders in it decide which rules hold, so an include of
  // core/canvas/Item.h passes in a file under core/canvas/ and is reported in one under
  // core/store/.
  std::string path;
  std::string text;
};

struct LayerCase {
  // Ends up in the name of the test, so it has to differ from the other cases and hold no blanks
  // or punctuation.
  std::string name;
  // Holds the targets of includes as well as the files under test, since resolving a quoted
  // include needs the file it leads to. "support/TempDir.h" counts as tests/support/TempDir.h
  // because that file is there, and "../app/Start.h" is followed from the including file's folder.
  // A name with no file behind it, such as png.h, gives no report.
  std::vector<SourceFile> files;
  // The complete output, sorted by path and then by line, whatever the order of files. An include
  // or declaration reads as path, line number, code and reason; a file that stands in no module
  // has only its path and the reason.
  std::vector<std::string> expected;
};

// Writes the files into a temporary folder, runs the check over it and returns the reports as
// printed lines. A folder of its own for each call keeps the files of one case out of the next.
std::vector<std::string> checkFiles(const std::vector<SourceFile>& files) {
  kvtest::TempDir root;
  for (const SourceFile& file : files) {
    const std::filesystem::path path = root.path / file.path;
    // An ofstream creates no folders, and opening it would fail without an error, leaving the file
    // out of the tree.
    std::filesystem::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is written
    // out before checkTree reads the folder.
    std::ofstream(path) << file.text;
  }
  std::vector<std::string> lines;
  // The loop names a member of the result directly, which keeps a returned temporary alive until
  // the loop ends.
  for (const kvlayers::Violation& violation : kvlayers::checkTree(root.path).violations)
    lines.push_back(kvlayers::formatViolation(violation));
  return lines;
}

// Content for files that only have to exist, as the target of an include or for their place in the
// tree. It has no include or declaration that could be reported.
const char* const kEmpty = "#pragma once\n";

// Adds nothing to its base; TEST_P needs a named class to which the cases can be attached.
class LayerRulesTest : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerRulesTest, ReportsExactlyTheBrokenRules) {
  // Both lists are compared whole, so an extra report fails the test just as an absent one does.
  // This is how allowed includes are tested: they stand in the files but have no line in expected.
  EXPECT_EQ(checkFiles(GetParam().files), GetParam().expected);
}

const LayerCase kCases[] = {
    {"EngineModulesIncludeOnlyEarlierOnes",
     {{"engine/base/Log.h", kEmpty},
      {"engine/scene/Node.h", "#include \"engine/base/Log.h\"\n"},
      {"engine/render/Texture.cpp", "#include \"engine/base/Log.h\"\n#include \"Texture.h\"\n"},
      {"engine/render/Texture.h", kEmpty},
      {"engine/input/Touch.cpp",
       "// touches\n#include <vector>\n  #  include \"engine/scene/Node.h\"\n"}},
     {"engine/input/Touch.cpp:3: #include \"engine/scene/Node.h\": upward include: engine/input "
      "may include only engine/base, engine/platform, engine/render, engine/input"}},
    {"EngineIncludesNothingAboveIt",
     {{"engine/net/Http.cpp",
       "#include \"core/state/Globals.h\"\n#include \"hosts/headless/View.h\"\n"
       "#include \"support/TempDir.h\"\n"},
      {"core/state/Globals.h", kEmpty},
      {"hosts/headless/View.h", kEmpty},
      {"tests/support/TempDir.h", kEmpty}},
     {"engine/net/Http.cpp:1: #include \"core/state/Globals.h\": engine/ includes nothing outside "
      "engine/",
      "engine/net/Http.cpp:2: #include \"hosts/headless/View.h\": engine/ includes nothing outside "
      "engine/",
      "engine/net/Http.cpp:3: #include \"support/TempDir.h\": engine/ includes nothing outside "
      "engine/"}},
    {"CoreFoldersIncludeOnlyThoseBelow",
     {{"core/store/Storage.cpp",
       "#include \"core/canvas/Item.h\"\n#include \"core/state/Val.h\"\n"},
      {"core/canvas/Item.h",
       "#include \"core/store/Storage.h\"\n#include \"engine/ui/Button.h\"\n"},
      {"core/store/Storage.h", kEmpty},
      {"core/state/Val.h", kEmpty},
      {"engine/ui/Button.h", kEmpty}},
     {"core/store/Storage.cpp:1: #include \"core/canvas/Item.h\": upward include: core/store may "
      "include only core/bridge, core/state, core/store and engine/"}},
    {"ScreensKeepTheirOrder",
     {{"core/screens/popups/AdPopup.cpp", "#include \"core/screens/editor/Editor.h\"\n"},
      {"core/screens/editor/Editor.h",
       "#include \"core/screens/popups/AdPopup.h\"\n#include \"core/screens/shop/Shop.h\"\n"},
      {"core/screens/popups/AdPopup.h", kEmpty},
      {"core/screens/shop/Shop.h", "#include \"core/app/Start.h\"\n"},
      {"core/app/Start.h", "#include \"core/screens/editor/Editor.h\"\n"}},
     {"core/screens/popups/AdPopup.cpp:1: #include \"core/screens/editor/Editor.h\": upward "
      "include: core/screens/popups may include only core/bridge, core/state, core/store, "
      "core/canvas, core/screens/popups and engine/",
      "core/screens/shop/Shop.h:1: #include \"core/app/Start.h\": upward include: "
      "core/screens/shop may include only core/bridge, core/state, core/store, core/canvas, "
      "core/screens/popups, core/screens/shop and engine/"}},
    {"IncludesAreResolvedLikeTheBuild",
     {{"core/canvas/Item.cpp", "#include \"screens/shop/Shop.h\"\n#include \"../app/Start.h\"\n"},
      {"core/screens/shop/Shop.h", kEmpty},
      {"core/app/Start.h", kEmpty},
      {"core/bridge/Host.cpp",
       "#include <json/json.h>\n#include \"png.h\"\n// #include \"core/app/Start.h\"\n"}},
     {"core/canvas/Item.cpp:1: #include \"screens/shop/Shop.h\": upward include: core/canvas may "
      "include only core/bridge, core/state, core/store, core/canvas and engine/",
      "core/canvas/Item.cpp:2: #include \"../app/Start.h\": upward include: core/canvas may "
      "include only core/bridge, core/state, core/store, core/canvas and engine/"}},
    {"CoreIncludesNoHost",
     {{"core/app/Start.cpp", "#include \"hosts/desktop/SimulatedHost.h\"\n"},
      {"hosts/desktop/SimulatedHost.h", "#include \"core/app/Start.h\"\n"},
      {"core/app/Start.h", kEmpty}},
     {"core/app/Start.cpp:1: #include \"hosts/desktop/SimulatedHost.h\": core/ includes nothing "
      "of hosts/"}},
    {"HostsIncludeOnlyWhatStandsBelowThem",
     {{"hosts/headless/View.cpp",
       "#include \"hosts/desktop/Runner.h\"\n#include \"engine/base/Log.h\"\n"},
      {"hosts/desktop/Runner.h",
       "#include \"hosts/headless/View.h\"\n#include \"core/app/Start.h\"\n"},
      {"hosts/jni/Entry.cpp", "#include \"hosts/desktop/Runner.h\"\n"},
      {"hosts/headless/View.h", kEmpty},
      {"engine/base/Log.h", kEmpty},
      {"core/app/Start.h", kEmpty}},
     {"hosts/headless/View.cpp:1: #include \"hosts/desktop/Runner.h\": hosts/headless (the view "
      "library below every host) includes only engine/",
      "hosts/jni/Entry.cpp:1: #include \"hosts/desktop/Runner.h\": hosts/jni includes only "
      "engine/, core/ and hosts/jni"}},
    {"PlatformHeadersOnlyInTheirHostsAndItsTests",
     {{"hosts/desktop/Window.cpp", "#include <SDL.h>\n#include <GLES2/gl2.h>\n"},
      {"hosts/headless/View.cpp", "#include <EGL/egl.h>\n#include <EGL/eglext.h>\n"},
      {"hosts/headless/Fonts.cpp", "#include <fontconfig/fontconfig.h>\n"},
      {"hosts/jni/Entry.cpp", "#include <jni.h>\n#include <EGL/egl.h>\n"},
      {"hosts/jni/Fonts.cpp", "#include <fontconfig/fontconfig.h>\n"},
      {"tests/window/WindowTest.cpp", "#include <SDL.h>\n"},
      {"tests/support/TestJvm.h", "#include <jni.h>\n"},
      {"tests/support/Other.h", "#include <jni.h>\n"},
      {"engine/render/Renderer.cpp", "#include <GLES2/gl2.h>\n#include <EGL/egl.h>\n"},
      {"core/app/Start.cpp", "#include <SDL2/SDL_events.h>\n#include \"jni.h\"\n"},
      {"bench/render.cpp", "#include <EGL/egl.h>\n"},
      {"hosts/jni/Sdl.cpp", "#include <SDL_video.h>\n"}},
     {"bench/render.cpp:1: #include <EGL/egl.h>: EGL headers only in hosts/headless/, hosts/jni/, "
      "tests/jni-surface/",
      "core/app/Start.cpp:1: #include <SDL2/SDL_events.h>: SDL headers only in hosts/desktop/, "
      "tests/window/",
      "core/app/Start.cpp:2: #include \"jni.h\": JNI headers only in hosts/jni/, tests/jni/, "
      "tests/jni-surface/, tests/support/TestJvm.h",
      "engine/render/Renderer.cpp:2: #include <EGL/egl.h>: EGL headers only in hosts/headless/, "
      "hosts/jni/, tests/jni-surface/",
      "hosts/jni/Fonts.cpp:1: #include <fontconfig/fontconfig.h>: fontconfig headers only in "
      "hosts/headless/",
      "hosts/jni/Sdl.cpp:1: #include <SDL_video.h>: SDL headers only in hosts/desktop/, "
      "tests/window/",
      "tests/support/Other.h:1: #include <jni.h>: JNI headers only in hosts/jni/, tests/jni/, "
      "tests/jni-surface/, tests/support/TestJvm.h"}},
    {"BenchmarksIncludeNoTestCode",
     {{"bench/zip.cpp",
       "#include \"tests/net/ZipFixtures.h\"\n#include <gtest/gtest.h>\n"
       "#include \"bench/BenchTable.h\"\n#include <benchmark/benchmark.h>\n"},
      {"bench/BenchTable.h", kEmpty},
      {"tests/net/ZipFixtures.h", kEmpty}},
     {"bench/zip.cpp:1: #include \"tests/net/ZipFixtures.h\": bench/ includes no test code "
      "(tests/)",
      "bench/zip.cpp:2: #include <gtest/gtest.h>: bench/ includes no test code (gtest/gmock)"}},
    {"ForwardDeclarationsNameOnlyTypesOfLayersBelow",
     {{"core/canvas/Button.h",
       "#pragma once\nstruct EDITOR_ITEM;\nclass GIFSprite;\nnamespace kv { class Node; }\n"
       "class Button {\n  friend class Editor;\n};\n"},
      {"core/canvas/GIFSprite.h", "class GIFSprite : public Sprite {\n};\n"},
      {"core/screens/editor/EditorItem.h", "struct EDITOR_ITEM {\n  int tab;\n};\n"},
      {"core/screens/editor/Editor.h",
       "#pragma once\nclass Button;\nstruct EDITOR_ITEM;\nclass Editor\n{\n};\n"},
      {"engine/scene/Node.h", "class Node {};\n"}},
     {"core/canvas/Button.h:2: struct EDITOR_ITEM;: upward declaration: core/canvas may name only "
      "types of core/bridge, core/state, core/store, core/canvas and engine/ (EDITOR_ITEM is "
      "defined in core/screens/editor/EditorItem.h)"}},
    {"ForwardDeclarationsKeepTheAreasApart",
     {{"engine/render/Texture.h",
       "class ZuImageButton;\ntemplate <typename T> class Holder;\nstruct tm;\n"},
      {"engine/render/Holder.h", "template <typename T>\nclass Holder {};\n"},
      {"core/canvas/ZuImageButton.h", "class ZuImageButton : public ImageView {\n};\n"},
      {"core/state/Val.h", "class HeadlessGLView;\nclass CanvasItem;\n"},
      {"core/state/CanvasItem.cpp", "struct CanvasItem {\n};\n"},
      {"hosts/headless/HeadlessGLView.h", "class HeadlessGLView final : public GLView {\n};\n"},
      {"engine/input/Touch.h", "class Touch;\nclass Touch {};\n"},
      {"engine/input/TouchDispatcher.h", "class Node;\n"},
      {"engine/scene/Node.h", "class Node {};\n"},
      {"engine/base/Node.h", "struct Node {\n};\n"},
      {"engine/base/JsonText.h", "namespace Json {\nclass Value;\n}\n"},
      {"engine/platform/Settings.h", "class Settings {\n  struct Value {\n  };\n};\n"}},
     {"core/state/Val.h:1: class HeadlessGLView;: declares a type of hosts/headless: core/ "
      "includes "
      "nothing of hosts/ (HeadlessGLView is defined in hosts/headless/HeadlessGLView.h)",
      "engine/render/Texture.h:1: class ZuImageButton;: declares a type of core/canvas: engine/ "
      "includes nothing outside engine/ (ZuImageButton is defined in "
      "core/canvas/ZuImageButton.h)"}},
    {"EveryEngineAndCoreFileStandsInAModule",
     {{"engine/Loose.h", kEmpty},
      {"core/widgets/Thing.cpp", kEmpty},
      {"core/screens/editor/Editor.cpp", kEmpty}},
     {"core/widgets/Thing.cpp: not in a module of the core's order (core/bridge, core/state, "
      "core/store, core/canvas, core/screens/popups, core/screens/shop, core/screens/options, "
      "core/screens/editor, core/app)",
      "engine/Loose.h: not in a module of the engine's order (engine/base, engine/platform, "
      "engine/render, engine/input, engine/scene, engine/ui, engine/anim, engine/net)"}},
};

// Each case runs as a test under its own name, such as
// Cases/LayerRulesTest.ReportsExactlyTheBrokenRules/CoreIncludesNoHost, where gtest would
// otherwise put a bare index. It accepts only letters, digits and underscores there and stops on a
// duplicate.
INSTANTIATE_TEST_SUITE_P(Cases, LayerRulesTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace

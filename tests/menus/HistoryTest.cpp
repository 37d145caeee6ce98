// The recent-items history: records made by sticker taps, at most 20 per list, newest first,
// no two with the same icon, the JSON file across editor restarts, the file written by the back
// key's exit sequence, corrupt or odd files, and the history tabs' grids.
#include <json/json.h>

#include "menus/MenusTestSupport.h"

namespace kvtest {
namespace {

class HistoryTest : public MenusTest {
 protected:
  static std::unique_ptr<HISTORY_BODY_ITEM> body(const std::string& name, int faces = 1) {
    auto item = std::make_unique<HISTORY_BODY_ITEM>();
    item->icon_path = "/icons/" + name;
    item->folder_path = "/bodies/" + name;
    item->face_count = faces;
    return item;
  }
  static std::unique_ptr<HISTORY_DECO_ITEM> deco(const std::string& path) {
    auto item = std::make_unique<HISTORY_DECO_ITEM>();
    item->icon_path = path;
    item->folder_path = path;
    return item;
  }
  static std::vector<std::string> names(int from, int to) {  // "b<to-1>" ... "b<from>"
    std::vector<std::string> out;
    for (int i = to - 1; i >= from; --i)
      out.push_back("/bodies/b" + std::to_string(i));
    return out;
  }
  Json::Value readHistoryFile() {
    Json::Value root;
    std::ifstream in(EditScene::historyFilePath());
    Json::CharReaderBuilder builder;
    std::string errors;
    EXPECT_TRUE(Json::parseFromStream(builder, in, &root, &errors)) << errors;
    return root;
  }
  // Leaving the editor writes the file, so the text goes in once the editor is stopped; the
  // next start reads it.
  void replaceHistoryFile(const std::string& text) {
    const std::string path = EditScene::historyFilePath();
    stop();
    std::ofstream(path, std::ios::binary) << text;
  }
};

TEST_F(HistoryTest, TwentyAtMostNewestFirstWithoutRepeats) {
  START_EDITOR();
  for (int i = 0; i < 21; ++i)
    editor->addHistoryBody(body("b" + std::to_string(i)));
  EXPECT_EQ(bodyHistory(), names(1, 21));  // b0, the oldest, dropped
  // The same icon again keeps its place instead of moving to the front.
  editor->addHistoryBody(body("b5"));
  EXPECT_EQ(bodyHistory(), names(1, 21));
  // Decorations are one entry only when their paths are equal.
  editor->addHistoryDeco(deco("/a/deco/icon_hat_3"));
  editor->addHistoryDeco(deco("/b/deco/icon_hat_3"));
  editor->addHistoryDeco(deco("/a/deco/icon_hat_3"));
  EXPECT_EQ(decoHistory(), (std::vector<std::string>{"/b/deco/icon_hat_3", "/a/deco/icon_hat_3"}));
}

TEST_F(HistoryTest, PlacedStickersSurviveARestartInOrder) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_body\n");
  tapTab("tab_animal");
  const std::vector<std::string> animal = record("tab_animal")->m_item_paths;
  ASSERT_GE(animal.size(), 2u);
  run("wait 0.2\ntap item_0\n");
  run("wait 1.1\ntap btn_body\nwait 0.2\ntap item_1\n");
  run("wait 1.1\ntap btn_deco\nwait 0.2\ntap item_0\n");
  const std::vector<std::string> bodies = bodyHistory();
  const std::vector<std::string> decos = decoHistory();
  ASSERT_EQ(bodies.size(), 2u);
  ASSERT_EQ(decos.size(), 1u);
  EXPECT_EQ(bodies, (std::vector<std::string>{animal[1], animal[0]}));  // the newest first

  START_EDITOR();  // leaving writes the file, entering reads it
  EXPECT_EQ(bodyHistory(), bodies);
  EXPECT_EQ(decoHistory(), decos);

  const Json::Value file = readHistoryFile();
  ASSERT_TRUE(file["body"].isArray());
  EXPECT_EQ(file["body"][0]["folder_path"].asString(), bodies[0]);
  EXPECT_EQ(file["body"][0]["face_count"].asInt(),
            EditSceneProbe(editor).getHistoryBody()[0]->face_count);
  EXPECT_GE(EditSceneProbe(editor).getHistoryBody()[0]->face_count, 1);
  EXPECT_TRUE(file["body"][0]["icon_path"].isString());
  EXPECT_EQ(file["deco"][0]["face_count"].asInt(), 0);
  EXPECT_EQ(file.getMemberNames(), (std::vector<std::string>{"body", "deco"}));
  EXPECT_FALSE(fs::exists(EditScene::historyFilePath() + ".tmp"));
}

TEST_F(HistoryTest, EmptyListsAreWrittenAsNullAndReadAsEmpty) {
  START_EDITOR();
  editor->addHistoryBody(body("only"));
  editor->saveHistory();
  const Json::Value file = readHistoryFile();
  EXPECT_TRUE(file["deco"].isNull());
  EXPECT_TRUE(file.isMember("deco"));
  // The styled writer's bytes: three-space indentation, keys sorted, "[" after its key.
  const std::string text =
      kv::FileUtils::getInstance()->getStringFromFile(EditScene::historyFilePath());
  EXPECT_EQ(text,
            "{\n"
            "   \"body\" : [\n"
            "      {\n"
            "         \"face_count\" : 1,\n"
            "         \"folder_path\" : \"/bodies/only\",\n"
            "         \"icon_path\" : \"/icons/only\"\n"
            "      }\n"
            "   ],\n"
            "   \"deco\" : null\n"
            "}\n");
  START_EDITOR();
  EXPECT_EQ(bodyHistory(), std::vector<std::string>{"/bodies/only"});
  EXPECT_TRUE(decoHistory().empty());
}

TEST_F(HistoryTest, ALongerFileIsLoadedWholeAndTheNextAdditionDropsOne) {
  START_EDITOR();
  Json::Value root(Json::objectValue);
  for (int i = 24; i >= 0; --i) {
    Json::Value entry;
    entry["icon_path"] = "/icons/b" + std::to_string(i);
    entry["folder_path"] = "/bodies/b" + std::to_string(i);
    entry["face_count"] = 1;
    root["body"].append(entry);
  }
  root["body"].append(root["body"][0]);  // the same entry twice
  replaceHistoryFile(root.toStyledString());
  START_EDITOR();
  ASSERT_EQ(EditSceneProbe(editor).getHistoryBody().size(), 26u);
  editor->addHistoryBody(body("new"));
  EXPECT_EQ(EditSceneProbe(editor).getHistoryBody().size(), 26u);
  EXPECT_EQ(bodyHistory().front(), "/bodies/new");
  EXPECT_EQ(bodyHistory().back(), "/bodies/b0");  // only the duplicate at the back went
}

TEST_F(HistoryTest, UnusableFilesGiveEmptyListsAndALogLine) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"garbage", "{\"body\": [ {\"icon_path\": "},
      {"not an object", "[1, 2, 3]"},
      {"empty", ""},
      // JsonCpp throws past its nesting limit instead of failing.
      {"nested too deep", "{\"body\": " + std::string(5000, '[')},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    START_EDITOR();
    editor->addHistoryBody(body("lost with the file"));
    replaceHistoryFile(text);
    kv::LogCapture log;
    START_EDITOR();
    EXPECT_TRUE(EditSceneProbe(editor).getHistoryBody().empty());
    EXPECT_TRUE(EditSceneProbe(editor).getHistoryDeco().empty());
    EXPECT_TRUE(log.contains("is not a history file")) << name;
  }
}

TEST_F(HistoryTest, ACorruptFileOnReturnKeepsTheListsInMemory) {
  START_EDITOR();
  editor->addHistoryBody(body("kept"));
  std::ofstream(EditScene::historyFilePath(), std::ios::binary) << "not json";
  editor->loadHistory();
  EXPECT_EQ(bodyHistory(), std::vector<std::string>{"/bodies/kept"});
}

TEST_F(HistoryTest, OddEntriesReadAsEmptyFields) {
  START_EDITOR();
  replaceHistoryFile(R"({"body": [7, {"icon_path": 3, "folder_path": "/f", "face_count": "2"},
                               {"folder_path": "/g"}],
                      "deco": {"x": 1}})");
  START_EDITOR();
  ASSERT_EQ(EditSceneProbe(editor).getHistoryBody().size(), 2u);
  EXPECT_EQ(EditSceneProbe(editor).getHistoryBody()[0]->icon_path, "");
  EXPECT_EQ(EditSceneProbe(editor).getHistoryBody()[0]->folder_path, "/f");
  EXPECT_EQ(EditSceneProbe(editor).getHistoryBody()[0]->face_count, 0);
  EXPECT_EQ(EditSceneProbe(editor).getHistoryBody()[1]->folder_path, "/g");
  EXPECT_TRUE(EditSceneProbe(editor).getHistoryDeco().empty());
}

TEST_F(HistoryTest, TheExitSequenceWritesTheFile) {
  START_EDITOR();
  kv::Settings::getInstance()->setBoolForKey("kakao_popup", true);
  editor->addHistoryBody(body("last"));
  ASSERT_FALSE(fs::exists(EditScene::historyFilePath()));
  run("back\nback\nback\n");
  EXPECT_EQ(readHistoryFile()["body"][0]["folder_path"].asString(), "/bodies/last");
}

TEST_F(HistoryTest, HistoryTabShowsTheListAndPlacesAgain) {
  START_EDITOR();
  installDefaultPackage();
  run("tap btn_body\n");
  tapTab("tab_animal");
  run("wait 0.2\ntap item_0\n");
  run("wait 1.1\ntap btn_body\n");
  tapTab("tab_school");
  run("wait 0.2\ntap item_1\n");
  ASSERT_EQ(EditSceneProbe(editor).getHistoryBody().size(), 2u);
  run("wait 1.1\ntap btn_body\n");
  const int range = EditSceneProbe(editor).getScrollRange();
  tapTab("tab_history");
  EXPECT_EQ(gridItems(), bodyHistory());
  EXPECT_EQ(gridButtons()[0]->getImageType(), ZuImageButton::kTypeBodyItem);
  EXPECT_EQ(gridButtons()[0]->getFaceCount(),
            EditSceneProbe(editor).getHistoryBody()[0]->face_count);
  EXPECT_EQ(EditSceneProbe(editor).getScrollRange(), range);
  const int historyIndex = EditSceneProbe(editor).getBodyTabIndex();
  EXPECT_EQ(EditSceneProbe(editor).getTopMenuButtons()[historyIndex]->getImageType(),
            ZuImageButton::kTypeBodyHistoryTab);

  // Reopened, the menu highlights the history tab and keeps the grid as it was.
  run("back\ntap btn_body\n");
  EXPECT_EQ(EditSceneProbe(editor).getBodyTabIndex(), historyIndex);
  EXPECT_EQ(gridItems(), bodyHistory());
  EXPECT_EQ(tab("tab_history")->getBGTop()->getBackGroundColor(), (kv::Color3B{255, 255, 255}));

  // Placing from the history leaves it as it is.
  const std::vector<std::string> before = bodyHistory();
  run("wait 0.2\ntap item_1\n");
  EXPECT_EQ(editor->getBottomMenu(), 0);
  EXPECT_EQ(bodyHistory(), before);
}

TEST_F(HistoryTest, DecorationHistoryTab) {
  START_EDITOR();
  editor->addHistoryDeco(deco("/x/deco/icon_a_3"));
  run("tap btn_deco\ntap tab_history\n");
  EXPECT_EQ(gridItems(), std::vector<std::string>{"/x/deco/icon_a_3"});
  EXPECT_EQ(gridButtons()[0]->getImageType(), ZuImageButton::kTypeDecoItem);
  // A remembered sticker whose files are gone still has its button; placing it adds nothing.
  const size_t before = canvas()->getItems().size();
  run("wait 0.2\ntap item_0\n");
  EXPECT_EQ(canvas()->getItems().size(), before);
  EXPECT_EQ(decoHistory(), std::vector<std::string>{"/x/deco/icon_a_3"});
}

}  // namespace
}  // namespace kvtest

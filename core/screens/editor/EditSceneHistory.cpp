// The editor's recent-items history: the last bodies and decorations placed, newest first, shown
// behind the history tabs and kept across runs in one JSON file. The file is replaced
// atomically, so a crash while saving leaves the previous history in place.
#include <json/json.h>

#include <memory>
#include <sstream>

#include "core/canvas/ZuImageButton.h"
#include "core/screens/editor/EditScene.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"

namespace {

constexpr const char* kHistoryFile = "kelvoria/history_body.txt";

// Puts a record at the front unless one with the same icon is there already; the oldest entry
// goes when the list grows past its limit.
template <class Item>
void addToHistory(std::deque<std::unique_ptr<Item>>& list, std::unique_ptr<Item> item) {
  if (!item) return;
  for (const auto& entry : list)
    if (entry->icon_path == item->icon_path) return;
  list.push_front(std::move(item));
  if (list.size() > EditScene::kHistoryLimit) list.pop_back();
}

template <class Item>
Json::Value toJson(const std::deque<std::unique_ptr<Item>>& list) {
  if (list.empty()) return Json::Value(Json::nullValue);
  Json::Value entries(Json::arrayValue);
  for (const auto& item : list) {
    Json::Value entry(Json::objectValue);
    entry["face_count"] = item->face_count;
    entry["folder_path"] = item->folder_path;
    entry["icon_path"] = item->icon_path;
    entries.append(entry);
  }
  return entries;
}

// Members of another type read as the empty text or 0; elements that are not objects are left
// out, since they cannot stand for a sticker.
template <class Item>
void fromJson(const Json::Value& entries, std::deque<std::unique_ptr<Item>>& list) {
  list.clear();
  if (!entries.isArray()) return;
  for (const Json::Value& entry : entries) {
    if (!entry.isObject()) continue;
    auto item = std::make_unique<Item>();
    const Json::Value& icon = entry["icon_path"];
    const Json::Value& folder = entry["folder_path"];
    const Json::Value& faces = entry["face_count"];
    if (icon.isString()) item->icon_path = icon.asString();
    if (folder.isString()) item->folder_path = folder.asString();
    if (faces.isInt()) item->face_count = faces.asInt();
    list.push_back(std::move(item));
  }
}

}  // namespace

std::string EditScene::historyFilePath() {
  return ZuGlobalVal::LOCAl_PATH + kHistoryFile;
}

void EditScene::addHistoryBody(std::unique_ptr<HISTORY_BODY_ITEM> item) {
  addToHistory(m_history_body, std::move(item));
}

void EditScene::addHistoryDeco(std::unique_ptr<HISTORY_DECO_ITEM> item) {
  addToHistory(m_history_deco, std::move(item));
}

// ---------------------------------------------------------------- showing

void EditScene::historyBodyMenu(int id) {
  int index = -1;
  if (ZuImageButton* tab = markSelectedTab(id, index)) {
    m_body_tab_index = index;
    m_body_tab_key = tabKey(tab);
  }
  if (!m_content) return;
  m_content->removeAllChildren();
  kv::RefPtr<kv::Layout> row;
  for (size_t i = 0; i < m_history_body.size(); ++i) {
    const HISTORY_BODY_ITEM& item = *m_history_body[i];
    addGridButton(static_cast<int>(i), item.icon_path, item.folder_path,
                  ZuImageButton::kTypeBodyItem, &item.face_count, row);
  }
  finishGrid(m_history_body.size());
}

void EditScene::historyDecoMenu(int id) {
  int index = -1;
  if (markSelectedTab(id, index)) m_deco_tab_index = index;
  if (!m_content) return;
  m_content->removeAllChildren();
  kv::RefPtr<kv::Layout> row;
  for (size_t i = 0; i < m_history_deco.size(); ++i) {
    const HISTORY_DECO_ITEM& item = *m_history_deco[i];
    addGridButton(static_cast<int>(i), item.icon_path, item.folder_path,
                  ZuImageButton::kTypeDecoItem, nullptr, row);
  }
  finishGrid(m_history_deco.size());
}

// ---------------------------------------------------------------- the file

void EditScene::saveHistory() {
  Json::Value root(Json::objectValue);
  root["body"] = toJson(m_history_body);
  root["deco"] = toJson(m_history_deco);
  // The styled writer's layout (three spaces, "[" after the key, final newline) is the file's
  // format; the stream writers put array brackets on lines of their own.
  const std::string text = Json::StyledWriter().write(root);
  if (!kv::FileUtils::getInstance()->writeStringToFile(historyFilePath(), text, true))
    kv::log("history: cannot write %s", historyFilePath().c_str());
}

// A file that is missing, unreadable or not a JSON object leaves the lists as they are.
void EditScene::loadHistory() {
  const std::string path = historyFilePath();
  kv::FileUtils* files = kv::FileUtils::getInstance();
  if (!files->isFileExist(path)) return;
  if (!readHistory(files->getStringFromFile(path), m_history_body, m_history_deco))
    kv::log("history: %s is not a history file, kept the lists as they were", path.c_str());
}

bool EditScene::readHistory(const std::string& text,
                            std::deque<std::unique_ptr<HISTORY_BODY_ITEM>>& bodies,
                            std::deque<std::unique_ptr<HISTORY_DECO_ITEM>>& decos) {
  Json::CharReaderBuilder builder;
  Json::Value root;
  std::string errors;
  std::istringstream in(text);
  try {
    // JsonCpp throws rather than fails on some input, such as nesting beyond its stack limit.
    if (!Json::parseFromStream(builder, in, &root, &errors) || !root.isObject()) return false;
  } catch (const std::exception&) {
    return false;
  }
  fromJson(root["body"], bodies);
  fromJson(root["deco"], decos);
  return true;
}

#include "core/screens/editor/RecentItems.h"

#include <json/json.h>

#include <memory>
#include <sstream>

#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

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
  if (list.size() > RecentItems::kLimit) list.pop_back();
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

std::string RecentItems::filePath() {
  return ZuGlobalVal::LOCAl_PATH + kHistoryFile;
}

void RecentItems::addBody(std::unique_ptr<HISTORY_BODY_ITEM> item) {
  addToHistory(m_bodies, std::move(item));
}

void RecentItems::addDeco(std::unique_ptr<HISTORY_DECO_ITEM> item) {
  addToHistory(m_decos, std::move(item));
}

// ---------------------------------------------------------------- the file

void RecentItems::save() const {
  Json::Value root(Json::objectValue);
  root["body"] = toJson(m_bodies);
  root["deco"] = toJson(m_decos);
  // The styled writer's layout (three spaces, "[" after the key, final newline) is the file's
  // format; the stream writers put array brackets on lines of their own.
  const std::string text = Json::StyledWriter().write(root);
  if (!kv::FileUtils::getInstance()->writeStringToFile(filePath(), text, true))
    kv::log("history: cannot write %s", filePath().c_str());
}

void RecentItems::load() {
  const std::string path = filePath();
  kv::FileUtils* files = kv::FileUtils::getInstance();
  if (!files->isFileExist(path)) return;
  if (!read(files->getStringFromFile(path), m_bodies, m_decos))
    kv::log("history: %s is not a history file, kept the lists as they were", path.c_str());
}

bool RecentItems::read(const std::string& text, Bodies& bodies, Decos& decos) {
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

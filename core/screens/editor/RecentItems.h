// RecentItems: the editor's recent-items history, the last bodies and decorations placed, newest
// first, at most kLimit each; a sticker already listed keeps its place. Kept across runs in one
// JSON file, replaced atomically, so a crash while saving leaves the previous history in place.
// The item menus show it behind their history tabs.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "core/screens/editor/HistoryItem.h"

class RecentItems {
 public:
  static constexpr size_t kLimit = 20;
  using Bodies = std::deque<std::unique_ptr<HISTORY_BODY_ITEM>>;
  using Decos = std::deque<std::unique_ptr<HISTORY_DECO_ITEM>>;

  void addBody(std::unique_ptr<HISTORY_BODY_ITEM> item);
  void addDeco(std::unique_ptr<HISTORY_DECO_ITEM> item);
  const Bodies& bodies() const { return m_bodies; }
  const Decos& decos() const { return m_decos; }

  // Reads the file; one that is missing, unreadable or no history file leaves the lists as they
  // are (that last case logged).
  void load();
  void save() const;
  // Reads a history file's text into the two lists; false (lists untouched) when the text is not
  // a history file.
  static bool read(const std::string& text, Bodies& bodies, Decos& decos);
  static std::string filePath();

 private:
  Bodies m_bodies;
  Decos m_decos;
};

// The records of the shop's server answers: one package of the catalogue ("CMD004", 17 fields
// each) and one banner of the strip ("CMD008", 3 fields each), read field by field. Records are
// shared: a list may drop them while a detail screen or a row still shows one.
#pragma once

#include <memory>
#include <string>

class CMDParser;

struct STICKER_ITEM : std::enable_shared_from_this<STICKER_ITEM> {
  static constexpr int kFieldCount = 17;

  std::string code;         // 0: package code, also the first part of the download report
  std::string subtitle;     // 2: second text line
  std::string title;        // 3: first text line
  std::string type;         // 4: "body", "deco" or an event tag
  std::string category;     // 5: "top", "new", "event" or "deco"
  std::string flag;         // 6: "2" new, "3" recommended
  std::string icon_url;     // 10: icon address (list row and detail)
  std::string preview_url;  // 11: preview picture address (detail)
  std::string archive_url;  // 12: its last part names the archive and the installed marker
  int price = 0;            // 13: read, not used
  int downloads = 0;        // 14: read, not used
  // Whether the installed marker of the archive existed when the record was last looked at.
  bool installed = false;

  // Reads the next 17 fields.
  void read(CMDParser& parser);
};

struct BANNER_ITEM {
  static constexpr int kFieldCount = 3;

  std::string link;    // package code (action "1") or web address (action "2")
  std::string action;  // "1" open the package, "2" open the web address
  std::string image_url;

  void read(CMDParser& parser);
};

// The remembered stickers of the recent-items history: everything needed to show a sticker's
// icon and place it again without reading the package tree. Bodies and decorations keep
// separate lists of the same shape; decorations carry face count 0.
#pragma once

#include <string>

struct HISTORY_BODY_ITEM {
  std::string icon_path;     // the picture the sticker button showed
  std::string m_spare_text;  // always empty; not stored
  std::string folder_path;   // the sticker folder handed to the canvas
  int face_count = 0;        // face slots, 1 to 4
};

struct HISTORY_DECO_ITEM {
  std::string icon_path;
  std::string m_spare_text;
  std::string folder_path;  // the sticker file handed to the canvas
  int face_count = 0;
};

// EDITOR_ITEM: one tab of an item menu and the stickers behind it, built fresh from the package
// tree each time a menu opens. Body tabs fill all three sticker lists (indexed together);
// decoration tabs leave the face counts empty. The editor owns the records; a tab's picture
// button points to its own.
#pragma once

#include <string>
#include <vector>

struct EDITOR_ITEM {
  std::string m_icon_path;                // body: package folder + "/icon"; decoration: empty
  std::string m_folder_path;              // body: package folder; decoration: empty
  std::string m_category;                 // decoration: "3", "5", "6" or "7"; body: empty
  std::vector<std::string> m_item_paths;  // what the canvas receives: sticker folder or file
  std::vector<std::string> m_icon_paths;  // the picture shown in the grid
  std::vector<int> m_face_counts;         // body only: face slots, 1 to 4
};

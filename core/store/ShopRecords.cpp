/*
 * Fills shop records from the parser by copying the needed positions of a fixed-size field array.
 */
#include "core/store/ShopRecords.h"

#include <cstdlib>

#include "core/state/CMDParser.h"

namespace {

// Fields 13 and 14 are decimal integers; anything else reads as 0.
int decimal(const std::string& field) {
  // Parsing stops at the first non-digit: "12a" gives 12, an empty field 0.
  return static_cast<int>(std::strtol(field.c_str(), nullptr, 10));
}

}  // namespace

void STICKER_ITEM::read(CMDParser& parser) {
  std::string f[kFieldCount];
  // Unused positions are read too, keeping the indexes below aligned.
  parser.readDate(f, kFieldCount);
  code = f[0];
  subtitle = f[2];
  title = f[3];
  type = f[4];
  category = f[5];
  flag = f[6];
  icon_url = f[10];
  preview_url = f[11];
  archive_url = f[12];
  price = decimal(f[13]);
  downloads = decimal(f[14]);
}

void BANNER_ITEM::read(CMDParser& parser) {
  std::string f[kFieldCount];
  parser.readDate(f, kFieldCount);
  link = f[0];
  action = f[1];
  image_url = f[2];
}

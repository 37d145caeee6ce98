// The server answers as the shop and the start-up read them: "|"-separated fields read as counts
// and records (packages, banners), version texts, and the splitters and replacement under them.
// The first byte picks the separator the splitters use, the rest is the text.
#include <cstdint>
#include <string>

#include "core/app/introScene.h"
#include "core/state/CMDParser.h"
#include "core/state/StringUtil.h"
#include "core/store/ShopRecords.h"

namespace {

void checkSplit(const std::string& text, const std::string& separator) {
  int count = -1;
  std::unique_ptr<std::string[]> parts = StringUtil::strSplit(text, separator, &count);
  if (count < 0 || count > StringUtil::kSplitCapacity) abort();
  // Slots past the count read as empty texts, up to the capacity.
  if (count < StringUtil::kSplitCapacity && !parts[count].empty()) abort();
  int small = -1;
  parts = StringUtil::strSplitSmall(text, separator, &small);
  if (small < 0 || small > StringUtil::kSplitSmallCapacity) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string separator(1, static_cast<char>(data[0]));
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  checkSplit(text, separator);

  std::string replaced = text;
  StringUtil::ReplaceAll(replaced, separator + separator, separator);
  StringUtil::ReplaceAll(replaced, separator, "");
  if (replaced.find(separator) != std::string::npos) abort();
  (void)urlencode(text);
  (void)introScene::versionNumber(text);

  // A package list, then the same text as a banner list.
  CMDParser parser;
  parser.init(text);
  int packages = parser.readRepeat();
  for (int i = 0; i < packages && i < 64 && parser.getCursor() < parser.getCount(); ++i) {
    auto item = std::make_shared<STICKER_ITEM>();
    item->read(parser);
  }
  parser.init(text);
  int banners = parser.readRepeat();
  for (int i = 0; i < banners && i < 64 && parser.getCursor() < parser.getCount(); ++i) {
    BANNER_ITEM banner;
    banner.read(parser);
  }
  return 0;
}

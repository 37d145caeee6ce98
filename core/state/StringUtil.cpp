#include "core/state/StringUtil.h"

#include "engine/base/Log.h"

std::unique_ptr<std::string[]> StringUtil::strSplit(std::string text, std::string separator,
                                                    int* count) {
  return split(text, separator, kSplitCapacity, count);
}

std::unique_ptr<std::string[]> StringUtil::strSplitSmall(std::string text, std::string separator,
                                                         int* count) {
  return split(text, separator, kSplitSmallCapacity, count);
}

std::unique_ptr<std::string[]> StringUtil::split(const std::string& text,
                                                 const std::string& separator, int capacity,
                                                 int* count) {
  auto slots = std::make_unique<std::string[]>(capacity);
  int filled = 0;
  bool dropped = false;
  auto store = [&](std::string field) {
    if (filled < capacity) {
      slots[filled++] = std::move(field);
    } else {
      dropped = true;
    }
  };
  size_t start = 0;
  // An empty separator would match everywhere; it splits nothing.
  if (!separator.empty()) {
    for (size_t p = text.find(separator, start); p != std::string::npos && !dropped;
         p = text.find(separator, start)) {
      store(text.substr(start, p - start));
      start = p + separator.size();
    }
  }
  if (!dropped && start < text.size()) store(text.substr(start));
  if (dropped) {
    kv::log("strSplit: more than %d fields, the rest is dropped", capacity);
  }
  if (count) *count = filled;
  return slots;
}

void StringUtil::ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // A shorter `to` shrinks the text with every replacement, so searching again from the start
  // always ends; the search may resume just before the replacement, because the unchanged text
  // before that point held no occurrence. Otherwise a rescan could run forever (a `to` holding
  // `from`), so the search resumes after the inserted text.
  const bool rescan = to.size() < from.size();
  size_t pos = text.find(from);
  while (pos != std::string::npos) {
    text.replace(pos, from.size(), to);
    const size_t resume =
        rescan ? (pos >= from.size() - 1 ? pos - (from.size() - 1) : 0) : pos + to.size();
    pos = text.find(from, resume);
  }
}

std::string char2hex(char byte) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto value = static_cast<unsigned char>(byte);
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

std::string urlencode(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                            (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.' || u == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += char2hex(c);
    }
  }
  return out;
}

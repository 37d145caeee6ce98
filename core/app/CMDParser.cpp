/*
 * Splits an answer once, then hands out its fields through one forward-moving cursor, so callers
 * must read them in the order sent.
 */
#include "core/app/CMDParser.h"

#include <climits>
#include <cstdlib>

#include "core/app/StringUtil.h"

void CMDParser::init(const char* answer) {
  cursor = 0;
  count = 0;
  items = StringUtil::strSplit(answer ? answer : "", "|", &count);
}

std::string CMDParser::next() {
  const int index = cursor;
  if (cursor < INT_MAX) ++cursor;
  // The bound is the split capacity, not count, and the cursor has already advanced even when an
  // empty text is returned.
  if (!items || index < 0 || index >= StringUtil::kSplitCapacity) return {};
  return items[index];
}

int CMDParser::readRepeat() {
  const std::string field = next();
  // strtol reads the leading integer like atoi but reports overflow instead of wrapping.
  const long value = std::strtol(field.c_str(), nullptr, 10);
  // Clamps before narrowing: "3000000000" yields 2147483647.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void CMDParser::readDate(std::string* out, int n) {
  for (int i = 0; i < n; ++i)
    out[i] = next();
}

void CMDParser::readDate(std::string& out) {
  out = next();
}

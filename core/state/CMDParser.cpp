/*
 * Splits one server answer into fields and hands them out in order through a single cursor. init
 * replaces the fields and rewinds the cursor; after that each read takes the next field, so
 * callers must read in the order the answer lists them.
 */
#include "core/state/CMDParser.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/state/StringUtil.h"
#include "engine/base/Log.h"

void CMDParser::init(const char* answer) {
  cursor = 0;
  count = 0;
  const char* text = answer ? answer : "";
  items = StringUtil::strSplit(text, "|", &count);
  const size_t length = std::strlen(text);
  trailingEmpty = length > 0 && text[length - 1] == '|' && count < StringUtil::kSplitCapacity;
}

int CMDParser::remainingFields() const {
  return std::max(0, count + (trailingEmpty ? 1 : 0) - cursor);
}

int CMDParser::readRecordCount(int recordFields) {
  const int announced = readRepeat();
  // The count field is already consumed here, so only fields after it are divided. With 7 left and
  // 3 per record, 7 / 3 gives 2, and an announced 5 becomes 2.
  const int present = recordFields > 0 ? remainingFields() / recordFields : 0;
  const int records = std::clamp(announced, 0, present);
  if (records != announced) {
    kv::log("answer: count %d, but %d complete records of %d fields", announced, present,
            recordFields);
  }
  return records;
}

std::string CMDParser::next() {
  const int index = cursor;
  // The cursor also moves on past the end, which is why remainingFields clamps at 0.
  if (cursor < INT_MAX) ++cursor;
  if (!items || index < 0 || index >= StringUtil::kSplitCapacity) return {};
  return items[index];
}

int CMDParser::readRepeat() {
  const std::string field = next();
  // strtol reads the leading integer like atoi but reports overflow instead of wrapping.
  const long value = std::strtol(field.c_str(), nullptr, 10);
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

#include "core/state/CMDParser.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/state/StringUtil.h"
#include "engine/base/Log.h"

void CMDParser::init(const char* answer) {
  cursor = 0;
  count = 0;
  items = StringUtil::strSplit(answer ? answer : "", "|", &count);
}

int CMDParser::fieldsLeft() const {
  return std::max(0, count - cursor);
}

int CMDParser::readRecordCount(int recordFields) {
  const int announced = readRepeat();
  // A record counts once its first field is there: the fields it lacks read as empty texts.
  const int begun = recordFields > 0 ? (fieldsLeft() + recordFields - 1) / recordFields : 0;
  const int records = std::clamp(announced, 0, begun);
  if (records != announced) {
    kv::log("answer: count %d, but %d records of %d fields begun", announced, begun, recordFields);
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

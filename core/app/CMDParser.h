// Sequential reader over one "|"-separated server answer. Reads past the last field (up to and
// beyond the split capacity) yield empty texts and 0, which is how short answers are read.
#pragma once

#include <memory>
#include <string>

class CMDParser {
 public:
  // Splits the answer at "|" and rewinds; a null answer reads as empty.
  void init(const char* answer);
  void init(const std::string& answer) { init(answer.c_str()); }

  // The leading decimal integer of the next field (0 when empty or not numeric).
  int readRepeat();
  // Copies the next `n` fields into out[0..n).
  void readDate(std::string* out, int n);
  // Copies the next field into `out`.
  void readDate(std::string& out);

  int getCount() const { return count; }
  int getCursor() const { return cursor; }

 private:
  std::string next();

  std::unique_ptr<std::string[]> items;
  int count = 0;
  int cursor = 0;
};

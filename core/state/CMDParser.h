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
  // Reads a count field that precedes records of `recordFields` fields each and returns how many
  // of them to read: the count, but never below 0 and never more than the records that have begun
  // in the rest of the answer (a larger count is logged). A last record cut short still counts,
  // its missing fields reading as empty; a hostile count adds no blank records.
  int readRecordCount(int recordFields);
  // Fields the splitter found that are not read yet.
  int fieldsLeft() const;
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

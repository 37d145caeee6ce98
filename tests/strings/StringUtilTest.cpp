// Splitters, the answer reader and the percent-encoder, including texts beyond the capacities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state/CMDParser.h"
#include "core/state/StringUtil.h"
#include "engine/base/Log.h"

namespace {

// Checks the splitters, text replacement, percent-encoding and the answer parser, mostly through
// tables that pair an input with its exact result, so a new case is usually one new row. A trace
// or a streamed text names the row that failed. The parser tests depend on call order, because
// each read starts where the previous one stopped: first the leading count, then the fields of the
// records.
struct SplitCase {
  std::string text;
  std::string separator;
  std::vector<std::string> fields;
};

TEST(StringUtilSplit, CasesTable) {
  // A separator ends a field, so nothing is counted after a final one: "a|b|" has two fields, "|"
  // one empty field and "||" two. An empty text has none, and an empty separator leaves the text
  // whole.
  const std::vector<SplitCase> cases = {
      {"a||b", "|", {"a", "", "b"}},
      {"a|b|", "|", {"a", "b"}},
      {"|a", "|", {"", "a"}},
      {"", "|", {}},
      {"whole", "|", {"whole"}},
      {"|", "|", {""}},
      {"||", "|", {"", ""}},
      {"GO$3.1.0$http://x/y#ON$1.0$z", "#", {"GO$3.1.0$http://x/y", "ON$1.0$z"}},
      {"3.0.9", ".", {"3", "0", "9"}},
      {"한글|日本語", "|", {"한글", "日本語"}},
      {"abc", "", {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text '" + c.text + "' at '" + c.separator + "'");
    for (bool small : {false, true}) {
      // Starts at -1 so that a splitter which never writes the count fails even on the row with
      // zero fields.
      int count = -1;
      auto slots = small ? StringUtil::strSplitSmall(c.text, c.separator, &count)
                         : StringUtil::strSplit(c.text, c.separator, &count);
      // Must stop the test on a mismatch: the loop below indexes the expected fields by this count
      // and would run past their end.
      ASSERT_EQ(count, static_cast<int>(c.fields.size()));
      for (int i = 0; i < count; ++i)
        EXPECT_EQ(slots[i], c.fields[i]);
      // Slots past the count stay empty up to the capacity.
      const int capacity = small ? StringUtil::kSplitSmallCapacity : StringUtil::kSplitCapacity;
      for (int i = count; i < capacity; ++i)
        ASSERT_TRUE(slots[i].empty()) << i;
    }
  }
}

TEST(StringUtilSplit, MoreFieldsThanCapacityKeepsTheFirstAndLogs) {
  for (int capacity : {StringUtil::kSplitSmallCapacity, StringUtil::kSplitCapacity}) {
    std::string text;
    const int fields = capacity + 25;
    // Each field holds its own index, so the first and last slots show that the leading fields
    // were kept, in their places.
    for (int i = 0; i < fields; ++i)
      text += std::to_string(i) + "|";
    kv::LogCapture log;
    int count = 0;
    // The capacity picks the splitter, which works only while the two constants differ.
    auto slots = capacity == StringUtil::kSplitSmallCapacity
                     ? StringUtil::strSplitSmall(text, "|", &count)
                     : StringUtil::strSplit(text, "|", &count);
    EXPECT_EQ(count, capacity);
    EXPECT_EQ(slots[0], "0");
    EXPECT_EQ(slots[capacity - 1], std::to_string(capacity - 1));
    EXPECT_TRUE(log.contains("the rest is dropped"));
  }
}

TEST(StringUtilSplit, ExactlyCapacityFieldsIsNotALoss) {
  std::string text;
  // The text ends in a separator right at the capacity; the empty remainder after it must not be
  // reported as a lost field.
  for (int i = 0; i < StringUtil::kSplitSmallCapacity; ++i)
    text += "x|";
  kv::LogCapture log;
  int count = 0;
  auto slots = StringUtil::strSplitSmall(text, "|", &count);
  EXPECT_EQ(count, StringUtil::kSplitSmallCapacity);
  EXPECT_FALSE(log.contains("dropped"));
}

struct ReplaceCase {
  std::string text, from, to, expected;
};

TEST(StringUtilReplaceAll, CasesTable) {
  // A longer `to` is not searched again, or replacing "a" with "aa" would never end. A shorter one
  // is, and still ends because the text shrinks each time: "aaaa" becomes "aaa", "aa", then "a".
  const std::vector<ReplaceCase> cases = {
      {"pkg/body/item_01/part.png", "part.png", "", "pkg/body/item_01/"},
      {"a-b-c", "-", "+", "a+b+c"},
      {"none", "x", "y", "none"},
      {"", "x", "y", ""},
      {"abc", "", "zz", "abc"},     // empty from: nothing to replace
      {"aXa", "a", "aa", "aaXaa"},  // to contains from: each original one once
      {"aaa", "a", "ba", "bababa"},
      {"xx", "x", "xx", "xxxx"},
      {"aaaa", "aa", "a", "a"},  // a shorter `to`: searched again from the start
      {"aabb", "ab", "", ""},    // a removal that forms a new occurrence removes it too
      {"xaabbx", "ab", "", "xx"},
      {"가나가", "가", "다", "다나다"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.from + " -> " + c.to);
    std::string text = c.text;
    StringUtil::ReplaceAll(text, c.from, c.to);
    EXPECT_EQ(text, c.expected);
  }
}

TEST(UrlEncode, CasesTable) {
  // Encoding goes byte by byte, so one Korean letter gives three escapes. The row with a NUL
  // passes its length, since a plain literal would end there.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a b~", "a%20b~"},
      {"\xEA", "%EA"},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"0|0|000000", "0%7C0%7C000000"},
      {"한", "%ED%95%9C"},
      {"", ""},
      {std::string("\0\x7F", 2), "%00%7F"},
      {"/?&=+", "%2F%3F%26%3D%2B"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(urlencode(in), out) << in;
  EXPECT_EQ(char2hex('\x0A'), "0A");
  // Where char is signed this byte is negative; it must still give exactly two digits.
  EXPECT_EQ(char2hex('\xFF'), "FF");
}

TEST(CMDParser, ReadsRecordsThenEmptyTexts) {
  CMDParser parser;
  parser.init("2|x|y|z");
  EXPECT_EQ(parser.readRepeat(), 2);
  std::string pair[2];
  parser.readDate(pair, 2);
  EXPECT_EQ(pair[0], "x");
  EXPECT_EQ(pair[1], "y");
  std::string one;
  parser.readDate(one);
  EXPECT_EQ(one, "z");
  // Reads beyond the last field keep giving empty texts, and a number read there is 0.
  for (int i = 0; i < 5; ++i) {
    parser.readDate(one);
    EXPECT_EQ(one, "");
  }
  EXPECT_EQ(parser.readRepeat(), 0);
}

TEST(CMDParser, NumbersReadTheirLeadingDigits) {
  // A number too large for int stops at the largest int instead of wrapping.
  const std::vector<std::pair<std::string, int>> cases = {
      {"12abc", 12}, {"", 0}, {"abc", 0}, {"-3", -3}, {" 7", 7}, {"99999999999999", 2147483647}};
  for (const auto& [field, value] : cases) {
    CMDParser parser;
    parser.init(field);
    EXPECT_EQ(parser.readRepeat(), value) << field;
  }
}

// A record count never promises more than the records begun after it: a last record that lacks
// only its trailing fields (a cut final "||") still counts, its missing fields read as empty.
TEST(CMDParser, RecordCountsStopAtTheRecordsBegun) {
  struct Case {
    const char* answer;
    int recordFields;
    int records;
  };
  // The result is the smaller of the stated count and the fields after it divided by the record
  // size, rounded up: "9|a|b|c" with size 2 has three fields, so 2 records. A negative count or a
  // size below 1 gives 0.
  const Case cases[] = {
      {"2|a|b|c|d", 2, 2},   {"9|a|b|c|d", 2, 2},    {"9|a|b|c", 2, 2},   {"3|a|b|", 3, 1},
      {"3|a|b||", 3, 1},     {"-5|a|b|c", 1, 0},     {"999999999", 6, 0}, {"", 3, 0},
      {"1|a||", 3, 1},       {"2147483647|x", 1, 1}, {"1|a|b", 0, 0},     {"9|", 3, 0},
      {"2|a|b|c|d|e", 4, 2}, {"2|a|b|c|d", 4, 1},    {"5||", 2, 1},       {"1|a", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    CMDParser parser;
    parser.init(c.answer);
    EXPECT_EQ(parser.readRecordCount(c.recordFields), c.records);
    // Only the count field is consumed, even when the text is empty or the result is 0, so the
    // first record is read next.
    EXPECT_EQ(parser.getCursor(), 1);
  }
}

// The last record's missing fields read as empty texts.
TEST(CMDParser, APartlyPresentLastRecordReadsItsMissingFieldsAsEmpty) {
  CMDParser parser;
  parser.init("2|a|b|c|d|e");
  ASSERT_EQ(parser.readRecordCount(3), 2);
  std::string first[3], second[3];
  parser.readDate(first, 3);
  parser.readDate(second, 3);
  EXPECT_EQ(first[2], "c");
  EXPECT_EQ(second[0], "d");
  EXPECT_EQ(second[1], "e");
  EXPECT_EQ(second[2], "");
}

TEST(CMDParser, ReadingPastTheCapacityStaysInBounds) {
  CMDParser parser;
  parser.init("1|a");
  std::string out;
  for (int i = 0; i < StringUtil::kSplitCapacity + 50; ++i)
    parser.readDate(out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(parser.readRepeat(), 0);
  // The filler shows that reading past the end overwrites every target with an empty text rather
  // than leaving it untouched.
  std::vector<std::string> many(40, "sentinel");
  parser.readDate(many.data(), 40);
  for (const auto& field : many)
    EXPECT_EQ(field, "");
}

TEST(CMDParser, NullOrEmptyAnswerAndReinit) {
  CMDParser parser;
  EXPECT_EQ(parser.readRepeat(), 0);  // never initialised
  parser.init(static_cast<const char*>(nullptr));
  EXPECT_EQ(parser.getCount(), 0);
  EXPECT_EQ(parser.readRepeat(), 0);
  parser.init("5|q");
  // A new init puts the cursor back at the first field, so one parser can read several answers in
  // turn.
  EXPECT_EQ(parser.getCursor(), 0);
  EXPECT_EQ(parser.readRepeat(), 5);
}

}  // namespace

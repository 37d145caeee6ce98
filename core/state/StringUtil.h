// Text splitting at one-character separators, in-place replacement and the percent-encoding of
// the request parameter. A split result is a fixed-capacity array of texts owned by the caller;
// slots past the reported count read as empty texts.
#pragma once

#include <memory>
#include <string>

class StringUtil {
 public:
  static constexpr int kSplitCapacity = 3000;
  static constexpr int kSplitSmallCapacity = 30;

  // Splits at every occurrence of `separator`. Empty fields between separators and before a
  // leading separator count; a trailing separator adds no empty field; an empty text gives 0.
  // A text with more fields than the capacity keeps the first ones and logs the loss.
  static std::unique_ptr<std::string[]> strSplit(std::string text, std::string separator,
                                                 int* count);
  static std::unique_ptr<std::string[]> strSplitSmall(std::string text, std::string separator,
                                                      int* count);

  // Replaces every occurrence of `from` in `text` by `to`, leftmost first. When `to` is shorter
  // than `from` the text is searched again from the start after each replacement, so an
  // occurrence formed by a replacement is replaced too ("aabb", "ab" -> "" gives ""). Otherwise
  // the search resumes after the inserted `to`, so a `to` that contains `from` is never rescanned
  // and the call always ends. An empty `from` occurs nowhere and leaves the text unchanged.
  static void ReplaceAll(std::string& text, const std::string& from, const std::string& to);

 private:
  static std::unique_ptr<std::string[]> split(const std::string& text, const std::string& separator,
                                              int capacity, int* count);
};

// Percent-encoding: ASCII letters, digits and "-_.~" stay; every other byte becomes "%XX".
std::string urlencode(const std::string& text);
// The byte as two uppercase hexadecimal digits.
std::string char2hex(char byte);

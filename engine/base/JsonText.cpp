#include "engine/base/JsonText.h"

#include <json/json.h>

#include <memory>

namespace kv {

namespace {

// Offset of the first '/' outside a string, or npos. JsonCpp skips comments between an object's
// members even when told not to allow them; a '/' is never valid JSON outside a string.
size_t firstCommentOutsideStrings(const std::string& text) {
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '/') {
      return i;
    }
  }
  return std::string::npos;
}

// The reader's messages on one line.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  return text;
}

}  // namespace

bool parseJsonText(const std::string& text, const JsonDialect& dialect, Json::Value& out,
                   std::string& error) {
  if (!dialect.comments) {
    const size_t at = firstCommentOutsideStrings(text);
    if (at != std::string::npos) {
      error = "a comment at byte " + std::to_string(at) + " (comments are not allowed)";
      out = Json::Value();
      return false;
    }
  }
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = dialect.comments;
  builder["allowTrailingCommas"] = dialect.trailingCommas;
  builder["rejectDupKeys"] = !dialect.duplicateKeys;
  builder["skipBom"] = dialect.byteOrderMark;
  builder["failIfExtra"] = true;
  builder["allowSpecialFloats"] = false;
  builder["stackLimit"] = kJsonDepthLimit;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  bool parsed = false;
  try {
    parsed = reader->parse(text.data(), text.data() + text.size(), &out, &errors);
  } catch (const std::exception& e) {
    errors = e.what();
  }
  if (!parsed) {
    error = oneLine(errors);
    if (error.empty()) error = "not JSON";
    out = Json::Value();
  }
  return parsed;
}

}  // namespace kv

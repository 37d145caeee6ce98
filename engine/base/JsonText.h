// JsonText: reads a whole JSON text into a JsonCpp value, the one JSON reader of the engine (the
// layout files and the intro animation both read through it). Each caller names the dialect it
// accepts; nothing may follow the value, and nesting beyond kJsonDepthLimit is refused.
#pragma once

#include <string>

namespace Json {
class Value;
}

namespace kv {

// Deeper nesting is refused instead of recursing on: no file of ours comes close.
inline constexpr int kJsonDepthLimit = 256;

struct JsonDialect {
  bool comments = false;        // "//" and "/* */" between tokens
  bool trailingCommas = false;  // "[1, 2,]" and "{"a": 1,}"
  bool duplicateKeys = false;   // a key repeated in one object is accepted; the last one counts
  bool byteOrderMark = false;   // a leading UTF-8 byte order mark is skipped
};

// False with the reader's first message in `error` on text that is not JSON of the dialect.
// Never throws (JsonCpp throws rather than fails on some input, such as nesting too deep).
bool parseJsonText(const std::string& text, const JsonDialect& dialect, Json::Value& out,
                   std::string& error);

}  // namespace kv

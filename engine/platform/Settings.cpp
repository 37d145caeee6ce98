/*
 * Keeps typed values in a map that is filled from a text file on first use and goes back to disk
 * only through flush(). The getters, the setters and flush() all start with loadIfNeeded(), which
 * settles the path and parses the file once, until the path changes or is set again. Setters touch
 * memory alone, so a change is lost unless flush() follows. The file is a header line, then one
 * escaped line per key.
 */
#include "engine/platform/Settings.h"

#include <sstream>

#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/platform/FileUtils.h"

namespace kv {

namespace {

// Keys and texts are escaped so that any byte survives one "TYPE KEY=VALUE" line.
std::string escape(const std::string& s) {
  std::string out;
  // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and match c < 0x20; they pass
  // through unchanged.
  for (unsigned char c : s) {
    if (c == '%' || c == '=' || c == '\n' || c == '\r' || c < 0x20) {
      // Room for '%', two hex digits and the closing null: '=' becomes "%3D".
      char buf[4];
      snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // A '%' needs two characters after it. In "%3" i + 2 equals the size, so a cut-off escape
    // fails.
    if (i + 2 >= s.size()) return false;
    char hex[3] = {s[i + 1], s[i + 2], 0};
    char* end = nullptr;
    long v = strtol(hex, &end, 16);
    // strtol has to use both characters; "%4G" stops after the first and is refused.
    if (end != hex + 2) return false;
    out += static_cast<char>(v);
    i += 2;
  }
  return true;
}

constexpr const char* kHeader = "kelvoria-settings 1";
constexpr const char* kFileName = "settings.kv";

}  // namespace

Settings* Settings::getInstance() {
  return Singleton<Settings>::get();
}

void Settings::destroyInstance() {
  Singleton<Settings>::destroy();
}

Settings::Settings() = default;

// Pins the store to this path and forgets the values in memory, flushed or not; the next access
// reads the new file.
void Settings::setFilePath(const std::string& path) {
  m_path = path;
  m_pathSet = true;
  m_values.clear();
  m_loaded = false;
}

void Settings::loadIfNeeded() {
  FileUtils* fu = FileUtils::getInstance();
  if (!m_pathSet) {
    const std::string path = fu->getWritablePath() + kFileName;
    if (path != m_path) {
      m_path = path;
      m_values.clear();
      m_loaded = false;
    }
  }
  if (m_loaded) return;
  // Set before the file is read, so a missing or corrupt one is not tried again at every call.
  m_loaded = true;
  if (!fu->isFileExist(m_path)) return;
  std::string text = fu->getStringFromFile(m_path);
  std::istringstream in(text);
  std::string line;
  // Filled on the side and moved over only after the last line parsed, so a bad line leaves
  // m_values empty.
  std::map<std::string, Value> values;
  bool ok = static_cast<bool>(std::getline(in, line)) && line == kHeader;
  while (ok && std::getline(in, line)) {
    if (line.empty()) continue;
    // The first '=' is the separator, because escape() leaves none inside a key.
    size_t eq = line.find('=');
    if (line.size() < 3 || line[1] != ' ' || eq == std::string::npos) {
      ok = false;
      break;
    }
    char type = line[0];
    std::string key, value;
    if ((type != 'b' && type != 'i' && type != 's') || !unescape(line.substr(2, eq - 2), key) ||
        !unescape(line.substr(eq + 1), value)) {
      ok = false;
      break;
    }
    // If a key occurs twice, the later line wins.
    values[key] = Value{type, value};
  }
  // A damaged file is not half-trusted: every key reads its default.
  if (!ok) {
    log("settings file %s is corrupt; using defaults", m_path.c_str());
    return;
  }
  m_values = std::move(values);
}

bool Settings::getBoolForKey(const std::string& key, bool defaultValue) {
  loadIfNeeded();
  auto it = m_values.find(key);
  // A key stored with another type counts as absent; nothing is converted.
  if (it == m_values.end() || it->second.type != 'b') return defaultValue;
  return it->second.text == "1";
}

int Settings::getIntegerForKey(const std::string& key, int defaultValue) {
  loadIfNeeded();
  auto it = m_values.find(key);
  if (it == m_values.end() || it->second.type != 'i') return defaultValue;
  return static_cast<int>(strtol(it->second.text.c_str(), nullptr, 10));
}

std::string Settings::getStringForKey(const std::string& key, const std::string& defaultValue) {
  loadIfNeeded();
  auto it = m_values.find(key);
  if (it == m_values.end() || it->second.type != 's') return defaultValue;
  return it->second.text;
}

void Settings::setBoolForKey(const std::string& key, bool value) {
  loadIfNeeded();
  m_values[key] = Value{'b', value ? "1" : "0"};
}

void Settings::setIntegerForKey(const std::string& key, int value) {
  loadIfNeeded();
  m_values[key] = Value{'i', std::to_string(value)};
}

void Settings::setStringForKey(const std::string& key, const std::string& value) {
  loadIfNeeded();
  m_values[key] = Value{'s', value};
}

bool Settings::flush() {
  // Load before writing: otherwise a flush() ahead of any read would replace the file's keys with
  // an empty store.
  loadIfNeeded();
  std::string text = std::string(kHeader) + "\n";
  for (auto& [key, v] : m_values)
    text += std::string(1, v.type) + " " + escape(key) + "=" + escape(v.text) + "\n";
  size_t slash = m_path.rfind('/');
  if (slash != std::string::npos)
    FileUtils::getInstance()->createDirectories(m_path.substr(0, slash));
  return FileUtils::getInstance()->writeStringToFile(m_path, text, true);
}

}  // namespace kv

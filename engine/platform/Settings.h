// Settings store: bool, int and text values under keys, kept in one file below the writable
// path ("settings.kv", format in docs/engine.md). flush() writes it atomically; a missing or
// corrupt file means every key reads its default.
#pragma once

#include <map>
#include <string>

namespace kv {

template <class T>
class Singleton;

class Settings {
 public:
  static Settings* getInstance();
  static void destroyInstance();

  bool getBoolForKey(const std::string& key, bool defaultValue = false);
  int getIntegerForKey(const std::string& key, int defaultValue = 0);
  std::string getStringForKey(const std::string& key, const std::string& defaultValue = "");
  void setBoolForKey(const std::string& key, bool value);
  void setIntegerForKey(const std::string& key, int value);
  void setStringForKey(const std::string& key, const std::string& value);
  bool flush();

  // The file this store reads and writes. By default it is the writable path + "settings.kv",
  // taken anew at every read and write: when the writable path changes (a host hands over its
  // folder), the store reads from and writes to the new one, never one and then the other.
  void setFilePath(const std::string& path);
  const std::string& getFilePath() const { return m_path; }

 private:
  friend class Singleton<Settings>;
  Settings();
  void loadIfNeeded();
  struct Value {
    char type;  // 'b', 'i', 's'
    std::string text;
  };
  std::map<std::string, Value> m_values;
  std::string m_path;
  bool m_pathSet = false;  // setFilePath was called; otherwise the path follows the writable path
  bool m_loaded = false;
};

}  // namespace kv

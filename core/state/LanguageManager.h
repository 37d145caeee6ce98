// The string table of the current language: one flat JSON object per language among the assets
// ("ko.json", "en.json", "zh.json", "ja.json"; any other code reads English). Lookup walks the
// members in file order; a missing key, file or broken table gives empty texts. Main thread only.
#pragma once

#include <rapidjson/document.h>

#include <string>

#include "engine/base/Singleton.h"

class LanguageManager {
 public:
  static LanguageManager* getInstance();

  // Loads the table of ZuGlobalVal::LANGUAGE, replacing the current one.
  void setLanguage();
  std::string getStringForKey(const std::string& key) const;
  std::string getLanguage() const;

  // The asset name of a language code's table.
  static const char* tableFileFor(const std::string& code);

 private:
  friend class kv::Singleton<LanguageManager>;
  LanguageManager();
  rapidjson::Document m_document;
};

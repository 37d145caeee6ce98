/*
 * Holds the string table of one language and looks texts up in it by key. The table is loaded on
 * construction from the language code in the shared state, so that code has to be set before the
 * first getInstance. A later change of the code reaches the texts only after another setLanguage,
 * although getLanguage reports it at once.
 */
#include "core/state/LanguageManager.h"

#include <rapidjson/error/en.h>

#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

LanguageManager* LanguageManager::getInstance() {
  return kv::Singleton<LanguageManager>::get();
}

LanguageManager::LanguageManager() {
  setLanguage();
}

const char* LanguageManager::tableFileFor(const std::string& code) {
  if (code == "JA") return "ja.json";
  if (code == "ZH") return "zh.json";
  if (code == "KO") return "ko.json";
  // The match is exact and case-sensitive, so "ja" or an empty code also gets the English table.
  return "en.json";
}

void LanguageManager::setLanguage() {
  // Emptied first, so after a failed load lookups return empty texts, not those of the previous
  // language.
  m_document.SetObject();
  const char* file = tableFileFor(ZuGlobalVal::LANGUAGE);
  std::string text = kv::FileUtils::getInstance()->getStringFromFile(file);
  // Whatever follows the closing brace of the table is not part of it.
  const size_t lastBrace = text.rfind('}');
  if (lastBrace == std::string::npos) {
    kv::log("language table %s is missing or empty", file);
    return;
  }
  text.resize(lastBrace + 1);
  rapidjson::Document parsed;
  parsed.Parse(text.c_str(), text.size());
  if (parsed.HasParseError() || !parsed.IsObject()) {
    kv::log("language table %s is broken: %s at %zu", file,
            parsed.HasParseError() ? rapidjson::GetParseError_En(parsed.GetParseError())
                                   : "not an object",
            parsed.GetErrorOffset());
    return;
  }
  // The swap takes the allocator along with the values, so the strings outlive the local document.
  m_document.Swap(parsed);
}

std::string LanguageManager::getStringForKey(const std::string& key) const {
  if (!m_document.IsObject()) return {};
  for (auto it = m_document.MemberBegin(); it != m_document.MemberEnd(); ++it) {
    const auto& name = it->name;
    if (name.GetStringLength() == key.size() &&
        key.compare(0, key.size(), name.GetString(), name.GetStringLength()) == 0) {
      if (!it->value.IsString()) return {};
      return std::string(it->value.GetString(), it->value.GetStringLength());
    }
  }
  return {};
}

std::string LanguageManager::getLanguage() const {
  return ZuGlobalVal::LANGUAGE;
}

// String tables: any table text gives texts or empty texts for every key asked.
#include <cstdint>
#include <string>

#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The initializer of a function-local static runs once per process, so the folder, the asset
  // root and the language are set up on the first input and kept for later ones.
  static const bool ready = [] {
    std::filesystem::create_directories(kvfuzz::scratch() / "assets");
    kv::FileUtils::getInstance()->setAssetRoot((kvfuzz::scratch() / "assets").string());
    ZuGlobalVal::LANGUAGE = "en";
    return true;
  }();
  (void)ready;
  const std::string table =
      (kvfuzz::scratch() / "assets" / LanguageManager::tableFileFor(ZuGlobalVal::LANGUAGE))
          .string();
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // table before setLanguage() runs.
  std::ofstream(table, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  LanguageManager* strings = LanguageManager::getInstance();
  strings->setLanguage();
  for (const char* key : {"title", "ok", "", "a", "\xff"})
    (void)strings->getStringForKey(key);
  return 0;
}

// The settings file: any content reads as values or defaults; what is read is written back and
// reads the same.
#include <cstdint>
#include <string>

#include "engine/platform/Settings.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = kvfuzz::writeInput("settings.kv", data, size);
  kv::Settings::destroyInstance();
  kv::Settings* settings = kv::Settings::getInstance();
  settings->setFilePath(path);
  const bool flag = settings->getBoolForKey("isFirst", true);
  const int number = settings->getIntegerForKey("count", 7);
  const std::string text = settings->getStringForKey("language", "en");
  settings->setStringForKey("language", text);
  if (!settings->flush()) return 0;
  kv::Settings::destroyInstance();
  settings = kv::Settings::getInstance();
  settings->setFilePath(path);
  if (settings->getBoolForKey("isFirst", true) != flag ||
      settings->getIntegerForKey("count", 7) != number ||
      settings->getStringForKey("language", "en") != text)
    abort();
  kv::Settings::destroyInstance();
  return 0;
}

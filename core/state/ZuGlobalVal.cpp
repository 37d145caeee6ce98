#include "core/state/ZuGlobalVal.h"

#include <json/json.h>

#include <memory>

#include "core/bridge/HostBridge.h"
#include "engine/base/Log.h"

namespace {

// A value of the wrong JSON type must not throw out of start-up: texts take any scalar in its
// text form, anything else counts as missing.
std::string readText(const Json::Value& root, const char* key, const char* missing) {
  // The lookup on a const value yields a null value for an absent key and inserts nothing, so an
  // absent key and an explicit JSON null both end in `missing`.
  const Json::Value& value = root[key];
  if (value.isNull()) return missing;
  if (value.isString()) return value.asString();
  // Numbers and booleans pass here: 480 gives "480" and true gives "true". Null converts to an
  // empty text as well, which is why it is tested first.
  if (value.isConvertibleTo(Json::stringValue)) return value.asString();
  kv::log("getGlobalVal: key %s is not a text", key);
  return missing;
}

int32_t readInt(const Json::Value& root, const char* key, int32_t missing) {
  const Json::Value& value = root[key];
  if (value.isNull()) return missing;
  // No conversion from text: 28 is accepted, while "28" in quotes is logged and gives `missing`. A
  // number outside the int range is refused here too, before asInt() could throw on it.
  if (value.isInt()) return value.asInt();
  kv::log("getGlobalVal: key %s is not an integer", key);
  return missing;
}

}  // namespace

std::string ZuGlobalVal::APP_VERSION = "3.0.9";
std::string ZuGlobalVal::APP_ID = "121230";
std::string ZuGlobalVal::MARKET = "GO";
std::string ZuGlobalVal::OS = "AND";
std::string ZuGlobalVal::LANGUAGE = "EN";
std::string ZuGlobalVal::SCREEN = "640";
std::string ZuGlobalVal::MAC_ADDRESS = "mac";
std::string ZuGlobalVal::APP_TYPE = "G_FREE";
std::string ZuGlobalVal::ACCOUNT = "test";
std::string ZuGlobalVal::HTTP_URL = "http://content.kelvoria.app:8080/sticker309/action";
std::string ZuGlobalVal::LOCAl_PATH = "";
std::string ZuGlobalVal::USER_CODE = "0";
std::string ZuGlobalVal::NICK_NAME = "GUEST";
int32_t ZuGlobalVal::NOTICE_NO = 0;
std::string ZuGlobalVal::GCM = "";
int32_t ZuGlobalVal::android_sdk_version = 0;

std::string ZuGlobalVal::m_quenby = "0";
std::string ZuGlobalVal::m_tarrowine = "0";
std::string ZuGlobalVal::m_ostle = "0";
std::string ZuGlobalVal::m_palvine = "0";
std::string ZuGlobalVal::m_mirrowe = "0";
std::string ZuGlobalVal::m_lumvax = "0";

const std::string ZuGlobalVal::eventQuenby = "quenby";
const std::string ZuGlobalVal::eventTarrowine = "tarrowine";
const std::string ZuGlobalVal::eventOstle = "ostle";
const std::string ZuGlobalVal::eventPalvine = "palvine";
const std::string ZuGlobalVal::eventMirrowe = "mirrowe";
const std::string ZuGlobalVal::eventLumvax = "lumvax";

std::vector<AD_ITEM> ZuGlobalVal::m_vt_ad;

float ZuGlobalVal::SCREEN_SCALE = 0.0f;
float ZuGlobalVal::PANEL_X = 0.0f;
float ZuGlobalVal::PANEL_Y = 0.0f;

int32_t ZuGlobalVal::http_count = 0;

namespace {

// The load-time values, copied right after the definitions above (this file initialises its
// statics in order).
template <typename T>
struct LoadTimeValue {
  // Points at the live static member, so a restore writes straight into it; the value beside it is
  // an independent copy that later assignments don't touch.
  T* member;
  T value;
};
template <typename T>
LoadTimeValue<T> keep(T& member) {
  return {&member, member};
}
// These tables must stay below the member definitions: placed above them, they would copy strings
// not yet constructed. A new resettable member needs an entry in the table of its type, or it
// keeps its last value through a reset.
const std::vector<LoadTimeValue<std::string>> kLoadTimeTexts = {
    keep(ZuGlobalVal::APP_VERSION), keep(ZuGlobalVal::APP_ID),     keep(ZuGlobalVal::MARKET),
    keep(ZuGlobalVal::OS),          keep(ZuGlobalVal::LANGUAGE),   keep(ZuGlobalVal::SCREEN),
    keep(ZuGlobalVal::MAC_ADDRESS), keep(ZuGlobalVal::APP_TYPE),   keep(ZuGlobalVal::ACCOUNT),
    keep(ZuGlobalVal::HTTP_URL),    keep(ZuGlobalVal::LOCAl_PATH), keep(ZuGlobalVal::USER_CODE),
    keep(ZuGlobalVal::NICK_NAME),   keep(ZuGlobalVal::GCM),        keep(ZuGlobalVal::m_quenby),
    keep(ZuGlobalVal::m_tarrowine), keep(ZuGlobalVal::m_ostle),    keep(ZuGlobalVal::m_palvine),
    keep(ZuGlobalVal::m_mirrowe),   keep(ZuGlobalVal::m_lumvax)};
const std::vector<LoadTimeValue<int32_t>> kLoadTimeNumbers = {
    keep(ZuGlobalVal::NOTICE_NO), keep(ZuGlobalVal::android_sdk_version),
    keep(ZuGlobalVal::http_count)};
const std::vector<LoadTimeValue<float>> kLoadTimeMeasures = {
    keep(ZuGlobalVal::SCREEN_SCALE), keep(ZuGlobalVal::PANEL_X), keep(ZuGlobalVal::PANEL_Y)};

template <typename T>
void restore(const std::vector<LoadTimeValue<T>>& values) {
  for (const LoadTimeValue<T>& v : values)
    *v.member = v.value;
}

}  // namespace

void ZuGlobalVal::resetToLoadTimeValues() {
  restore(kLoadTimeTexts);
  restore(kLoadTimeNumbers);
  restore(kLoadTimeMeasures);
  m_vt_ad.clear();
}

void ZuGlobalVal::getGlobal() {
  const std::string text = HostBridge::getGlobalVal();
  kv::log("getGlobalVal :: %s", text.c_str());

  Json::Value root;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  // An array or a bare number is valid JSON too, but looking up a key by name in it would throw,
  // so only an object passes.
  const bool parsed =
      reader->parse(text.data(), text.data() + text.size(), &root, &errors) && root.isObject();
  if (!parsed) {
    kv::log("json error");
    return;
  }

  // The fallbacks here are separate from the load-time defaults: without "lang" the language
  // becomes "KO", although it was "EN" before the call.
  APP_VERSION = readText(root, "version", "none");
  MARKET = readText(root, "market", "GO");
  OS = readText(root, "os", "A");
  LANGUAGE = readText(root, "lang", "KO");
  SCREEN = readText(root, "screen", "480");
  MAC_ADDRESS = readText(root, "mac", "test");
  APP_TYPE = readText(root, "app_type", "test");
  ACCOUNT = readText(root, "account", "");
  HTTP_URL = readText(root, "url", "test");
  m_quenby = readText(root, "quenby", "0");
  m_tarrowine = readText(root, "tarrowine", "0");
  m_ostle = readText(root, "ostle", "0");
  m_palvine = readText(root, "palvine", "0");
  m_mirrowe = readText(root, "mirrowe", "0");
  m_lumvax = readText(root, "lumvax", "0");
  android_sdk_version = readInt(root, "android_sdk_version", 0);

  // Set only after a successful parse; until then the root is empty, and paths built from it are
  // relative.
  LOCAl_PATH = HostBridge::getRootPath();
}

// The process-wide values of the app build, the device, the user and a few shared editor
// measurements: static members only, with load-time defaults. getGlobal() overwrites most of
// them once at start-up from the host's JSON value text. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One ad banner of the start-up answer, its six fields in wire order.
struct AD_ITEM {
  std::string ad_id;  // reported to the server when the banner is tapped
  std::string unused2;
  std::string action;  // "1" opens the shop at a package, "2" opens a web address
  std::string unused4;
  std::string target;   // package id (action "1") or web address (action "2")
  std::string picture;  // banner picture name or address
};

class ZuGlobalVal {
 public:
  ZuGlobalVal() = delete;

  // Reads the host's value text and storage root; on a text that is not a JSON object it logs
  // "json error" and leaves every member as it was.
  static void getGlobal();
  // Every member back to its load-time value, as a new process would have it (tests that start
  // the app more than once in one process).
  static void resetToLoadTimeValues();

  // Build, device and user values.
  static std::string APP_VERSION;
  static std::string APP_ID;
  static std::string MARKET;
  static std::string OS;
  static std::string LANGUAGE;
  static std::string SCREEN;
  static std::string MAC_ADDRESS;
  static std::string APP_TYPE;
  static std::string ACCOUNT;
  static std::string HTTP_URL;
  static std::string LOCAl_PATH;
  static std::string USER_CODE;
  static std::string NICK_NAME;
  static int32_t NOTICE_NO;
  static std::string GCM;
  static int32_t android_sdk_version;

  // Which of the maker's other apps are installed ("0" or "1").
  static std::string m_quenby;
  static std::string m_tarrowine;
  static std::string m_ostle;
  static std::string m_palvine;
  static std::string m_mirrowe;
  static std::string m_lumvax;

  // Event tags: the names of the maker's other apps, compared with package types by the shop.
  static const std::string eventQuenby;
  static const std::string eventTarrowine;
  static const std::string eventOstle;
  static const std::string eventPalvine;
  static const std::string eventMirrowe;
  static const std::string eventLumvax;

  static std::vector<AD_ITEM> m_vt_ad;

  // Editor measurements.
  static float SCREEN_SCALE;
  static float PANEL_X;
  static float PANEL_Y;

  // Id counter shared by canvas items and image buttons (the buttons' registry is their own:
  // ZuImageButton::hs_http_png).
  static int32_t http_count;
};

// Cases shared by the bridge tests of both backends (desktop and JNI): the exact text of every
// host command, with the global values set to known, distinct texts first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/state/HostCommands.h"
#include "core/state/ZuGlobalVal.h"

namespace bridgecases {

struct CommandCase {
  const char* what;
  std::function<std::string()> build;
  std::string text;
};

// U = "U77", N = "닉😀", M = "m:a:c", LANGUAGE = "JA".
inline void setKnownGlobals() {
  ZuGlobalVal::USER_CODE = "U77";
  ZuGlobalVal::NICK_NAME = "닉😀";
  ZuGlobalVal::MAC_ADDRESS = "m:a:c";
  ZuGlobalVal::LANGUAGE = "JA";
}

inline std::vector<CommandCase> commandCases() {
  using H = HostCommands;
  return {
      {"show_intro", [] { return H::showIntro(); }, "show_intro;U77"},
      {"show_banner", [] { return H::showBanner(); }, "show_banner;U77"},
      {"update", [] { return H::update("https://store.example/app"); },
       "update;https://store.example/app"},
      {"floating on", [] { return H::floating(true); }, "floating_on;U77;닉😀;aaa"},
      {"floating off", [] { return H::floating(false); }, "floating_off;U77;닉😀;aaa"},
      {"fullad", [] { return H::fullAd(); }, "fullad;00"},
      {"pre_app_exit", [] { return H::preAppExit(); }, "pre_app_exit;sdfsd"},
      {"finish on", [] { return H::finish(true); }, "finish;on"},
      {"finish off", [] { return H::finish(false); }, "finish;off"},
      {"edit_face", [] { return H::editFace("3"); }, "edit_face;3"},
      {"gallery", [] { return H::gallery(); }, "gallery;U77;닉😀;aaa"},
      {"scan_image", [] { return H::scanImage("/sd/sticker_gallery/a.png"); },
       "scan_image;/sd/sticker_gallery/a.png"},
      {"show_detail_gallery", [] { return H::showDetailGallery(); }, "show_detail_gallery;U77;닉😀"},
      {"chage_language", [] { return H::changeLanguage(); }, "chage_language;JA"},
      {"open_url", [] { return H::openUrl("http://x.example/p?q=1"); },
       "open_url;http://x.example/p?q=1;aaa"},
      // An address from the server cannot add fields or lines to the command.
      {"open_url with separators", [] { return H::openUrl("http://x/a;b\r\nc"); },
       "open_url;http://x/a%3Bbc;aaa"},
      {"install_market", [] { return H::installMarket(ZuGlobalVal::eventOstle); },
       "install_market;ostle"},
      {"review kakao", [] { return H::reviewFromKakao(); }, "review;U77;닉😀;aaa"},
      {"review options", [] { return H::reviewFromOptions(); }, "review;m:a:c;U77;aaa"},
      {"contact_us", [] { return H::contactUs(); }, "contact_us;m:a:c;U77;aaa"},
      {"default", [] { return H::defaultFace(); }, "default;m:a:c;U77;aaa"},
      {"recomm", [] { return H::recomm(); }, "recomm;U77;닉😀;aaa"},
      {"notice", [] { return H::notice(); }, "notice;U77;닉😀;aaa"},
      {"fanpage", [] { return H::fanpage(); }, "fanpage;U77;닉😀;aaa"},
      {"app_ferrow", [] { return H::appFerrow(); }, "app_ferrow;U77;닉😀;aaa"},
      {"app_pirelo", [] { return H::appPirelo(); }, "app_pirelo;U77;닉😀;aaa"},
      {"app_brevik", [] { return H::appBrevik(); }, "app_brevik;U77;닉😀;aaa"},
  };
}

// Values from the server or the host that carry the command's own separator and line breaks.
inline void setHostileGlobals() {
  ZuGlobalVal::USER_CODE = "U;7\n7";
  ZuGlobalVal::NICK_NAME = "닉;\r\n😀;";
  ZuGlobalVal::MAC_ADDRESS = "m;a\nc";
  ZuGlobalVal::LANGUAGE = "J;A";
}

// Every command again with the hostile values, and a ";" in every value a command takes as an
// argument: a value that other fields follow stays one field, its ";" sent as "%3B"; the last
// field of a command goes exactly as received. Line breaks are dropped from every field.
inline std::vector<CommandCase> hostileCommandCases() {
  using H = HostCommands;
  const std::string u = "U%3B77", n = "닉%3B😀%3B", m = "m%3Bac";  // followed by other fields
  return {
      {"show_intro", [] { return H::showIntro(); }, "show_intro;U;77"},
      {"show_banner", [] { return H::showBanner(); }, "show_banner;U;77"},
      {"update", [] { return H::update("https://store.example/app;ref=kv\n"); },
       "update;https://store.example/app;ref=kv"},
      {"floating on", [] { return H::floating(true); }, "floating_on;" + u + ";" + n + ";aaa"},
      {"floating off", [] { return H::floating(false); }, "floating_off;" + u + ";" + n + ";aaa"},
      {"fullad", [] { return H::fullAd(); }, "fullad;00"},
      {"pre_app_exit", [] { return H::preAppExit(); }, "pre_app_exit;sdfsd"},
      {"finish on", [] { return H::finish(true); }, "finish;on"},
      {"finish off", [] { return H::finish(false); }, "finish;off"},
      {"edit_face", [] { return H::editFace("3;x"); }, "edit_face;3;x"},
      {"gallery", [] { return H::gallery(); }, "gallery;" + u + ";" + n + ";aaa"},
      {"scan_image", [] { return H::scanImage("/sd/a;b\r.png"); }, "scan_image;/sd/a;b.png"},
      {"show_detail_gallery", [] { return H::showDetailGallery(); },
       "show_detail_gallery;" + u + ";닉;😀;"},
      {"chage_language", [] { return H::changeLanguage(); }, "chage_language;J;A"},
      {"open_url", [] { return H::openUrl("intent:#Intent;scheme=kv;end\r\n"); },
       "open_url;intent:#Intent%3Bscheme=kv%3Bend;aaa"},
      {"install_market", [] { return H::installMarket("ostle;x"); }, "install_market;ostle;x"},
      {"review kakao", [] { return H::reviewFromKakao(); }, "review;" + u + ";" + n + ";aaa"},
      {"review options", [] { return H::reviewFromOptions(); }, "review;" + m + ";" + u + ";aaa"},
      {"contact_us", [] { return H::contactUs(); }, "contact_us;" + m + ";" + u + ";aaa"},
      {"default", [] { return H::defaultFace(); }, "default;" + m + ";" + u + ";aaa"},
      {"recomm", [] { return H::recomm(); }, "recomm;" + u + ";" + n + ";aaa"},
      {"notice", [] { return H::notice(); }, "notice;" + u + ";" + n + ";aaa"},
      {"fanpage", [] { return H::fanpage(); }, "fanpage;" + u + ";" + n + ";aaa"},
      {"app_ferrow", [] { return H::appFerrow(); }, "app_ferrow;" + u + ";" + n + ";aaa"},
      {"app_pirelo", [] { return H::appPirelo(); }, "app_pirelo;" + u + ";" + n + ";aaa"},
      {"app_brevik", [] { return H::appBrevik(); }, "app_brevik;" + u + ";" + n + ";aaa"},
  };
}

}  // namespace bridgecases

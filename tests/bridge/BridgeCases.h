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

// Every command again with the hostile values: each value stays one field on one line, its ";"
// sent as "%3B". Commands that take their value as an argument get a hostile one too.
inline std::vector<CommandCase> hostileCommandCases() {
  const std::vector<std::pair<std::string, std::string>> encoded = {
      {"U77", "U%3B77"},
      {"닉😀", "닉%3B😀%3B"},
      {"m:a:c", "m%3Bac"},
      {"chage_language;JA", "chage_language;J%3BA"}};
  std::vector<CommandCase> out;
  for (CommandCase c : commandCases()) {
    for (const auto& [plain, safe] : encoded) {
      for (size_t at = c.text.find(plain); at != std::string::npos;
           at = c.text.find(plain, at + safe.size()))
        c.text.replace(at, plain.size(), safe);
    }
    out.push_back(std::move(c));
  }
  using H = HostCommands;
  out.push_back({"update with separators", [] { return H::update("https://s/a;b\nc"); },
                 "update;https://s/a%3Bbc"});
  out.push_back(
      {"edit_face with separators", [] { return H::editFace("3;x"); }, "edit_face;3%3Bx"});
  out.push_back({"scan_image with separators", [] { return H::scanImage("/sd/a;b\r.png"); },
                 "scan_image;/sd/a%3Bb.png"});
  out.push_back({"install_market with separators", [] { return H::installMarket("ostle;x"); },
                 "install_market;ostle%3Bx"});
  return out;
}

}  // namespace bridgecases

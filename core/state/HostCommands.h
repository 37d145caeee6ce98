// The texts of every command sent to the host through native_order, built in one place: one
// function per command, fields joined by ";". Values named by the command (user code, nickname,
// MAC address, language) are read from ZuGlobalVal when the text is built. A value that other
// fields follow goes through field(), so it cannot shift them; the last field of a command goes
// through lastField(), exactly as received. No value can add lines to a command. It sits with the
// shared state it reads, so the bridge below stays a plain channel.
#pragma once

#include <string>

class HostCommands {
 public:
  static std::string showIntro();                          // "show_intro;" U
  static std::string showBanner();                         // "show_banner;" U
  static std::string update(const std::string& address);   // "update;" address
  static std::string floating(bool on);                    // "floating_on;"/"floating_off;" U;N;aaa
  static std::string fullAd();                             // "fullad;00"
  static std::string preAppExit();                         // "pre_app_exit;sdfsd"
  static std::string finish(bool floatingOn);              // "finish;on" / "finish;off"
  static std::string editFace(const std::string& faceNo);  // "edit_face;" faceNo
  static std::string gallery();                            // "gallery;" U;N;aaa
  static std::string scanImage(const std::string& fullPath);      // "scan_image;" path
  static std::string showDetailGallery();                         // "show_detail_gallery;" U;N
  static std::string changeLanguage();                            // "chage_language;" LANGUAGE
  static std::string openUrl(const std::string& address);         // "open_url;" address ";aaa"
  static std::string installMarket(const std::string& eventTag);  // "install_market;" tag
  static std::string reviewFromKakao();                           // "review;" U;N;aaa
  static std::string reviewFromOptions();                         // "review;" M;U;aaa
  static std::string contactUs();                                 // "contact_us;" M;U;aaa
  static std::string defaultFace();                               // "default;" M;U;aaa
  static std::string recomm();                                    // "recomm;" U;N;aaa
  static std::string notice();                                    // "notice;" U;N;aaa
  static std::string fanpage();                                   // "fanpage;" U;N;aaa
  static std::string appFerrow();                                 // "app_ferrow;" U;N;aaa
  static std::string appPirelo();                                 // "app_pirelo;" U;N;aaa
  static std::string appBrevik();                                 // "app_brevik;" U;N;aaa

  // One value as one field that others follow: ";" becomes "%3B", line feeds and carriage
  // returns are dropped.
  static std::string field(const std::string& value);
  // The last field of a command: line feeds and carriage returns are dropped, nothing else.
  static std::string lastField(const std::string& value);

 private:
  // NAME + U;N;aaa and NAME + M;U;aaa, the two shapes most commands share.
  static std::string withUserAndNick(const char* name);
  static std::string withMacAndUser(const char* name);
};

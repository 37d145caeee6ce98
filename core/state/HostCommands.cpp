#include "core/state/HostCommands.h"

#include "core/state/ZuGlobalVal.h"

namespace {
constexpr const char* kFiller = ";aaa";
constexpr const char* kEncodedSeparator = "%3B";
}  // namespace

// Values come from the server (user code, nickname, addresses) or the host. One that other
// fields follow must stay one ";"-separated field: a ";" inside it would shift the fields after
// it, so it goes percent-encoded (a browser reads an address the same). The last field of a
// command shifts nothing and goes exactly as received, so that the host gets an address built on
// ";" (an Android "intent:" address) or a path holding one unchanged. Line breaks, which no such
// value holds and which would split the command, are dropped from every field.
std::string HostCommands::field(const std::string& value) {
  std::string out;
  for (char c : lastField(value)) {
    if (c == ';')
      out += kEncodedSeparator;
    else
      out += c;
  }
  return out;
}

std::string HostCommands::lastField(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

std::string HostCommands::withUserAndNick(const char* name) {
  // The name must bring its own trailing ";", as none is inserted after it. With user code 12 and
  // nickname Bo, "gallery;" gives "gallery;12;Bo;aaa". An empty value keeps its separators, so the
  // field positions hold: "gallery;;;aaa" when both are empty.
  return name + field(ZuGlobalVal::USER_CODE) + ";" + field(ZuGlobalVal::NICK_NAME) + kFiller;
}

std::string HostCommands::withMacAndUser(const char* name) {
  return name + field(ZuGlobalVal::MAC_ADDRESS) + ";" + field(ZuGlobalVal::USER_CODE) + kFiller;
}

std::string HostCommands::showIntro() {
  return "show_intro;" + lastField(ZuGlobalVal::USER_CODE);
}

std::string HostCommands::showBanner() {
  return "show_banner;" + lastField(ZuGlobalVal::USER_CODE);
}

std::string HostCommands::update(const std::string& address) {
  return "update;" + lastField(address);
}

std::string HostCommands::floating(bool on) {
  return withUserAndNick(on ? "floating_on;" : "floating_off;");
}

std::string HostCommands::fullAd() {
  return "fullad;00";
}

std::string HostCommands::preAppExit() {
  return "pre_app_exit;sdfsd";
}

std::string HostCommands::finish(bool floatingOn) {
  return floatingOn ? "finish;on" : "finish;off";
}

std::string HostCommands::editFace(const std::string& faceNo) {
  return "edit_face;" + lastField(faceNo);
}

std::string HostCommands::gallery() {
  return withUserAndNick("gallery;");
}

std::string HostCommands::scanImage(const std::string& fullPath) {
  return "scan_image;" + lastField(fullPath);
}

std::string HostCommands::showDetailGallery() {
  return "show_detail_gallery;" + field(ZuGlobalVal::USER_CODE) + ";" +
         lastField(ZuGlobalVal::NICK_NAME);
}

std::string HostCommands::changeLanguage() {
  return "chage_language;" + lastField(ZuGlobalVal::LANGUAGE);
}

std::string HostCommands::openUrl(const std::string& address) {
  // The filler stays outside field(), which would turn its leading ";" into "%3B" and merge it
  // with the address.
  return "open_url;" + field(address) + kFiller;
}

std::string HostCommands::installMarket(const std::string& eventTag) {
  return "install_market;" + lastField(eventTag);
}

std::string HostCommands::reviewFromKakao() {
  return withUserAndNick("review;");
}

std::string HostCommands::reviewFromOptions() {
  // Shares its command name with reviewFromKakao but not its fields: the first is the MAC address
  // here and the user code there.
  return withMacAndUser("review;");
}

std::string HostCommands::contactUs() {
  return withMacAndUser("contact_us;");
}

std::string HostCommands::defaultFace() {
  return withMacAndUser("default;");
}

std::string HostCommands::recomm() {
  return withUserAndNick("recomm;");
}

std::string HostCommands::notice() {
  return withUserAndNick("notice;");
}

std::string HostCommands::fanpage() {
  return withUserAndNick("fanpage;");
}

std::string HostCommands::appFerrow() {
  return withUserAndNick("app_ferrow;");
}

std::string HostCommands::appPirelo() {
  return withUserAndNick("app_pirelo;");
}

std::string HostCommands::appBrevik() {
  return withUserAndNick("app_brevik;");
}

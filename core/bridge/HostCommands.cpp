/*
 * Builds command texts for the host: a command word, then fields separated by ";". Values such as
 * the user code are read from ZuGlobalVal at the time of the call, so a text built earlier does
 * not follow later changes. Two helpers produce a shared four-part shape; the other functions join
 * their parts directly. Nothing is sent from here.
 */
#include "core/bridge/HostCommands.h"

#include "core/app/ZuGlobalVal.h"

namespace {
constexpr const char* kFiller = ";aaa";
}

// `name` has to bring its own trailing ";", while kFiller brings a leading one: "gallery;" with
// user 12 and nickname Ann gives "gallery;12;Ann;aaa".
std::string HostCommands::withUserAndNick(const char* name) {
  return name + ZuGlobalVal::USER_CODE + ";" + ZuGlobalVal::NICK_NAME + kFiller;
}

std::string HostCommands::withMacAndUser(const char* name) {
  return name + ZuGlobalVal::MAC_ADDRESS + ";" + ZuGlobalVal::USER_CODE + kFiller;
}

std::string HostCommands::showIntro() {
  return "show_intro;" + ZuGlobalVal::USER_CODE;
}

std::string HostCommands::showBanner() {
  return "show_banner;" + ZuGlobalVal::USER_CODE;
}

std::string HostCommands::update(const std::string& address) {
  return "update;" + address;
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
  return "edit_face;" + faceNo;
}

std::string HostCommands::gallery() {
  return withUserAndNick("gallery;");
}

std::string HostCommands::scanImage(const std::string& fullPath) {
  return "scan_image;" + fullPath;
}

// Ends after the nickname with no filler, so it has three parts where gallery() has four.
std::string HostCommands::showDetailGallery() {
  return "show_detail_gallery;" + ZuGlobalVal::USER_CODE + ";" + ZuGlobalVal::NICK_NAME;
}

std::string HostCommands::changeLanguage() {
  return "chage_language;" + ZuGlobalVal::LANGUAGE;
}

// The address travels as one ";"-separated field and comes from the server: a ";" inside it
// would add fields of its own, so it goes percent-encoded (a browser reads it the same); line
// breaks cannot be part of an address and are dropped.
std::string HostCommands::openUrl(const std::string& address) {
  // For example "a;b" becomes "open_url;a%3Bb;aaa". A "%" is copied as it is, so an address
  // already percent-encoded is not encoded twice.
  std::string field;
  for (char c : address) {
    if (c == ';')
      field += "%3B";
    else if (c != '\r' && c != '\n')
      field += c;
  }
  return "open_url;" + field + kFiller;
}

std::string HostCommands::installMarket(const std::string& eventTag) {
  return "install_market;" + eventTag;
}

std::string HostCommands::reviewFromKakao() {
  return withUserAndNick("review;");
}

// Same command word as reviewFromKakao but other fields: MAC address and user code here, user code
// and nickname there.
std::string HostCommands::reviewFromOptions() {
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

// This and the two below differ in the command word alone; a change to withUserAndNick reaches
// them all.
std::string HostCommands::appFerrow() {
  return withUserAndNick("app_ferrow;");
}

std::string HostCommands::appPirelo() {
  return withUserAndNick("app_pirelo;");
}

std::string HostCommands::appBrevik() {
  return withUserAndNick("app_brevik;");
}

#include "tools/content-server/Catalogue.h"

#include <json/json.h>

#include <fstream>
#include <initializer_list>

namespace kvserver {

namespace {

constexpr const char* kCatalogueFile = "/catalogue.json";

// A catalogue value must not hold the answer's field separator or a line break.
bool isFieldSafe(const std::string& value) {
  return value.find_first_of("|\r\n") == std::string::npos;
}

bool readText(const Json::Value& object, const char* key, std::string& out, std::string& error,
              const std::string& where) {
  const Json::Value& v = object[key];
  if (v.isNull()) {
    out.clear();
    return true;
  }
  if (!v.isString() && !v.isNumeric()) {
    error = where + "." + key + " is not a text";
    return false;
  }
  out = v.asString();
  if (!isFieldSafe(out)) {
    error = where + "." + key + " holds \"|\" or a line break";
    return false;
  }
  return true;
}

std::string absolute(const std::string& address, const std::string& baseUrl) {
  if (address.empty() || address.find("://") != std::string::npos) return address;
  return baseUrl + (address[0] == '/' ? "" : "/") + address;
}

// Answers are built as field lists and joined once, so an empty first field keeps its place.
void append(std::vector<std::string>& out, std::initializer_list<std::string> fields) {
  out.insert(out.end(), fields.begin(), fields.end());
}

std::string join(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '|';
    out += fields[i];
  }
  return out;
}

}  // namespace

bool Catalogue::load(const std::string& dir, std::string& error) {
  const std::string file = dir + kCatalogueFile;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file;
    return false;
  }
  Json::Value root;
  Json::CharReaderBuilder builder;
  std::string parseError;
  if (!Json::parseFromStream(builder, in, &root, &parseError) || !root.isObject()) {
    error = file + ": " + (parseError.empty() ? "not a JSON object" : parseError);
    return false;
  }
  *this = Catalogue();
  const Json::Value& startup = root["startup"];
  for (const auto& n : startup["notices"]) {
    Notice notice;
    if (!readText(n, "type", notice.type, error, "notice") ||
        !readText(n, "markets", notice.markets, error, "notice")) {
      return false;
    }
    notices.push_back(notice);
  }
  for (const auto& a : startup["ads"]) {
    Ad ad;
    if (!readText(a, "id", ad.id, error, "ad") || !readText(a, "action", ad.action, error, "ad") ||
        !readText(a, "target", ad.target, error, "ad") ||
        !readText(a, "picture", ad.picture, error, "ad")) {
      return false;
    }
    ads.push_back(ad);
  }
  if (!readText(startup, "user_code", userCode, error, "startup") ||
      !readText(startup, "nickname", nickname, error, "startup") ||
      !readText(startup, "notice_no", noticeNo, error, "startup")) {
    return false;
  }
  for (const auto& b : root["banners"]) {
    Banner banner;
    if (!readText(b, "link", banner.link, error, "banner") ||
        !readText(b, "action", banner.action, error, "banner") ||
        !readText(b, "image", banner.image, error, "banner")) {
      return false;
    }
    banners.push_back(banner);
  }
  for (const auto& p : root["packages"]) {
    Package pk;
    for (auto [key, field] : {std::pair{"code", &pk.code},
                              {"subtitle", &pk.subtitle},
                              {"title", &pk.title},
                              {"type", &pk.type},
                              {"category", &pk.category},
                              {"flag", &pk.flag},
                              {"icon", &pk.icon},
                              {"preview", &pk.preview},
                              {"archive", &pk.archive}}) {
      if (!readText(p, key, *field, error, "package")) return false;
    }
    packages.push_back(pk);
  }
  return true;
}

std::optional<std::string> Catalogue::answer(const std::string& command, const std::string&,
                                             const std::string& baseUrl) const {
  if (command == "CMD001") return startupAnswer(baseUrl);
  if (command == "CMD004") return packageAnswer(baseUrl);
  if (command == "CMD008") return bannerAnswer(baseUrl);
  if (command == "CMD006") return std::string("1");
  if (command == "CMD202" || command == "CMD900") return std::string("ok");
  return std::nullopt;
}

std::string Catalogue::startupAnswer(const std::string& baseUrl) const {
  std::vector<std::string> out;
  append(out, {std::to_string(notices.size())});
  for (const auto& n : notices)
    append(out, {n.type, "", n.markets, ""});
  append(out, {std::to_string(ads.size())});
  for (const auto& a : ads)
    append(out, {a.id, "", a.action, "", a.target, absolute(a.picture, baseUrl)});
  append(out, {"", "", userCode, nickname, noticeNo.empty() ? "0" : noticeNo, "", "", "", "", ""});
  return join(out);
}

std::string Catalogue::packageAnswer(const std::string& baseUrl) const {
  std::vector<std::string> out;
  append(out, {std::to_string(packages.size())});
  for (const auto& p : packages) {
    append(out, {p.code, "", p.subtitle, p.title, p.type, p.category, p.flag, "", "", "",
                 absolute(p.icon, baseUrl), absolute(p.preview, baseUrl),
                 absolute(p.archive, baseUrl), "0", "0", "", ""});
  }
  return join(out);
}

std::string Catalogue::bannerAnswer(const std::string& baseUrl) const {
  std::vector<std::string> out;
  append(out, {std::to_string(banners.size())});
  for (const auto& b : banners)
    append(out, {b.link, b.action, absolute(b.image, baseUrl)});
  return join(out);
}

}  // namespace kvserver

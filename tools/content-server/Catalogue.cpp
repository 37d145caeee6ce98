/*
 * Loads the catalogue's JSON into plain members and turns them into the field lists that answer
 * commands. load() has to succeed first; answer() and the builders behind it are const and only
 * read what it stored. Catalogue texts pass through readText(), which refuses the "|" separator
 * and line breaks, so join() can put fields together without escaping. Language choice and address
 * building wait until an answer is built, because both depend on the request.
 */
#include "tools/content-server/Catalogue.h"

#include <json/json.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>

namespace kvserver {

namespace {

constexpr const char* kCatalogueFile = "/catalogue.json";
constexpr int kFormat = 1;
constexpr const char* kFallbackLanguage = "en";
// Ads and banners with this action open their target as a web page.
constexpr const char* kWebAction = "2";

// A catalogue value must not hold the answer's field separators or a line break.
bool isFieldSafe(const std::string& value) {
  return value.find_first_of("|\r\n") == std::string::npos;
}

// Reads the value at `key` as text (numbers are written in decimal). Missing: empty.
bool readText(const Json::Value& object, const char* key, std::string& out, std::string& error,
              const std::string& where) {
  // Anything but an object counts as having no such key, so a missing "user" block reads as empty
  // texts instead of failing.
  const Json::Value& v = object.isObject() ? object[key] : Json::Value::nullSingleton();
  out.clear();
  if (v.isNull()) return true;
  // A whole number is accepted in place of a string: 12 becomes "12". Fractions, booleans, arrays
  // and nested objects end in the error below.
  if (v.isIntegral()) {
    out = std::to_string(v.asLargestInt());
  } else if (v.isString()) {
    out = v.asString();
  } else {
    error = where + "." + key + " is not a text";
    return false;
  }
  // Checked after the conversion and before the caller keeps the value, since one stray "|" would
  // shift the fields that follow it in an answer.
  if (!isFieldSafe(out)) {
    error = where + "." + key + " holds \"|\" or a line break";
    return false;
  }
  return true;
}

// Accepts either one text for all languages, kept in `plain`, or an object with a text per
// language, kept in `byLanguage`. Entries are appended, so `out` has to start empty. An error
// names the full path, such as "ad.target.ko".
bool readLocalized(const Json::Value& object, const char* key, Catalogue::Text& out,
                   std::string& error, const std::string& where) {
  const Json::Value& v = object[key];
  if (!v.isObject()) return readText(object, key, out.plain, error, where);
  for (const auto& language : v.getMemberNames()) {
    std::string text;
    if (!readText(v, language.c_str(), text, error, where + "." + key)) return false;
    out.byLanguage.emplace_back(language, text);
  }
  return true;
}

// An update notice's market list: "MARKET$VERSION$ADDRESS" entries joined by "#".
bool readMarkets(const Json::Value& notice, std::string& out, std::string& error) {
  const Json::Value& markets = notice["markets"];
  // Without an array the value is taken as an already joined list, which is why "#" and "$" are
  // let through here but refused inside single entries.
  if (!markets.isArray()) return readText(notice, "markets", out, error, "notice");
  out.clear();
  for (const auto& m : markets) {
    std::string market, version, url;
    if (!readText(m, "market", market, error, "notice.markets") ||
        !readText(m, "version", version, error, "notice.markets") ||
        !readText(m, "url", url, error, "notice.markets")) {
      return false;
    }
    // The three parts are checked in one go; either character inside a part would be read as the
    // start of another part or entry.
    if ((market + version + url).find_first_of("#$") != std::string::npos) {
      error = "notice.markets holds \"#\" or \"$\"";
      return false;
    }
    // Even an entry with three empty parts adds "$$", so `out` is empty only before the first one.
    // Two entries A, 1, u and B, 2, v give "A$1$u#B$2$v".
    if (!out.empty()) out += '#';
    out += market + "$" + version + "$" + url;
  }
  return true;
}

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Answers are built as field lists and joined once, so an empty first field keeps its place.
void append(std::vector<std::string>& out, std::initializer_list<std::string> fields) {
  out.insert(out.end(), fields.begin(), fields.end());
}

std::string join(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    // The separator depends on the index, not on whether `out` is still empty: the fields "", "a",
    // "" give "|a|" and keep their positions.
    if (i) out += '|';
    out += fields[i];
  }
  return out;
}

}  // namespace

// Tries the wanted language, then English, then the first entry. With "ko" and "en" present, "KO"
// gives the Korean text and "fr" the English one. Only the request's language is lowered, so
// catalogue keys match when written in lower case.
std::string Catalogue::Text::in(const std::string& language) const {
  if (byLanguage.empty()) return plain;
  const std::string wanted = lowerCase(language);
  for (const auto& [lang, text] : byLanguage) {
    if (lang == wanted) return text;
  }
  for (const auto& [lang, text] : byLanguage) {
    if (lang == kFallbackLanguage) return text;
  }
  return byLanguage.front().second;
}

// Reads the whole file in a fixed order and stops at the first bad value, with `error` naming it.
// Unreadable files, broken JSON and unknown formats are refused before the old contents are
// cleared; a later failure leaves the members read so far.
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
  // A file without a format number is accepted as the current format.
  if (root.isMember("format") && root["format"].asInt() != kFormat) {
    error = file + ": unknown format " + root["format"].toStyledString();
    return false;
  }
  *this = Catalogue();
  if (!readText(root, "files_path", filesPath, error, "catalogue")) return false;
  // The default goes in before front() and back() are used, as both need a non-empty string. The
  // slashes added next turn "data" into "/data/", while "/" stays as it is.
  if (filesPath.empty()) filesPath = kDefaultFilesPath;
  if (filesPath.front() != '/') filesPath.insert(0, "/");
  if (filesPath.back() != '/') filesPath += '/';

  // A missing list is a null value, which iterates zero times, so each of the lists may be left
  // out.
  for (const auto& n : root["notices"]) {
    Notice notice;
    if (!readText(n, "type", notice.type, error, "notice") ||
        !readMarkets(n, notice.markets, error)) {
      return false;
    }
    notices.push_back(notice);
  }
  for (const auto& a : root["ads"]) {
    Ad ad;
    if (!readText(a, "id", ad.id, error, "ad") || !readText(a, "action", ad.action, error, "ad") ||
        !readLocalized(a, "target", ad.target, error, "ad") ||
        !readLocalized(a, "image", ad.picture, error, "ad")) {
      return false;
    }
    ads.push_back(ad);
  }
  if (!readText(root["user"], "code", userCode, error, "user") ||
      !readText(root["user"], "nickname", nickname, error, "user") ||
      !readText(root, "notice_no", noticeNo, error, "catalogue")) {
    return false;
  }
  for (const auto& b : root["banners"]) {
    Banner banner;
    if (!readLocalized(b, "link", banner.link, error, "banner") ||
        !readText(b, "action", banner.action, error, "banner") ||
        !readLocalized(b, "image", banner.image, error, "banner")) {
      return false;
    }
    banners.push_back(banner);
  }
  for (const auto& p : root["packages"]) {
    Package pk;
    if (!readLocalized(p, "title", pk.title, error, "package") ||
        !readLocalized(p, "subtitle", pk.subtitle, error, "package")) {
      return false;
    }
    // Pairs each JSON key with the member it fills. The first entry spells out std::pair so that
    // the list's element type can be deduced; the pointers aim into this round's `pk`, which is
    // copied into the list only after they are used.
    for (auto [key, field] : {std::pair{"code", &pk.code},
                              {"type", &pk.type},
                              {"category", &pk.category},
                              {"flag", &pk.flag},
                              {"icon", &pk.icon},
                              {"preview", &pk.preview},
                              {"archive", &pk.archive},
                              {"price", &pk.price},
                              {"downloads", &pk.downloads}}) {
      if (!readText(p, key, *field, error, "package")) return false;
    }
    packages.push_back(pk);
  }
  return true;
}

// Picks the builder for a command; the remaining known commands get fixed texts that don't depend
// on the catalogue.
std::optional<std::string> Catalogue::answer(const std::string& command,
                                             const std::string& language,
                                             const std::string& serverUrl) const {
  if (command == "CMD001") return startupAnswer(language, serverUrl);
  if (command == "CMD004") return packageAnswer(language, serverUrl);
  if (command == "CMD008") return bannerAnswer(language, serverUrl);
  if (command == "CMD006") return std::string("1");
  if (command == "CMD202" || command == "CMD900") return std::string("ok");
  return std::nullopt;
}

std::string Catalogue::address(const std::string& name, const std::string& serverUrl) const {
  // An empty name stays empty, so a picture that isn't set is not answered as the address of the
  // files folder. A name with its own scheme is passed on unchanged.
  if (name.empty() || name.find("://") != std::string::npos) return name;
  // The files path ends with a slash, so one leading slash of the name is dropped: "a.png" and
  // "/a.png" give the same address.
  return serverUrl + filesPath + (name[0] == '/' ? name.substr(1) : name);
}

std::string Catalogue::target(const std::string& action, const std::string& name,
                              const std::string& serverUrl) const {
  return action == kWebAction ? address(name, serverUrl) : name;
}

// Each list is preceded by its count, so a reader knows where the next part begins: four fields
// per notice, six per ad, then ten closing fields. One notice and one ad make 1 + 4 + 1 + 6 + 10 =
// 22 fields. Empty strings hold positions and can't be removed.
std::string Catalogue::startupAnswer(const std::string& language,
                                     const std::string& serverUrl) const {
  std::vector<std::string> out;
  append(out, {std::to_string(notices.size())});
  for (const auto& n : notices)
    append(out, {n.type, "", n.markets, ""});
  append(out, {std::to_string(ads.size())});
  for (const auto& a : ads) {
    append(out, {a.id, "", a.action, "", target(a.action, a.target.in(language), serverUrl),
                 address(a.picture.in(language), serverUrl)});
  }
  append(out, {"", "", userCode, nickname, noticeNo.empty() ? "0" : noticeNo, "", "", "", "", ""});
  return join(out);
}

std::string Catalogue::packageAnswer(const std::string& language,
                                     const std::string& serverUrl) const {
  std::vector<std::string> out;
  append(out, {std::to_string(packages.size())});
  for (const auto& p : packages) {
    // Seventeen fields per package, with the subtitle ahead of the title; two packages give 1 + 34
    // = 35 fields. Price and downloads fall back to "0" so those positions hold a value.
    append(out, {p.code, "", p.subtitle.in(language), p.title.in(language), p.type, p.category,
                 p.flag, "", "", "", address(p.icon, serverUrl), address(p.preview, serverUrl),
                 address(p.archive, serverUrl), p.price.empty() ? "0" : p.price,
                 p.downloads.empty() ? "0" : p.downloads, "", ""});
  }
  return join(out);
}

std::string Catalogue::bannerAnswer(const std::string& language,
                                    const std::string& serverUrl) const {
  std::vector<std::string> out;
  append(out, {std::to_string(banners.size())});
  for (const auto& b : banners) {
    // Three fields per banner; with no banners the whole answer is "0".
    append(out, {target(b.action, b.link.in(language), serverUrl), b.action,
                 address(b.image.in(language), serverUrl)});
  }
  return join(out);
}

}  // namespace kvserver

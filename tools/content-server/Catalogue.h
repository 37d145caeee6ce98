// The content server's catalogue: the start-up answer, the banners and the packages read from
// DIR/catalogue.json (format 1, the sample's format; docs/network.md), and the command answers
// built from them ("|"-separated lines). Relative picture and archive names, and the relative
// web targets of ads and banners (action "2"), are answered as addresses below the files path of
// the server the request came to, so they name whatever port it runs on. Titles, pictures and
// targets may be given per language; the request's LANGUAGE header picks one.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kvserver {

class Catalogue {
 public:
  struct Notice {
    std::string type;     // "1": update notice
    std::string markets;  // entries "MARKET$VERSION$ADDRESS" separated by "#"
  };
  // A text given once, or per language ("ko", "en", "zh", "ja").
  struct Text {
    std::string plain;
    std::vector<std::pair<std::string, std::string>> byLanguage;
    std::string in(const std::string& language) const;
  };
  struct Ad {
    std::string id, action;
    Text target, picture;
  };
  struct Banner {
    Text link;
    std::string action;
    Text image;
  };
  struct Package {
    std::string code;
    Text subtitle, title;
    std::string type, category, flag, icon, preview, archive, price, downloads;
  };

  static constexpr const char* kDefaultFilesPath = "/files/";

  // Reads DIR/catalogue.json. False with a reason when it is missing or malformed.
  bool load(const std::string& dir, std::string& error);

  // The answer to a command; nullopt for a command the server does not know. `serverUrl` is
  // "http://HOST:PORT" as the request reached the server.
  std::optional<std::string> answer(const std::string& command, const std::string& language,
                                    const std::string& serverUrl) const;

  // URL path below which the folder DIR/files is served; starts and ends with "/".
  std::string filesPath = kDefaultFilesPath;

  std::vector<Notice> notices;
  std::vector<Ad> ads;
  std::string userCode, nickname, noticeNo;
  std::vector<Banner> banners;
  std::vector<Package> packages;

 private:
  std::string address(const std::string& name, const std::string& serverUrl) const;
  // An ad's or banner's target: a package code as it stands, a web target (action "2") as an
  // address.
  std::string target(const std::string& action, const std::string& name,
                     const std::string& serverUrl) const;
  std::string startupAnswer(const std::string& language, const std::string& serverUrl) const;
  std::string packageAnswer(const std::string& language, const std::string& serverUrl) const;
  std::string bannerAnswer(const std::string& language, const std::string& serverUrl) const;
};

}  // namespace kvserver

// The content server's catalogue: the start-up answer, the banners and the packages read from a
// catalogue folder, and the command answers built from them ("|"-separated lines). Addresses
// that are relative in the catalogue are answered below the address the request came to.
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
  struct Ad {
    std::string id, action, target, picture;
  };
  struct Banner {
    std::string link, action, image;
  };
  struct Package {
    std::string code, subtitle, title, type, category, flag, icon, preview, archive;
  };

  // Reads DIR/catalogue.json. False with a reason when it is missing or malformed.
  bool load(const std::string& dir, std::string& error);

  // The answer to a command; nullopt for a command the server does not know.
  std::optional<std::string> answer(const std::string& command, const std::string& parameter,
                                    const std::string& baseUrl) const;

  std::vector<Notice> notices;
  std::vector<Ad> ads;
  std::string userCode, nickname, noticeNo;
  std::vector<Banner> banners;
  std::vector<Package> packages;

 private:
  std::string startupAnswer(const std::string& baseUrl) const;
  std::string packageAnswer(const std::string& baseUrl) const;
  std::string bannerAnswer(const std::string& baseUrl) const;
};

}  // namespace kvserver

// The storage path rules: archive and cache names from server addresses, and the names refused
// because they could reach another file (not a plain name, hidden, one of the core's own files, an
// address too long for the splitter).
#include <gtest/gtest.h>

#include "core/state/ZuGlobalVal.h"
#include "core/store/ZuStorage.h"

namespace {

struct NameCase {
  std::string url;
  std::string archive;  // the name under "kelvoria/", empty: refused
  std::string cached;   // the name under "kelvoria/.cache/", empty: refused
};

std::string deepUrl(int parts) {
  std::string url = "http:/";  // "http:" and "" are two parts already
  for (int i = 2; i < parts - 1; ++i)
    url += "/d";
  return url + "/last.zip";
}

}  // namespace

TEST(ZuStorage, NamesFromAddresses) {
  ZuGlobalVal::LOCAl_PATH = "/root/";
  const std::vector<NameCase> cases = {
      {"http://host/a/20130129_pranz_churining.zip", "20130129_pranz_churining.zip",
       "20130129_pranz_churining.zip"},
      {"http://host/a/b/", "b", "b"},
      {"http://host/a/..", "", ""},
      {"http://host/a/.", "", ""},
      {"http://host/a/.pk.zip.part", "", ""},
      {"http://host/a/.package", "", ""},
      {"http://host/a/history_body.txt", "", "history_body.txt"},
      {"http://host/a/default.zip", "", "default.zip"},
      {"http://host/a/default_en.zip", "", "default_en.zip"},
      {"http://host/a/..\\x.zip", "", ""},
      {"http://host/a/tab\tname.zip", "", ""},
      {"", "", ""},
      {"///", "", ""},
      {deepUrl(29), "last.zip", "last.zip"},
      {deepUrl(30), "", ""},
      {deepUrl(31), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ZuStorage* storage = ZuStorage::getInstance();
    EXPECT_EQ(storage->getDownloadPath(c.url),
              c.archive.empty() ? "" : "/root/kelvoria/" + c.archive);
    EXPECT_EQ(storage->getCachePath(c.url),
              c.cached.empty() ? "" : "/root/kelvoria/.cache/" + c.cached);
    EXPECT_FALSE(storage->isInstalled(c.url));
  }
  EXPECT_EQ(ZuStorage::getPartialPath("/root/kelvoria/pk.zip"), "/root/kelvoria/.pk.zip.part");
  EXPECT_EQ(ZuStorage::getPendingMarkerPath("/root/kelvoria/pk.zip"),
            "/root/kelvoria/.pk.zip.marker");
  ZuGlobalVal::LOCAl_PATH.clear();
}

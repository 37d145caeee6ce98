// String tables: the shipped four tables, the choice of file by language code, lookup order,
// bytes after the closing brace, and missing or broken tables.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/state/LanguageManager.h"
#include "core/state/ZuGlobalVal.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

namespace {

namespace fs = std::filesystem;

std::string assetDir() {
  return std::string(KELVORIA_SOURCE_DIR) + "/assets";
}

// Every key the screens look up.
const std::vector<std::string>& usedKeys() {
  // The list is built once, on the first call, and later calls return a reference to the same
  // vector.
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k = {
        "intro_cpp_text00",   "intro_cpp_text01",     "editor_title",        "editor_title01",
        "editor_title02",     "edit_cpp_text01",      "shop_list_text00",    "shop_detail_text00",
        "shop_detail_text01", "option_text10",        "option_text13",       "option_text15",
        "option_text16",      "option_language",      "language_title",      "kakao_popup_text00",
        "kakao_popup_text01", "install_popup_text00", "install_popup_text01"};
    // The loops append one digit after a fixed 0, giving face_popup_text00 to face_popup_text04.
    // Keys from 10 upwards do not fit that pattern and are written out.
    for (int i = 0; i <= 4; ++i)
      k.push_back("face_popup_text0" + std::to_string(i));
    for (int i = 0; i <= 9; ++i)
      k.push_back("option_text0" + std::to_string(i));
    for (const char* n : {"00", "05", "06", "07", "09", "10", "11", "12", "13", "14"}) {
      k.push_back(std::string("shop_detail_cpp_text") + n);
    }
    return k;
  }();
  return keys;
}

// Parses the file directly instead of going through LanguageManager, so duplicate keys and the
// order in the file stay visible to the caller.
std::vector<std::string> keysOf(const std::string& file) {
  std::ifstream in(assetDir() + "/" + file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  rapidjson::Document doc;
  doc.Parse(text.c_str());
  EXPECT_FALSE(doc.HasParseError()) << file;
  std::vector<std::string> keys;
  // GetObject requires an object. For anything else the empty list makes the caller's comparison
  // fail instead.
  if (!doc.IsObject()) return keys;
  for (const auto& member : std::as_const(doc).GetObject()) {
    // Copied into a string because the document that owns the name is destroyed on return.
    keys.emplace_back(member.name.GetString());
    // The type is tested first, as the length may only be asked of a string.
    EXPECT_TRUE(member.value.IsString() && member.value.GetStringLength() > 0)
        << file << ": " << member.name.GetString();
  }
  return keys;
}

class LanguageTables : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRoot = kv::FileUtils::getInstance()->getAssetRoot();
    savedLanguage = ZuGlobalVal::LANGUAGE;
    kv::FileUtils::getInstance()->setAssetRoot(assetDir());
  }
  // The root and language are restored before setLanguage(), so the table left for later tests is
  // the one that belongs to them.
  void TearDown() override {
    kv::FileUtils::getInstance()->setAssetRoot(savedRoot);
    ZuGlobalVal::LANGUAGE = savedLanguage;
    LanguageManager::getInstance()->setLanguage();
  }
  // setLanguage() picks the table from the global, so the assignment must come first. Tests
  // rewrite a table and load the same code again, relying on a new read of the file each time.
  static std::string load(const std::string& code, const std::string& key) {
    ZuGlobalVal::LANGUAGE = code;
    LanguageManager::getInstance()->setLanguage();
    return LanguageManager::getInstance()->getStringForKey(key);
  }
  std::string savedRoot, savedLanguage;
};

TEST_F(LanguageTables, FourTablesHoldTheSameKeysAndNoEmptyText) {
  const auto en = keysOf("en.json");
  ASSERT_FALSE(en.empty());
  EXPECT_EQ(std::set<std::string>(en.begin(), en.end()).size(), en.size()) << "duplicate key";
  for (const char* other : {"ko.json", "zh.json", "ja.json"}) {
    // Vectors are compared, so the other tables must have the same keys in the same order. This
    // also carries the check for duplicates over to them.
    EXPECT_EQ(keysOf(other), en) << other;
  }
  // Checked in one direction only: a table may hold keys that are not in the list.
  for (const auto& key : usedKeys()) {
    EXPECT_NE(std::find(en.begin(), en.end(), key), en.end()) << key;
  }
}

TEST_F(LanguageTables, LanguageCodeChoosesTheTable) {
  // Unknown and empty codes fall back to English. Codes are case-sensitive, so "ko" gets
  // "Language" and not the Korean title.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"KO", "언어"},     {"EN", "Language"}, {"ZH", "语言"},    {"JA", "言語"},
      {"FR", "Language"}, {"", "Language"},   {"ko", "Language"}};
  for (const auto& [code, title] : cases) {
    EXPECT_EQ(load(code, "language_title"), title) << code;
    // The code is kept as given even when the English table stands in for it.
    EXPECT_EQ(LanguageManager::getInstance()->getLanguage(), code);
  }
  EXPECT_EQ(load("KO", "no_such_key"), "");
  // One letter short of language_title: a key must match whole, not by its beginning.
  EXPECT_EQ(load("KO", "language_titl"), "");
  EXPECT_EQ(load("KO", "editor_title"), "Kelvoria");
}

// Tables written to a temporary asset folder.
class CustomTables : public LanguageTables {
 protected:
  void SetUp() override {
    // The base saves the current asset root, so it has to run before the root is pointed at the
    // temporary folder.
    LanguageTables::SetUp();
    // The process id keeps test programs running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("kelvoria_tables_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    kv::FileUtils::getInstance()->setAssetRoot(dir.string());
  }
  void TearDown() override {
    // The base goes first, so the root no longer points at the folder when it is deleted.
    LanguageTables::TearDown();
    fs::remove_all(dir);
  }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next load. Opening it also discards what an earlier case wrote.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  fs::path dir;
};

TEST_F(CustomTables, BytesAfterTheClosingBraceAreIgnored) {
  // An array, not a pointer, so that sizeof counts the bytes after the embedded null. Subtracting
  // 1 drops only the terminator, and the explicit length keeps the string from ending at \0.
  const char kText[] = "{\"a\":\"1\",\"b\":\"2\"}\n\0garbage, not json\r\n";
  write("en.json", std::string(kText, sizeof kText - 1));
  EXPECT_EQ(load("EN", "a"), "1");
  EXPECT_EQ(load("EN", "b"), "2");
}

TEST_F(CustomTables, FirstMemberInFileOrderWins) {
  write("ja.json", R"({"k":"first","k":"second","x":"y"})");
  EXPECT_EQ(load("JA", "k"), "first");
}

TEST_F(CustomTables, MissingOrBrokenTablesAreEmpty) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ko.json", ""},                 // empty file
      {"ko.json", "{\"a\":\"1\""},     // no closing brace
      {"ko.json", "{\"a\":\"1\",}"},   // not JSON
      {"ko.json", "[{\"a\":\"1\"}]"},  // cut after the brace: still not an object
      {"ko.json", "{\"a\":1}"},        // a value that is not a text
  };
  for (const auto& [file, text] : cases) {
    write(file, text);
    // A new capture for each case, so that a report about the previous table cannot satisfy the
    // check.
    kv::LogCapture log;
    EXPECT_EQ(load("KO", "a"), "") << text;
    // A value that is not a text is a table that parsed; the others are reported.
    if (text != "{\"a\":1}") {
      // Stops at "is" because the rest of the message depends on what is wrong with the table.
      EXPECT_TRUE(log.contains("language table ko.json is")) << text;
    }
  }
  // Covers the absent file apart from the empty one in the list above. Both give the same message.
  fs::remove(dir / "ko.json");
  kv::LogCapture log;
  EXPECT_EQ(load("KO", "a"), "");
  EXPECT_TRUE(log.contains("language table ko.json is missing or empty"));
}

}  // namespace

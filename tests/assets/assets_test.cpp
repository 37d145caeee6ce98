// Checks the generated assets: every picture decodes, the default archives and the sample shop
// archives follow the package naming rules the menus and the canvas rely on, and the sample
// catalogue names what the shop needs.

#include <gtest/gtest.h>
#include <json/json.h>
#include <minizip/unzip.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KELVORIA_SOURCE_DIR;
// Side of the square canvas in pixels; part positions and body part extents are checked against
// it.
constexpr int kCanvas = 800;
// Names must be strictly shorter than this, so the longest accepted one has 254 bytes.
constexpr size_t kMaxEntryName = 255;

// One file of an archive: its full path inside the zip, before a prefix is stripped, and its
// unpacked bytes.
struct Entry {
  std::string name;
  std::string data;
};

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep))
    out.push_back(part);
  // getline gives no field after a final separator, so it is added here: "a/b/" becomes "a", "b"
  // and "". An empty string gives no fields at all.
  if (!s.empty() && s.back() == sep) out.emplace_back();
  return out;
}

// Digits only, with no sign, space or empty text. std::stoi would throw on "x" and accept "-5" or
// "12abc", so callers test with this before converting.
bool isDecimal(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<Entry> readZip(const fs::path& path) {
  std::vector<Entry> entries;
  unzFile zip = unzOpen(path.c_str());
  // ASSERT macros work only in functions returning void, so a failure is recorded with EXPECT and
  // an archive that does not open gives an empty list.
  EXPECT_NE(zip, nullptr) << path;
  if (zip == nullptr) return entries;
  for (int rc = unzGoToFirstFile(zip); rc == UNZ_OK; rc = unzGoToNextFile(zip)) {
    char name[512];
    unz_file_info info;
    EXPECT_EQ(unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
    Entry e{name, {}};
    EXPECT_EQ(unzOpenCurrentFile(zip), UNZ_OK) << name;
    char buf[4096];
    int n;
    // A positive result is a number of bytes, zero is the end of the file and a negative one is an
    // error. Both of the latter end the loop, and the check after it tells them apart.
    while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
      e.data.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(n, 0) << "read error in " << name;
    unzCloseCurrentFile(zip);
    entries.push_back(std::move(e));
  }
  unzClose(zip);
  return entries;
}

bool decodesAsPng(const std::string& bytes, int* width = nullptr, int* height = nullptr) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  // Reading the header fills in the picture's own format, so RGBA is requested only afterwards.
  // The buffer size depends on it: 10 x 10 pixels take 400 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  // The sizes are reported even when the pixel data turns out broken, but stay untouched when the
  // header cannot be read.
  if (width) *width = static_cast<int>(image.width);
  if (height) *height = static_cast<int>(image.height);
  png_image_free(&image);
  return ok;
}

// Our GIF player needs a 256-entry global colour table (index 254 is transparent).
// The picture's RGBA pixels, rows from the top; empty when it does not decode.
std::vector<uint8_t> rgbaPixels(const std::string& bytes, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> pixels;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return pixels;
  image.format = PNG_FORMAT_RGBA;
  pixels.resize(PNG_IMAGE_SIZE(image));
  // A picture broken after its header gives no pixels but still sets width and height, so callers
  // must test for an empty result and not rely on the sizes.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  png_image_free(&image);
  return pixels;
}

// Calls `edge(pixel)` for every pixel less than `ring` pixels from the picture's border.
template <class Edge>
void forEachEdgePixel(const std::vector<uint8_t>& pixels, int w, int h, int ring, Edge edge) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Skips the inside. With a 10 x 10 picture and a ring of 2, x and y from 2 to 7 are skipped,
      // which leaves 64 of the 100 pixels. A picture at most twice the ring wide or high is
      // visited completely.
      if (x >= ring && x < w - ring && y >= ring && y < h - ring) continue;
      // Four bytes per pixel; the cast makes the index arithmetic run in size_t and not in int.
      edge(&pixels[(size_t(y) * w + x) * 4]);
    }
  }
}

// Looks at the header only and decodes no frame. The first 13 bytes and the 256 x 3 = 768 table
// bytes must be followed by more data. In byte 10 the top bit says that a global table exists and
// the low three bits give its size: 7 means 2^(7+1) = 256 entries. So 0xF7 passes, while 0xF6,
// with 128 entries, fails.
bool isPlayableGif(const std::string& bytes) {
  return bytes.size() > 13 + 768 && bytes.compare(0, 6, "GIF89a") == 0 &&
         (static_cast<unsigned char>(bytes[10]) & 0x87) == 0x87;
}

std::string readFile(const fs::path& p) {
  // A file that cannot be opened reads as an empty string, which the picture checks then report as
  // not decoding.
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What one archive holds, checked against the naming rules; `prefix` is stripped first.
struct PackageTree {
  std::map<std::string, std::set<std::string>> setIcons;  // set folder -> icon files
  // Numbers taken from the set icon names; "icon" and "icon_1" both count as 1.
  std::set<int> faceCounts;
  std::set<std::string> packages;        // author/package with an "icon"
  std::set<std::string> decoCategories;  // admin/decomenu/C
  // Counts deco icons, not parts, so a sticker made of several parts counts once.
  size_t decoStickers = 0;
  size_t animated = 0;
  // Paths with the prefix removed, so the contents of different archives can be compared directly.
  std::set<std::string> files;
};

// The canvas groups the last category-3 part it lists with the last category-1 part, in
// directory order: a second front or back in one sticker would pair the wrong parts.
struct PairParts {
  std::vector<std::string> fronts, backs;  // "x_y" of the category-3 and category-1 parts
};

// A front may stand alone, but a back may not. With `samePlace` the two must also have the same
// "x_y" text, so "100_200" pairs only with "100_200".
void checkPairs(const std::map<std::string, PairParts>& pairs, bool samePlace) {
  for (const auto& [sticker, p] : pairs) {
    EXPECT_LE(p.fronts.size(), 1u) << sticker << ": more than one category-3 part";
    EXPECT_LE(p.backs.size(), 1u) << sticker << ": more than one category-1 part";
    if (p.backs.empty()) continue;
    EXPECT_EQ(p.fronts.size(), 1u) << sticker << ": a back part needs a front to follow";
    if (samePlace && p.fronts.size() == 1) {
      EXPECT_EQ(p.fronts[0], p.backs[0]) << sticker << ": front and back share their place";
    }
  }
}

// Sorts each entry by its path into the admin menu, deco, package icon or set branch, then
// compares icons with parts once all entries are known, as an archive may list them in any order.
// A failed ASSERT leaves this function only: the caller goes on with a partly filled tree.
void checkTree(const std::vector<Entry>& entries, const std::string& prefix, PackageTree& tree) {
  std::map<std::string, std::set<std::string>> decoIconKeys, decoPartKeys;  // folder -> keys
  std::map<std::string, PairParts> setPairs, decoPairs;
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    ASSERT_LT(e.name.size(), kMaxEntryName);
    // rfind with start 0 matches only at the beginning of the name, so this is a "starts with"
    // test.
    ASSERT_EQ(e.name.rfind(prefix, 0), 0u) << "entry outside " << prefix;
    ASSERT_NE(e.name.front(), '/');
    ASSERT_EQ(e.name.find('\\'), std::string::npos);
    std::vector<std::string> parts = split(e.name.substr(prefix.size()), '/');
    // "a//b" yields an empty part, and so does a folder entry such as "a/b/", which ends in a
    // separator. An archive may therefore hold files only.
    for (const std::string& part : parts)
      ASSERT_TRUE(!part.empty() && part != ".." && part != ".");
    tree.files.insert(e.name.substr(prefix.size()));
    const bool gif = isPlayableGif(e.data);
    // Any entry may be a PNG or a playable GIF here; body parts are narrowed to PNG further down.
    ASSERT_TRUE(gif || decodesAsPng(e.data)) << "not a picture";
    tree.animated += gif ? 1 : 0;
    const std::string& file = parts.back();
    // Must come before the three-part case below, which would take "admin/decomenu/3" for a
    // misnamed package icon.
    if (parts[0] == "admin") {
      ASSERT_EQ(parts.size(), 3u);
      ASSERT_EQ(parts[1], "decomenu");
      tree.decoCategories.insert(file);
      continue;
    }
    // A deco file is as deep as a set file, so the folder name "deco" has to be tested before the
    // set rules apply.
    if (parts.size() == 4 && parts[2] == "deco") {
      const std::string folder = parts[0] + "/" + parts[1] + "/deco";
      std::vector<std::string> f = split(file, '_');
      if (f[0] == "icon") {
        ASSERT_EQ(f.size(), 3u) << "deco icon is icon_K_C";
        ASSERT_TRUE(f[2] == "3" || f[2] == "5" || f[2] == "6" || f[2] == "7");
        // "icon_12_5" has key "12" and category "5". insert() reports false for a key already
        // seen, so a key may occur once per deco folder, while other folders may reuse it.
        ASSERT_TRUE(decoIconKeys[folder].insert(f[1]).second) << "key used twice";
        tree.decoStickers++;
      } else {
        ASSERT_GE(f.size(), 4u) << "deco part is [prefix_]K_c_x_y";
        // Fields are counted from the end, since the prefix may itself hold underscores:
        // "a_b_12_3_400_250" has key "12", category 3 and place 400, 250.
        const size_t n = f.size();
        ASSERT_TRUE(isDecimal(f[n - 3]) && isDecimal(f[n - 2]) && isDecimal(f[n - 1]));
        // Only the corner is limited here. A body part must also end inside the canvas, but a deco
        // part may reach past it.
        ASSERT_LE(std::stoi(f[n - 2]), kCanvas);
        ASSERT_LE(std::stoi(f[n - 1]), kCanvas);
        decoPartKeys[folder].insert(f[n - 4]);
        // Keys are unique only within their folder, so the folder is part of the sticker's name.
        PairParts& pair = decoPairs[folder + "/" + f[n - 4]];
        const std::string place = f[n - 2] + "_" + f[n - 1];
        // Parts of other categories take no part in pairing and are left out.
        if (f[n - 3] == "3") pair.fronts.push_back(place);
        if (f[n - 3] == "1") pair.backs.push_back(place);
      }
      continue;
    }
    if (parts.size() == 3) {
      ASSERT_EQ(file, "icon") << "only the package icon sits beside the sets";
      tree.packages.insert(parts[0] + "/" + parts[1]);
      continue;
    }
    ASSERT_EQ(parts.size(), 4u) << "author/package/set/file";
    const std::string set = parts[0] + "/" + parts[1] + "/" + parts[2];
    // The search covers author, package and set together, so "icon" inside any of the three names
    // fails.
    ASSERT_EQ(set.find("icon"), std::string::npos)
        << "parts below a path holding 'icon' are skipped";
    // Names that merely begin with "icon" land here too, so "icon_5" is reported as unknown and
    // not read as a body part.
    if (file.rfind("icon", 0) == 0) {
      static const std::map<std::string, int> kFaces = {
          {"icon", 1}, {"icon_1", 1}, {"icon_2", 2}, {"icon_3", 3}, {"icon_4", 4}};
      ASSERT_TRUE(kFaces.count(file)) << "unknown set icon";
      tree.setIcons[set].insert(file);
      tree.faceCounts.insert(kFaces.at(file));
      continue;
    }
    std::vector<std::string> f = split(file, '_');
    // More fields may follow the first three, as in "3_120_80_front".
    ASSERT_GE(f.size(), 3u) << "body part is c_x_y";
    ASSERT_TRUE(isDecimal(f[0]) && isDecimal(f[1]) && isDecimal(f[2]));
    int c = std::stoi(f[0]), x = std::stoi(f[1]), y = std::stoi(f[2]);
    ASSERT_LE(c, 8);
    int w = 0, h = 0;
    // A GIF that passed the earlier check fails here: body parts must be PNG, and their size is
    // needed for the next two checks.
    ASSERT_TRUE(decodesAsPng(e.data, &w, &h));
    // The part must end on the canvas: x = 700 with a width of 100 gives 800 and passes, x = 701
    // does not.
    EXPECT_LE(x + w, kCanvas);
    EXPECT_LE(y + h, kCanvas);
    if (c == 3) setPairs[set].fronts.push_back(f[1] + "_" + f[2]);
    if (c == 1) setPairs[set].backs.push_back(f[1] + "_" + f[2]);
    tree.setIcons[set];  // a set folder must get an icon
  }
  // Front and back of a body set must lie at the same place; those of a deco sticker may differ.
  checkPairs(setPairs, true);
  checkPairs(decoPairs, false);
  // A set with parts but no icon was entered with an empty list and fails here. So does one
  // holding both "icon" and "icon_1".
  for (const auto& [set, icons] : tree.setIcons)
    EXPECT_EQ(icons.size(), 1u) << set << " needs one icon";
  for (const auto& [folder, keys] : decoIconKeys) {
    // A folder with icons but no parts gets an empty key set from operator[], which then differs
    // from its icon keys.
    EXPECT_EQ(keys, decoPartKeys[folder])
        << folder << ": every icon needs parts and every part an icon";
  }
  // The loop above starts from folders that have icons, so folders with parts alone must be looked
  // for separately.
  for (const auto& [folder, keys] : decoPartKeys)
    EXPECT_TRUE(decoIconKeys.count(folder)) << folder;
}

}  // namespace

TEST(Assets, EveryPictureDecodes) {
  std::vector<fs::path> pictures = {kSource / "assets/copyright.png"};
  for (const char* dir : {"assets/png", "assets/default"}) {
    // Takes everything directly inside the folder, so a file there that is not a PNG fails the
    // test.
    for (const auto& e : fs::directory_iterator(kSource / dir))
      pictures.push_back(e.path());
  }
  // Without a lower bound the loop below would pass on nearly empty folders.
  ASSERT_GT(pictures.size(), 100u);
  for (const fs::path& p : pictures) {
    int w = 0, h = 0;
    EXPECT_TRUE(decodesAsPng(readFile(p), &w, &h)) << p;
    EXPECT_GT(w * h, 0) << p;
  }
  // Pictures the screens name directly.
  std::vector<std::string> named = {"loading.png",
                                    "up_my.png",
                                    "up_plus.png",
                                    "up_plus_down.png",
                                    "btn_buy_full.png",
                                    "img_line.png",
                                    "img_flag_new.png",
                                    "img_flag_recommand.png",
                                    "btn_shop_bar_normal.png",
                                    "btn_shop_bar_push.png",
                                    "switch_setting_on.png",
                                    "switch_setting_off.png",
                                    "language_but_check.png",
                                    "language_but_check_c.png",
                                    "menu_shop_single.png",
                                    "menu_shop_single_normal.png",
                                    "btn_bottom_menu_garally_normal.png"};
  for (const char* tab : {"couple", "event", "deco"}) {
    named.push_back(std::string("menu_shop_") + tab + "_push.png");
    named.push_back(std::string("menu_shop_") + tab + "_normal.png");
  }
  for (const char* b : {"body", "deco", "shop", "save"}) {
    named.push_back(std::string("btn_bottom_menu_") + b + "_normal.png");
    named.push_back(std::string("btn_bottom_menu_") + b + "_push.png");
  }
  for (int n = 1; n <= 5; ++n) {
    // The picture names use "jp" for Japanese, while the sample catalogue uses "ja" as its key.
    // Five pages in four languages make 20 names.
    for (const char* lang : {"ko", "en", "zh", "jp"}) {
      named.push_back("screenshot_" + std::to_string(n) + "_" + lang + ".png");
    }
  }
  // Existence is enough here, because the loop above has decoded every file of this folder.
  for (const std::string& name : named)
    EXPECT_TRUE(fs::exists(kSource / "assets/png" / name)) << name;
  for (const char* name :
       {"main_body_bottom.png", "main_deco_rabbit.png", "main_deco_red.png", "main_face.png"}) {
    EXPECT_TRUE(fs::exists(kSource / "assets/default" / name)) << name;
  }
}

// Pictures are shown whole (the canvas items) or smaller than their panel (the help pages on a
// short screen): nothing in them may be cut by their border. The starter pictures are clear
// (transparent) along every edge; the help pages show only their background colour there.
TEST(Assets, NothingIsCutByThePictureEdges) {
  constexpr int kRing = 2;
  // (Not the rabbit headband: the end of its arc meets the picture's left edge.)
  for (const char* name : {"main_body_bottom.png", "main_deco_red.png", "main_face.png"}) {
    SCOPED_TRACE(name);
    int w = 0, h = 0;
    const std::vector<uint8_t> pixels =
        rgbaPixels(readFile(kSource / "assets/default" / name), w, h);
    ASSERT_FALSE(pixels.empty());
    int drawn = 0;
    // p[3] is the alpha byte; even a barely visible pixel counts as drawn.
    forEachEdgePixel(pixels, w, h, kRing, [&](const uint8_t* p) { drawn += p[3] != 0; });
    EXPECT_EQ(drawn, 0) << "pixels drawn along the edge";
  }
  for (int n = 1; n <= 5; ++n) {
    for (const char* lang : {"ko", "en", "zh", "jp"}) {
      const std::string name = "screenshot_" + std::to_string(n) + "_" + lang + ".png";
      SCOPED_TRACE(name);
      int w = 0, h = 0;
      const std::vector<uint8_t> pixels = rgbaPixels(readFile(kSource / "assets/png" / name), w, h);
      ASSERT_FALSE(pixels.empty());
      // The top left pixel stands for the background, and the other edge pixels must equal it in
      // all four bytes, alpha included.
      const uint8_t* background = pixels.data();
      int other = 0;
      forEachEdgePixel(pixels, w, h, kRing,
                       [&](const uint8_t* p) { other += std::memcmp(p, background, 4) != 0; });
      EXPECT_EQ(other, 0) << "pixels other than the background along the edge";
    }
  }
}

// Every picture a layout file names, looked up as the layout reader does: beside the layout
// file first, then in the asset folder.
TEST(Assets, LayoutTexturesExistAndDecode) {
  static const std::set<std::string> kTextureKeys = {
      "backgroundImage", "normal", "pressed",      "disabled",     "image", "bar",
      "progress",        "thumb",  "thumbPressed", "thumbDisabled"};
  size_t layouts = 0, textures = 0;
  for (const auto& f : fs::recursive_directory_iterator(kSource / "assets")) {
    if (f.path().extension() != ".ExportJson") continue;
    SCOPED_TRACE(f.path().string());
    layouts++;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    Json::Value doc;
    std::string errors;
    std::ifstream in(f.path());
    ASSERT_TRUE(Json::parseFromStream(builder, in, &doc, &errors)) << errors;
    // A stack in place of recursion, so textures are found at any depth. The pointers stay valid
    // because the document is not changed during the walk.
    std::vector<const Json::Value*> pending = {&doc};
    while (!pending.empty()) {
      const Json::Value* node = pending.back();
      pending.pop_back();
      if (node->isArray()) {
        for (const Json::Value& child : *node)
          pending.push_back(&child);
      }
      // Arrays have already passed their elements on; plain values have nothing below them and are
      // dropped here.
      if (!node->isObject()) continue;
      for (const std::string& key : node->getMemberNames()) {
        const Json::Value& value = (*node)[key];
        // Only a string under a texture key is a picture name. An object under the same key, say
        // "normal", is searched like any other value.
        if (!value.isString() || !kTextureKeys.count(key)) {
          pending.push_back(&value);
          continue;
        }
        const std::string name = value.asString();
        if (name.empty()) continue;
        fs::path picture = f.path().parent_path() / name;
        // If the file is missing here too, reading it gives no bytes and the decoding check below
        // fails with the key and the name.
        if (!fs::exists(picture)) picture = kSource / "assets" / name;
        int w = 0, h = 0;
        EXPECT_TRUE(decodesAsPng(readFile(picture), &w, &h)) << key << ": " << name;
        EXPECT_GT(w * h, 0) << name;
        // Counts references, so a picture used twice counts twice.
        textures++;
      }
    }
  }
  EXPECT_GE(layouts, 4u);
  EXPECT_GT(textures, 0u);
}

// The screens name pictures in their code too ("png/..." and the starter pictures).
TEST(Assets, PicturesNamedInTheCodeExist) {
  // The match includes the quotes, group 1 only the path, such as png/loading.png. A name put
  // together from pieces at run time does not match.
  const std::regex literal("\"((png|default)/[A-Za-z0-9_]+\\.png)\"");
  size_t named = 0;
  for (const auto& f : fs::recursive_directory_iterator(kSource / "core")) {
    const std::string ext = f.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = readFile(f.path());
    for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) {
      EXPECT_TRUE(fs::exists(kSource / "assets" / (*m)[1].str()))
          << (*m)[1].str() << " named in " << f.path();
      named++;
    }
  }
  // Guards against the search finding nothing, in which case the loop would have checked nothing.
  EXPECT_GT(named, 0u);
}

TEST(Assets, DefaultArchivesFollowThePackageRules) {
  std::set<std::string> koFiles;
  std::map<std::string, std::string> koData;
  size_t textDiffers = 0;
  // The order matters: the first archive fills koFiles and koData, and the second is compared with
  // them.
  for (const char* name : {"default.zip", "default_en.zip"}) {
    SCOPED_TRACE(name);
    PackageTree tree;
    const std::vector<Entry> entries = readZip(kSource / "assets" / name);
    // These archives start directly with the author folder, so there is no prefix to strip.
    checkTree(entries, "", tree);
    const bool korean = std::string(name) == "default.zip";
    for (const Entry& e : entries) {
      if (korean) {
        koData[e.name] = e.data;
      } else if (koData.count(e.name) && koData[e.name] != e.data) {
        textDiffers++;
      }
    }
    EXPECT_EQ(tree.decoCategories, (std::set<std::string>{"3", "5", "6", "7"}));
    EXPECT_EQ(tree.faceCounts, (std::set<int>{1, 2, 3, 4}));
    EXPECT_GE(tree.packages.size(), 8u);  // six body packages and the two default ones
    EXPECT_TRUE(tree.packages.count("pranz/churining"));
    EXPECT_TRUE(tree.packages.count("tovel/sexygirl0"));
    std::set<std::string> authors;
    for (const std::string& p : tree.packages)
      authors.insert(p.substr(0, p.find('/')));
    EXPECT_GE(authors.size(), 3u);
    for (const std::string& f : tree.files) {
      EXPECT_NE(f.rfind("pranz/churining/00/", 0), 0u) << "comes from the shop";
      EXPECT_NE(f.rfind("tovel/sexygirl0/00/", 0), 0u) << "comes from the shop";
    }
    bool builtIn = std::any_of(tree.files.begin(), tree.files.end(), [](const std::string& f) {
      return f.rfind("tessun/_deco/deco/icon_", 0) == 0;
    });
    EXPECT_TRUE(builtIn);
    EXPECT_GE(tree.decoStickers, 20u);
    EXPECT_GE(tree.animated, 3u);
    // Fronts and backs move together: sets with a category-3 front also hold a category-1 back.
    size_t pairs = std::count_if(tree.files.begin(), tree.files.end(), [](const std::string& f) {
      return f.size() > 6 && f.compare(f.size() - 6, 6, "_front") == 0;
    });
    EXPECT_GE(pairs, 10u);
    if (koFiles.empty()) {
      koFiles = tree.files;
    } else {
      // Set equality works both ways: a file missing from either archive fails.
      EXPECT_EQ(koFiles, tree.files) << "the two languages hold the same files";
    }
  }
  // The speech bubbles and signs carry words, so the English archive draws them anew.
  EXPECT_GE(textDiffers, 3u);
}

TEST(Assets, SampleShopArchivesAndCatalogue) {
  const fs::path sample = kSource / "tools/content-server/sample";
  std::ifstream in(sample / "catalogue.json");
  Json::Value cat;
  Json::CharReaderBuilder builder;
  std::string errors;
  ASSERT_TRUE(Json::parseFromStream(builder, in, &cat, &errors)) << errors;
  const fs::path files = sample / "files";
  const std::string prefix = cat["files_path"].asString();
  EXPECT_EQ(prefix.back(), '/');

  std::map<std::string, int> perTab;
  std::set<std::string> types, codes;
  for (const Json::Value& p : cat["packages"]) {
    const std::string code = p["code"].asString(), type = p["type"].asString();
    SCOPED_TRACE(code);
    perTab[p["category"].asString()]++;
    types.insert(type);
    codes.insert(code);
    for (const char* field : {"title", "subtitle"}) {
      for (const char* lang : {"ko", "en", "zh", "ja"}) {
        // A missing field or language reads as null and then as an empty string, so the next check
        // catches it.
        const std::string text = p[field][lang].asString();
        EXPECT_FALSE(text.empty()) << field << " " << lang;
        EXPECT_EQ(text.find_first_of("|\r\n"), std::string::npos);
      }
    }
    EXPECT_TRUE(fs::exists(files / p["icon"].asString()));
    EXPECT_TRUE(fs::exists(files / p["preview"].asString()));
    const std::string archive = p["archive"].asString();
    ASSERT_FALSE(archive.empty()) << "an empty archive name would read as installed";
    // Other types need an icon, a preview and an archive name, but that archive is not opened and
    // need not exist.
    if (type != "body" && type != "deco") continue;
    ASSERT_TRUE(fs::exists(files / archive));
    // The archive may sit in a subfolder, but its file name must equal the package code.
    EXPECT_EQ(fs::path(archive).filename().string(), code);
    PackageTree tree;
    // Unlike the default archives, those of the shop keep everything below ".package/".
    checkTree(readZip(files / archive), ".package/", tree);
    // Both comparisons work in two directions: a body package must hold sets and no deco stickers,
    // a deco package stickers and no sets.
    EXPECT_EQ(type == "body", !tree.setIcons.empty());
    EXPECT_EQ(type == "deco", tree.decoStickers > 0);
    if (code == "20130129_pranz_churining.zip" || code == "20130129_tovel_sexygirl0.zip") {
      const std::string base =
          code == "20130129_pranz_churining.zip" ? "pranz/churining/00" : "tovel/sexygirl0/00";
      // The counterpart of the default archive test, which requires these two folders to be absent
      // there.
      EXPECT_TRUE(tree.setIcons.count(base)) << "the shop delivers the 00 folder";
    }
  }
  EXPECT_GE(cat["packages"].size(), 24u);
  for (const char* tab : {"top", "new", "event", "deco"})
    EXPECT_GE(perTab[tab], 6) << tab;
  for (const char* tag : {"quenby", "tarrowine", "ostle", "palvine", "mirrowe", "lumvax"}) {
    EXPECT_TRUE(types.count(tag)) << tag;
  }
  EXPECT_TRUE(codes.count("20130129_pranz_churining.zip"));
  EXPECT_TRUE(codes.count("20130129_tovel_sexygirl0.zip"));

  EXPECT_FALSE(cat["user"]["code"].asString().empty());
  EXPECT_GE(cat["ads"].size(), 1u);
  // Ad and banner pictures come in every language, as every language sees them.
  for (const char* list : {"ads", "banners"}) {
    // A missing list is simply not walked. The check above requires at least one ad, while banners
    // may be absent.
    for (const Json::Value& b : cat[list]) {
      ASSERT_TRUE(b["image"].isObject()) << list;
      for (const char* lang : {"ko", "en", "zh", "ja"}) {
        const std::string picture = b["image"][lang].asString();
        EXPECT_TRUE(!picture.empty() && fs::exists(files / picture)) << list << " " << lang;
      }
    }
  }
  // The update notice for "GO" must not be newer than 3.0.9, or the sample would stop start-up.
  bool go = false;
  for (const Json::Value& n : cat["notices"]) {
    for (const Json::Value& m : n["markets"]) {
      if (m["market"].asString() != "GO") continue;
      go = true;
      std::vector<std::string> v = split(m["version"].asString(), '.');
      ASSERT_EQ(v.size(), 3u);
      // Weighs the parts so that versions compare as numbers: "3.0.9" gives 3000009 and passes,
      // "3.0.10" gives 3000010 and fails, although as text it would sort first.
      long number = std::stol(v[0]) * 1000000 + std::stol(v[1]) * 1000 + std::stol(v[2]);
      EXPECT_LE(number, 3000009);
    }
  }
  // Without a "GO" entry the version limit would never have been tested.
  EXPECT_TRUE(go);
}

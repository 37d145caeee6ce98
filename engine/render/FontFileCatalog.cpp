/*
 * Answers font questions by scanning a list of opened FreeType faces, which is filled once by the
 * first question asked. Loading takes the handed-over files in their given order, then the asset
 * fonts sorted by path, and splits each file into its scalable faces. Every lookup walks that list
 * from the front, so where two faces match equally well, a handed-over file wins over an asset.
 * Answers are copies of a path and face index; the open faces themselves stay inside the catalogue
 * until it is destroyed.
 */
#include "engine/render/FontFileCatalog.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/FontResolver.h"

namespace kv {

namespace {

// A character of the app's first language: the last-resort face should draw Korean.
constexpr char32_t kKoreanProbe = 0xAC00;  // 가

// The lead byte carries the sequence length and the top bits, each following byte six more: 0xAC00
// becomes EA B0 80.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Name records of the Unicode and Windows platforms are UTF-16, big-endian.
std::string utf16beToUtf8(const FT_Byte* bytes, FT_UInt length) {
  std::string out;
  // The length counts bytes, not characters; an odd byte at the end is dropped.
  for (FT_UInt i = 0; i + 1 < length; i += 2) {
    char32_t unit = static_cast<char32_t>(bytes[i] << 8 | bytes[i + 1]);
    if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < length) {
      const auto low = static_cast<char32_t>(bytes[i + 2] << 8 | bytes[i + 3]);
      if (low >= 0xDC00 && low < 0xE000) {
        // A surrogate pair carries ten bits in each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200
        // = 0x1F600. The extra step of two then skips the low half.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    appendUtf8(out, unit);
  }
  return out;
}

// Every family name the face's name table gives (each language's), besides FreeType's own.
std::vector<std::string> familyNames(FT_Face face) {
  std::vector<std::string> names;
  // FreeType's own name goes in first, because addFile() reports the front entry as the face's
  // family.
  if (face->family_name) names.emplace_back(face->family_name);
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
    if (name.name_id != TT_NAME_ID_FONT_FAMILY && name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY)
      continue;
    // Records of other platforms may use other encodings and would come out garbled from the
    // UTF-16 conversion.
    if (name.platform_id != TT_PLATFORM_APPLE_UNICODE && name.platform_id != TT_PLATFORM_MICROSOFT)
      continue;
    std::string text = utf16beToUtf8(name.string, name.string_len);
    if (!text.empty() && std::find(names.begin(), names.end(), text) == names.end())
      names.push_back(std::move(text));
  }
  return names;
}

// "Family:style=Bold" is the family "Family" in the style "Bold"; other properties are ignored.
void splitFontName(const std::string& fontName, std::string& family, std::string& style) {
  // Without a colon the whole string is the family. "Nanum:style=Bold:size=12" gives "Nanum" and
  // "Bold", as the style ends at the next colon.
  const size_t colon = fontName.find(':');
  family = fontName.substr(0, colon);
  style.clear();
  if (colon == std::string::npos) return;
  const std::string key = "style=";
  const size_t at = fontName.find(key, colon);
  if (at == std::string::npos) return;
  const size_t end = fontName.find(':', at);
  style = fontName.substr(at + key.size(),
                          end == std::string::npos ? std::string::npos : end - at - key.size());
}

}  // namespace

bool FontFileCatalog::isFontFile(const std::string& name) {
  std::string ext = std::filesystem::path(name).extension().string();
  // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
  // can hold in non-ASCII names.
  for (char& ch : ext)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// Owns one open FreeType face, closed on destruction. It stays open after loading because
// findCovering() queries its character map.
struct FontFileCatalog::Face {
  FT_Face face = nullptr;
  FontFileRef ref;
  std::vector<std::string> families;
  std::string style;
  ~Face() { FT_Done_Face(face); }
  bool hasFamily(const std::string& family) const {
    return std::any_of(families.begin(), families.end(),
                       [&](const std::string& f) { return FontResolver::sameFamily(f, family); });
  }
};

FontFileCatalog::FontFileCatalog(std::vector<std::string> files) : m_files(std::move(files)) {}

FontFileCatalog::~FontFileCatalog() {
  // Faces must go before the library: FT_Done_FreeType frees any still open, and ~Face would then
  // free them a second time.
  m_faces.clear();
  if (m_library) FT_Done_FreeType(m_library);
}

void FontFileCatalog::load() {
  if (m_loaded) return;
  // Set before the work, so a failed start is not retried; later questions just find an empty
  // list.
  m_loaded = true;
  if (FT_Init_FreeType(&m_library) != 0) {
    m_library = nullptr;
    log("font: FreeType could not start; no fonts");
    return;
  }
  for (const std::string& file : m_files)
    addFile(file);
  // The asset folder's fonts, in name order so every start sees the same catalogue.
  const std::string& assets = FileUtils::getInstance()->getAssetRoot();
  std::vector<std::string> shipped;
  std::error_code error;
  if (!assets.empty()) {
    const std::filesystem::path folder = std::filesystem::path(assets) / kAssetFolder;
    // The error_code forms do not throw: a missing folder leaves the loop unentered, and a failure
    // midway keeps the files found so far. Subfolders are not searched.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
      if (isFontFile(it->path().string())) shipped.push_back(it->path().string());
    }
  }
  std::sort(shipped.begin(), shipped.end());
  for (const std::string& file : shipped)
    addFile(file);
  if (m_faces.empty()) log("font: no font files handed over or among the assets");
}

void FontFileCatalog::addFile(const std::string& path) {
  FT_Face probe = nullptr;
  // Index -1 opens the file only to learn how many faces it holds.
  if (FT_New_Face(m_library, path.c_str(), -1, &probe) != 0 || !probe) {
    log("font: cannot read %s, left out", path.c_str());
    return;
  }
  const FT_Long count = probe->num_faces;
  FT_Done_Face(probe);
  for (FT_Long index = 0; index < count; ++index) {
    // Owned from the start, so each early continue below also closes the face.
    auto face = std::make_unique<Face>();
    if (FT_New_Face(m_library, path.c_str(), index, &face->face) != 0 || !face->face) {
      face->face = nullptr;
      log("font: cannot read face %ld of %s, left out", static_cast<long>(index), path.c_str());
      continue;
    }
    if (!FT_IS_SCALABLE(face->face)) continue;
    // findCovering() passes Unicode values, which FreeType looks up in whichever character map is
    // selected.
    FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
    face->families = familyNames(face->face);
    face->style = face->face->style_name ? face->face->style_name : "";
    face->ref.path = path;
    face->ref.faceIndex = static_cast<int>(index);
    face->ref.family = face->families.empty() ? std::string() : face->families.front();
    m_faces.push_back(std::move(face));
  }
}

std::optional<FontFileRef> FontFileCatalog::findFamily(const std::string& fontName) {
  load();
  std::string family, style;
  splitFontName(fontName, family, style);
  if (family.empty()) return std::nullopt;
  // The asked style, else the family's regular face, else its first.
  const Face* regular = nullptr;
  const Face* first = nullptr;
  for (const auto& face : m_faces) {
    if (!face->hasFamily(family)) continue;
    // An exact style ends the search at once. With Light, Regular and Bold loaded in that order,
    // "Bold" gives Bold and "Heavy" gives Regular; without a Regular face, "Heavy" gives Light.
    // Styles compare like families, so "Semi Bold" matches "SemiBold".
    if (!style.empty() && FontResolver::sameFamily(face->style, style)) return face->ref;
    if (!regular && FontResolver::sameFamily(face->style, "Regular")) regular = face.get();
    if (!first) first = face.get();
  }
  if (regular) return regular->ref;
  if (first) return first->ref;
  return std::nullopt;
}

std::optional<FontFileRef> FontFileCatalog::lastResort() {
  // This call also triggers load(), so the list is filled before the next line reads it.
  if (auto ref = findCovering(kKoreanProbe)) return ref;
  if (!m_faces.empty()) return m_faces.front()->ref;
  return std::nullopt;
}

std::optional<FontFileRef> FontFileCatalog::findCovering(char32_t codepoint) {
  load();
  for (const auto& face : m_faces) {
    // Glyph index 0 means the face lacks the character.
    if (FT_Get_Char_Index(face->face, codepoint) != 0) return face->ref;
  }
  return std::nullopt;
}

}  // namespace kv

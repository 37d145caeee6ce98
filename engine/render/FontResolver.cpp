#include "engine/render/FontResolver.h"

#include <array>
#include <cctype>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/base/Singleton.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/FontFileCatalog.h"

namespace kv {

namespace {

// Tried in order for the default face. Korean first: it is the app's first language, and the
// Korean cut of the CJK face also carries kana and Han characters.
constexpr std::array<const char*, 6> kDefaultFamilies = {"Noto Sans CJK KR", "Noto Sans CJK JP",
                                                         "Noto Sans CJK SC", "Noto Sans CJK TC",
                                                         "NanumGothic",      "Droid Sans Fallback"};

std::string normalisedFamily(const std::string& name) {
  std::string out;
  for (char ch : name) {
    if (ch == ' ' || ch == '-' || ch == '_') continue;
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  }
  return out;
}

}  // namespace

// The catalogue in use: the engine's file catalogue until a host puts another in its place.
struct FontResolver::CatalogSlot {
  std::unique_ptr<FontCatalog> catalog = std::make_unique<FontFileCatalog>();
};

FontCatalog& FontResolver::catalog() {
  return *Singleton<CatalogSlot>::get()->catalog;
}

void FontResolver::setCatalog(std::unique_ptr<FontCatalog> catalog) {
  if (catalog) Singleton<CatalogSlot>::get()->catalog = std::move(catalog);
}

bool FontResolver::sameFamily(const std::string& a, const std::string& b) {
  return normalisedFamily(a) == normalisedFamily(b);
}

std::optional<FontFileRef> FontResolver::defaultFont() {
  for (const char* family : kDefaultFamilies) {
    if (auto ref = catalog().findFamily(family)) return ref;
  }
  std::optional<FontFileRef> ref = catalog().lastResort();
  if (!ref) log("font: no default font found");
  return ref;
}

std::optional<FontFileRef> FontResolver::resolve(const std::string& fontName) {
  if (fontName.empty() || fontName == "null") return defaultFont();
  if (FontFileCatalog::isFontFile(fontName)) {
    // A font shipped among the assets, or an absolute path.
    const std::string path = FileUtils::getInstance()->fullPathForFilename(fontName);
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      FontFileRef ref;
      ref.path = path;
      ref.family = std::filesystem::path(fontName).stem().string();
      return ref;
    }
    log("font: file %s not found, using the default font", fontName.c_str());
    return defaultFont();
  }
  if (auto ref = catalog().findFamily(fontName)) return ref;
  log("font: %s not installed, using the default font", fontName.c_str());
  return defaultFont();
}

std::optional<FontFileRef> FontResolver::findFontCovering(char32_t codepoint) {
  return catalog().findCovering(codepoint);
}

}  // namespace kv

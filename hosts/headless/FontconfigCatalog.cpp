#include "hosts/headless/FontconfigCatalog.h"

#include <fontconfig/fontconfig.h>

#include <memory>

#include "engine/base/FreeWith.h"
#include "engine/render/FontResolver.h"

namespace kvhost {

namespace {

using kv::FontFileRef;

constexpr const char* kLastResortPattern = "sans-serif:lang=ko";

// Fontconfig's configuration lives from the first lookup to the end of the process; FcFini
// at exit returns it, so leak checkers see only our own allocations.
void ensureFontconfig() {
  struct Session {
    Session() { FcInit(); }
    ~Session() { FcFini(); }
  };
  static Session session;
}

std::optional<FontFileRef> refFromPattern(FcPattern* match) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  FontFileRef ref;
  ref.path = reinterpret_cast<const char*>(file);
  int index = 0;
  if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) ref.faceIndex = index;
  FcChar8* family = nullptr;
  if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family)
    ref.family = reinterpret_cast<const char*>(family);
  return ref;
}

// Owners of fontconfig's objects.
using Pattern = std::unique_ptr<FcPattern, kv::FreeWith<FcPatternDestroy>>;
using CharSet = std::unique_ptr<FcCharSet, kv::FreeWith<FcCharSetDestroy>>;

Pattern parsePattern(const char* name) {
  return Pattern(FcNameParse(reinterpret_cast<const FcChar8*>(name)));
}

// Runs fontconfig's substitution and best match; null when nothing matches.
Pattern bestMatch(FcPattern* pattern) {
  ensureFontconfig();
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  return Pattern(FcFontMatch(nullptr, pattern, &result));
}

// The match only counts when one of the face's family names (they include localised ones,
// such as "나눔고딕") is the requested family.
bool matchHasFamily(FcPattern* match, const std::string& family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (value && kv::FontResolver::sameFamily(reinterpret_cast<const char*>(value), family))
      return true;
  }
  return false;
}

}  // namespace

std::optional<FontFileRef> FontconfigCatalog::findFamily(const std::string& fontName) {
  ensureFontconfig();
  const Pattern pattern = parsePattern(fontName.c_str());
  if (!pattern) return std::nullopt;
  FcChar8* requested = nullptr;
  std::string family;
  if (FcPatternGetString(pattern.get(), FC_FAMILY, 0, &requested) == FcResultMatch && requested)
    family = reinterpret_cast<const char*>(requested);
  if (family.empty()) return std::nullopt;
  const Pattern match = bestMatch(pattern.get());
  if (!match || !matchHasFamily(match.get(), family)) return std::nullopt;
  return refFromPattern(match.get());
}

std::optional<FontFileRef> FontconfigCatalog::lastResort() {
  if (const Pattern pattern = parsePattern(kLastResortPattern)) {
    if (const Pattern match = bestMatch(pattern.get())) return refFromPattern(match.get());
  }
  return std::nullopt;
}

std::optional<FontFileRef> FontconfigCatalog::findCovering(char32_t codepoint) {
  ensureFontconfig();
  const Pattern pattern(FcPatternCreate());
  const CharSet chars(FcCharSetCreate());
  if (!pattern || !chars) return std::nullopt;
  FcCharSetAddChar(chars.get(), codepoint);
  FcPatternAddCharSet(pattern.get(), FC_CHARSET, chars.get());
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  const Pattern match = bestMatch(pattern.get());
  if (!match) return std::nullopt;
  // The best match is only the closest face; it may still lack the character.
  FcCharSet* has = nullptr;
  FcBool scalable = FcFalse;
  FcPatternGetBool(match.get(), FC_SCALABLE, 0, &scalable);
  if (scalable && FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &has) == FcResultMatch &&
      FcCharSetHasChar(has, codepoint))
    return refFromPattern(match.get());
  return std::nullopt;
}

}  // namespace kvhost

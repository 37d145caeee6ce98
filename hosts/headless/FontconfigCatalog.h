// The desktop's fonts: fontconfig's families (with styles, "NanumGothic:style=Bold", and
// localised names), its best match for Korean text as the last resort, and any installed
// scalable face for a character. A phone has no fontconfig; its library uses the engine's file
// catalogue instead.
#pragma once

#include "engine/render/FontCatalog.h"

namespace kvhost {

class FontconfigCatalog : public kv::FontCatalog {
 public:
  std::optional<kv::FontFileRef> findFamily(const std::string& fontName) override;
  std::optional<kv::FontFileRef> lastResort() override;
  std::optional<kv::FontFileRef> findCovering(char32_t codepoint) override;
};

}  // namespace kvhost

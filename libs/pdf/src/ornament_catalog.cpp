/*
 * Finds the SVG text for an ornament placed on a page. The placement's own asset is tried first,
 * and a fixed table of built-in drawings, searched by id, stands behind it. The caller gets its
 * own copy of the markup, or nullopt when neither source has the ornament.
 */
#include "vmr/pdf/ornament.hpp"

namespace vmr::pdf {

// The shapes paint with currentColor and name no colour of their own, so whatever draws them must
// supply it. A fifth entry will not compile until the array size is raised.
const std::array<OrnamentCatalogEntry, 4> kOrnamentCatalog{{
    {"crown_torah", "כתר תורה", "Torah Crown", 96, 32,
     R"(<svg viewBox="0 0 120 40"><path d="M18 32 L10 14 L34 22 L60 6 L86 22 L110 14 L102 32 Z" fill="currentColor"/><rect x="20" y="34" width="80" height="3" rx="1.5" fill="currentColor"/><circle cx="60" cy="5" r="3" fill="currentColor"/><circle cx="10" cy="12" r="2.2" fill="currentColor"/><circle cx="110" cy="12" r="2.2" fill="currentColor"/></svg>)"},
    {"menorah_divider", "מנורה ומפריד", "Menorah Divider", 120, 28,
     R"(<svg viewBox="0 0 120 32"><line x1="6" y1="16" x2="42" y2="16" stroke="currentColor" stroke-width="1.4"/><line x1="78" y1="16" x2="114" y2="16" stroke="currentColor" stroke-width="1.4"/><path d="M60 4 L60 26 M48 26 L72 26 M52 8 Q52 17 60 17 Q68 17 68 8 M45 8 Q45 21 60 21 Q75 21 75 8" fill="none" stroke="currentColor" stroke-width="1.5"/></svg>)"},
    {"floral_parasha", "עיטור פרשה", "Floral Parasha", 100, 26,
     R"(<svg viewBox="0 0 100 32"><path d="M50 4 C56 10 56 22 50 28 C44 22 44 10 50 4 Z M38 16 C44 10 56 10 62 16 C56 22 44 22 38 16 Z" fill="currentColor"/><path d="M12 16 Q24 9 34 16 Q24 23 12 16 Z M88 16 Q76 9 66 16 Q76 23 88 16 Z" fill="none" stroke="currentColor" stroke-width="1.4"/><circle cx="50" cy="16" r="2.5" fill="currentColor"/></svg>)"},
    {"star_tailpiece", "חותם מגן דוד", "Star Tailpiece", 48, 48,
     R"(<svg viewBox="0 0 60 60"><polygon points="30,6 51,42 9,42" fill="none" stroke="currentColor" stroke-width="2"/><polygon points="30,54 9,18 51,18" fill="none" stroke="currentColor" stroke-width="2"/><circle cx="30" cy="30" r="3.5" fill="currentColor"/></svg>)"},
}};

// Matches the whole id, case included: "crown_torah" is found, "Crown_Torah" is not. The pointer
// refers into the catalog itself, so the caller must not free it.
const OrnamentCatalogEntry* find_builtin_ornament(std::string_view id) {
  for (const OrnamentCatalogEntry& entry : kOrnamentCatalog)
    if (entry.id == id) return &entry;
  return nullptr;
}

std::optional<std::string> resolve_ornament_markup(const typeset::OrnamentPlacement& placement,
                                                   const AssetMap& ornament_assets) {
  // A path that the map lacks is not an error: control falls through to the catalog, which goes by
  // ornament_id alone.
  if (placement.asset_path && !ornament_assets.empty()) {
    if (const auto* bytes = find_asset(ornament_assets, *placement.asset_path, "ornaments/"))
      return std::string(bytes->begin(), bytes->end());
  }
  if (const auto* entry = find_builtin_ornament(placement.ornament_id))
    return std::string(entry->markup);
  return std::nullopt;
}

}  // namespace vmr::pdf

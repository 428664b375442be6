/*
 * Lists the font families that fontconfig knows, from the system configuration or from a given
 * file. Each font reports one family name, which is repaired, trimmed and gathered in a set, so
 * the result is sorted by bytes and free of duplicates. A failure in fontconfig gives an empty
 * list, not an error.
 */
#include "vmr/app/system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <memory>
#include <set>

#include "vmr/base/utf8.hpp"
#include "vmr/base/white_space.hpp"

namespace vmr::app {

namespace {

// These deleters let unique_ptr free the fontconfig objects on every early return.
struct ConfigDeleter {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
struct ObjectSetDeleter {
  void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); }
};
struct FontSetDeleter {
  void operator()(FcFontSet* f) const { FcFontSetDestroy(f); }
};

void collect_font_family(std::set<std::string>& families, std::string_view reported) {
  std::string name;
  // Broken UTF-8 in a font's name becomes U+FFFD, never a failure.
  for (std::size_t pos = 0; pos < reported.size();) {
    const auto d = utf8::decode(reported, pos);
    utf8::append(name, d.code_point);
    pos += d.length;
  }
  const auto trimmed = utf8::trim_white_space(name);
  // The test follows the trimming, so a name with blanks before its '@' is left out too.
  if (trimmed.empty() || trimmed.front() == '@') return;
  families.emplace(trimmed);
}

}  // namespace

std::vector<std::string> list_system_font_families(
    const std::optional<std::filesystem::path>& config_file) {
  // Declared first and so destroyed last, after the font set that was listed from it.
  std::unique_ptr<FcConfig, ConfigDeleter> own_config;
  // A null configuration makes FcFontList use the current one, which FcInit has loaded.
  FcConfig* config = nullptr;
  if (config_file) {
    own_config.reset(FcConfigCreate());
    if (!own_config ||
        !FcConfigParseAndLoad(own_config.get(),
                              reinterpret_cast<const FcChar8*>(config_file->c_str()), FcTrue) ||
        !FcConfigBuildFonts(own_config.get()))
      return {};
    config = own_config.get();
  } else if (!FcInit()) {
    return {};
  }
  // A pattern without properties matches every font, and the object set limits what is returned to
  // the family name.
  std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
  std::unique_ptr<FcObjectSet, ObjectSetDeleter> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  if (!pattern || !objects) return {};
  std::unique_ptr<FcFontSet, FontSetDeleter> fonts(
      FcFontList(config, pattern.get(), objects.get()));
  if (!fonts) return {};
  std::set<std::string> families;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // Index 0 takes only the first family name of a font that has several. The text belongs to the
    // font set, so it must be copied before that set is freed.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
      collect_font_family(families, reinterpret_cast<const char*>(family));
  }
  return {families.begin(), families.end()};
}

}  // namespace vmr::app

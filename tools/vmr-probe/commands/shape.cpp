// shape --family F --size PT [--weight W] [--features LIST] [--ltr] TEXT...:
// each TEXT shaped as one run with the family's chain and the typography
// features plus LIST (tag or tag=value, comma-separated); one line per run.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "parse_number.hpp"
#include "probe.hpp"
#include "vmr/typeset/fonts/system_faces.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/shaping/run_features.hpp"
#include "vmr/typeset/shaping/shape_run.hpp"

namespace {

using vmr::probe::parse_number;

// Takes one item off the front of the view per turn until nothing is left, so an empty list gives
// empty settings. Tags are passed on unchecked; only values are parsed. For example "liga,ss01=2"
// gives liga with value 1 and ss01 with value 2.
std::optional<vmr::core::FeatureSettings> parse_features(std::string_view list) {
  vmr::core::FeatureSettings out;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    // With no comma left the remainder must be set to empty by hand: npos + 1 wraps to 0, so
    // substr would return the same list again and the loop would not end.
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
    const std::size_t eq = item.find('=');
    // A bare tag counts as switched on, value 1. When there is no "=", eq is npos and substr takes
    // the whole item as the tag.
    vmr::core::OpenTypeFeatureSetting setting{std::string(item.substr(0, eq)), 1};
    if (eq != std::string_view::npos) {
      const auto value = parse_number<std::uint32_t>(item.substr(eq + 1));
      // One bad value rejects the whole list, so the caller never shapes with part of what was
      // asked.
      if (!value) return std::nullopt;
      setting.value = *value;
    }
    out.push_back(std::move(setting));
  }
  return out;
}

// The index in used has two meanings: for Fallback it is a position in chain.fallbacks, for System
// it is the number given to system_face.
std::string face_label(const vmr::typeset::FontChain& chain, const vmr::typeset::FaceUsed& used) {
  using Kind = vmr::typeset::FaceUsed::Kind;
  switch (used.kind) {
    case Kind::Primary:
      return "primary " + chain.primary->face->name;
    case Kind::Fallback:
      return fmt::format("fallback {} {}", used.fallback_index,
                         chain.fallbacks[used.fallback_index].face->name);
    case Kind::System:
      // A system face that can't be found leaves the switch and is labelled "unknown".
      if (const auto face = vmr::typeset::system_face(used.fallback_index))
        return "system " + face->name;
      break;
    case Kind::Estimated:
      return "estimated";
  }
  return "unknown";
}

// Options and texts may come in any order: shaping starts after the loop, so a later option also
// applies to texts before it. A repeated option replaces the earlier value, and a repeated
// --features replaces the whole list.
int run_shape(vmr::probe::Args args) {
  std::optional<std::string_view> family;
  std::vector<std::string_view> texts;
  std::optional<float> size;
  std::uint16_t weight = 400;
  vmr::core::FeatureSettings extra;
  bool rtl = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // An option that needs a value but stands last fails this test, matches no later branch and is
    // reported as an unexpected argument.
    const bool has_value = i + 1 < args.size();
    if (a == "--family" && has_value) {
      family = args[++i];
    } else if (a == "--size" && has_value) {
      size = parse_number<float>(args[++i]);
      if (!size) return vmr::probe::usage_error("--size takes a number of points");
    } else if (a == "--weight" && has_value) {
      const auto w = parse_number<std::uint16_t>(args[++i]);
      if (!w) return vmr::probe::usage_error("--weight takes a number from 0 to 65535");
      weight = *w;
    } else if (a == "--features" && has_value) {
      const auto parsed = parse_features(args[++i]);
      if (!parsed)
        return vmr::probe::usage_error("--features takes tag or tag=value items, comma-separated");
      extra = *parsed;
    } else if (a == "--ltr") {
      rtl = false;
    } else if (!a.starts_with("--")) {
      // A single leading dash still makes a text; two dashes do not.
      texts.push_back(a);
    } else {
      return vmr::probe::usage_error(fmt::format("unexpected argument {}", a));
    }
  }
  if (!family || !size || texts.empty())
    return vmr::probe::usage_error("shape needs --family, --size and TEXT");

  const vmr::typeset::FontStore store = vmr::typeset::build_font_store();
  // The weight only helps to pick the face name; the chain is then built from that name, and
  // shaping is not told the weight.
  const std::string face = vmr::typeset::resolve_face_for_weight(store, *family, weight);
  const vmr::typeset::FontChain chain = vmr::typeset::font_chain_for_family(store, face);
  vmr::typeset::TypographySettings settings;
  settings.opentype_features = extra;
  for (const std::string_view text : texts) {
    // Worked out anew for each text, since the features depend on the text as well as the
    // settings.
    const auto features = vmr::typeset::typography_features(settings, text);
    const vmr::typeset::ShapedRun run =
        vmr::typeset::shape_or_estimate_run(chain, text, *size, rtl, features);
    // Formats a slice of the run's glyphs, so one helper serves both the whole run and a single
    // piece. With first 3 and count 2 it writes glyphs 3 and 4, each as id, advance, x offset and
    // y offset.
    const auto glyphs = [&](std::size_t first, std::size_t count) {
      std::string out;
      for (std::size_t i = first; i < first + count; ++i) {
        const auto& g = run.glyphs[i];
        out += fmt::format(" | {} {} {} {}", g.glyph_id, g.x_advance, g.x_offset, g.y_offset);
      }
      return out;
    };
    // No pieces means one label covers the whole run, taken from the run itself.
    if (run.pieces.empty()) {
      fmt::print("{} width {}{}\n", face_label(chain, run.face_used), run.width,
                 glyphs(0, run.glyphs.size()));
      continue;
    }
    // A run set in several faces: one line per face's piece, its bytes first.
    std::string line = fmt::format("pieces {} width {}", run.pieces.size(), run.width);
    // Glyph positions in a piece count from the start of the run, not of the piece.
    for (const auto& p : run.pieces)
      line += fmt::format(" || {}-{} {}{}", p.start, p.end, face_label(chain, p.face_used),
                          glyphs(p.first_glyph, p.glyph_count));
    fmt::print("{}\n", line);
  }
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("shape", "--family F --size PT [--weight W] [--features LIST] [--ltr] TEXT...",
                  run_shape);

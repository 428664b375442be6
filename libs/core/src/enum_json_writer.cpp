// The enumerations whose variants carry content, and the page sets of the
// dependency tracker.
#include "document_json_support.hpp"

namespace vmr::core {

// Returns no status because none of its steps reports one. Name "Custom" with text "Part" gives
// {"Custom": "Part"}.
void write_newtype_variant_json(Writer& w, std::string_view name, std::string_view text) {
  w.begin_object();
  w.key(name);
  w.string_value(text);
  w.end_object();
}

// Writes whatever variant_name returns, even an empty name, and cannot report it; the caller must
// check the style first.
void write_gematria_style_json(Writer& w, std::string_view name, GematriaStyle style) {
  write_newtype_variant_json(w, name, variant_name(style));
}

void write_page_set_json(Writer& w, const std::set<PageNumber>& pages) {
  w.begin_array();
  // A std::set iterates in ascending order, so pages 7, 2 and 5 are written as [2, 5, 7].
  for (const PageNumber page : pages) w.uint_value(page);
  w.end_array();
}

WriteStatus write_json(Writer& w, const HeadingLevel& level) {
  if (level.kind == HeadingLevel::Kind::Custom) {
    write_newtype_variant_json(w, "Custom", level.custom);
    return {};
  }
  // Passing the kind alone selects the enum overload, which refuses a value without a name.
  return write_json(w, level.kind);
}

namespace {

// Wraps the scheme in a type of its own so that write_json picks the overload for the inner
// object; passing the scheme itself would start the Custom branch again without end. It holds only
// a reference and must not outlive the scheme.
struct CustomSchemeContent {
  const NumberingScheme& scheme;
};

WriteStatus write_json(Writer& w, const CustomSchemeContent& custom) {
  const NumberingScheme& s = custom.scheme;
  // The base is dereferenced without a test here; the numbering scheme writer refuses a missing
  // one before it builds this wrapper.
  return RecordWriter(w).field("prefix", s.prefix).field("base", *s.base).field("suffix", s.suffix).end();
}

}  // namespace

WriteStatus write_json(Writer& w, const NumberingScheme& scheme) {
  using Kind = NumberingScheme::Kind;
  if (NumberingScheme::is_hebrew(scheme.kind)) {
    const std::string_view style = variant_name(scheme.gematria_style);
    // Checked before the object is opened, because the function that writes it has no way to
    // return a fault.
    if (style.empty()) return write_fault("holds no known variant");
    write_gematria_style_json(w, variant_name(scheme.kind), scheme.gematria_style);
    return {};
  }
  if (scheme.kind == Kind::Custom) {
    // Guards the dereference in the wrapper's writer and turns a missing base into a fault with a
    // path.
    if (!scheme.base) return write_fault("is a Custom numbering scheme without a base");
    return write_variant_object(w, "Custom", CustomSchemeContent{scheme});
  }
  return write_json(w, scheme.kind);
}

namespace {

// Gives the separator an object of its own; a bare string would be written as
// {"FirstAndLastMarkerRange": "-"}, without the "separator" key.
struct MarkerRangeContent {
  const std::string& separator;
};

WriteStatus write_json(Writer& w, const MarkerRangeContent& range) {
  return RecordWriter(w).field("separator", range.separator).end();
}

}  // namespace

WriteStatus write_json(Writer& w, const HeaderExtractionRule& rule) {
  using Kind = HeaderExtractionRule::Kind;
  switch (rule.kind) {
    case Kind::Static:
      write_newtype_variant_json(w, "Static", rule.text);
      return {};
    case Kind::OutlineLevelTitle:
      // The level goes through its own writer, so a Custom level "Part" gives
      // {"OutlineLevelTitle": {"Custom": "Part"}}.
      return write_variant_object(w, "OutlineLevelTitle", rule.level);
    case Kind::FirstAndLastMarkerRange:
      return write_variant_object(w, "FirstAndLastMarkerRange", MarkerRangeContent{rule.text});
    default:
      return write_json(w, rule.kind);
  }
}

WriteStatus write_json(Writer& w, const CrossReferenceKind& kind) {
  // Handled before the general path, which would write the name and drop the template text.
  if (kind.kind == CrossReferenceKind::Kind::CustomTemplate) {
    write_newtype_variant_json(w, "CustomTemplate", kind.custom_template);
    return {};
  }
  return write_json(w, kind.kind);
}

// Static rather than in an unnamed namespace: the colour types live in
// vmr::core, and argument-dependent lookup only sees vmr::core's own members.
static WriteStatus write_json(Writer& w, const Rgb& c) {
  return RecordWriter(w).field("r", c.r).field("g", c.g).field("b", c.b).end();
}

static WriteStatus write_json(Writer& w, const DeviceCmyk& c) {
  return RecordWriter(w).field("c", c.c).field("m", c.m).field("y", c.y).field("k", c.k).end();
}

static WriteStatus write_json(Writer& w, const Spot& c) {
  return RecordWriter(w).field("name", c.name).field("tint", c.tint).field("fallback_cmyk", c.fallback_cmyk).end();
}

WriteStatus write_json(Writer& w, const Color& color) {
  // std::visit throws on a variant that lost its value, so that state is reported as a fault
  // first.
  if (color.valueless_by_exception()) return write_fault("holds no colour");
  // The key comes from the whole variant and the content from the alternative it holds, which
  // selects one of the three static overloads above.
  return std::visit([&](const auto& c) { return write_variant_object(w, color_variant_name(color), c); }, color);
}

}  // namespace vmr::core

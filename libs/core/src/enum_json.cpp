/*
 * Reads and writes the enumerations whose variants may carry content: heading levels, header
 * extraction rules and cross reference kinds. Each has a table that says which variants are bare
 * names and which hold a value or a record. Reading looks the variant up in that table and calls
 * one function for bare names and another for content; writing picks the form again from the kind.
 * The table, the content reader and the writer must therefore agree on every variant.
 */
#include "vmr/core/enum_json.hpp"

#include <string>
#include <utility>
#include <vector>

#include "vmr/json/record_reader.hpp"

namespace vmr::core {

// Table positions follow the order of names, and the readers cast a position straight back to the
// enum, so names must be in enumerator order starting at zero. With a null content function all
// variants are bare names.
json::VariantTable variant_table(std::span<const std::string_view> names,
                                 json::VariantContent (*content)(std::size_t index)) {
  std::vector<json::VariantTable::Variant> variants;
  variants.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    variants.push_back({names[i], content ? content(i) : json::VariantContent::kUnit});
  return json::VariantTable(std::move(variants));
}

namespace {

using json::ReadResult;
using json::VariantContent;

// --- HeadingLevel

const json::VariantTable& heading_level_table() {
  static const json::VariantTable t =
      variant_table(variant_names<HeadingLevel::Kind>(), [](std::size_t i) {
        // Custom is the one level with content, a single text; the other levels are bare names.
        return static_cast<HeadingLevel::Kind>(i) == HeadingLevel::Kind::Custom
                   ? VariantContent::kNewtype
                   : VariantContent::kUnit;
      });
  return t;
}

// A template so that text and tree input share one body; the two public read overloads each call
// it with their own source type.
template <class S>
ReadResult<HeadingLevel> read_heading_level(S& src) {
  return json::read_variant<HeadingLevel>(
      src, heading_level_table(),
      [](std::size_t i) -> ReadResult<HeadingLevel> {
        // The position is the enumerator's value, and the custom text stays empty because a bare
        // name brings none.
        return HeadingLevel{static_cast<HeadingLevel::Kind>(i), {}};
      },
      [](std::size_t, auto& content) -> ReadResult<HeadingLevel> {
        // The position is ignored here: the table marks only Custom as having content, so nothing
        // else can arrive. A second content variant would need a check.
        auto text = json::String::read(content);
        if (!text) return json::read_failure(text.error());
        return HeadingLevel{HeadingLevel::Kind::Custom, std::move(*text)};
      });
}

// --- HeaderExtractionRule

// The record content of FirstAndLastMarkerRange, read into and written from
// the rule itself.
const json::RecordDescriptor<HeaderExtractionRule>& marker_range_descriptor() {
  // The separator is kept in the same text member that Static uses, so kind alone tells which
  // meaning text has.
  static const json::RecordDescriptor<HeaderExtractionRule> d(
      "struct variant HeaderExtractionRule::FirstAndLastMarkerRange",
      {json::required<&HeaderExtractionRule::text>("separator")});
  return d;
}

const json::VariantTable& header_rule_table() {
  static const json::VariantTable t =
      variant_table(variant_names<HeaderExtractionRule::Kind>(), [](std::size_t i) {
        using Kind = HeaderExtractionRule::Kind;
        // Kinds that are not listed fall to the default and are bare names. A new kind with
        // content must be listed here, and also handled in read_header_rule and in the writer.
        switch (static_cast<Kind>(i)) {
          case Kind::Static:
          case Kind::OutlineLevelTitle:
            return VariantContent::kNewtype;
          case Kind::FirstAndLastMarkerRange:
            return VariantContent::kStruct;
          default:
            return VariantContent::kUnit;
        }
      });
  return t;
}

template <class S>
ReadResult<HeaderExtractionRule> read_header_rule(S& src) {
  using Kind = HeaderExtractionRule::Kind;
  return json::read_variant<HeaderExtractionRule>(
      src, header_rule_table(),
      [](std::size_t i) -> ReadResult<HeaderExtractionRule> {
        // Only kind is set; text and level keep their initial values, as a bare name carries no
        // content.
        HeaderExtractionRule rule;
        rule.kind = static_cast<Kind>(i);
        return rule;
      },
      [](std::size_t i, auto& content) -> ReadResult<HeaderExtractionRule> {
        HeaderExtractionRule rule;
        rule.kind = static_cast<Kind>(i);
        // These branches mirror the content kinds in header_rule_table. The last one takes
        // whatever is neither Static nor OutlineLevelTitle, which is only FirstAndLastMarkerRange
        // as long as the table lists three content kinds.
        if (rule.kind == Kind::Static) {
          auto text = json::String::read(content);
          if (!text) return json::read_failure(text.error());
          rule.text = std::move(*text);
        } else if (rule.kind == Kind::OutlineLevelTitle) {
          // The content is itself an enumeration that may carry content, so a Custom level is read
          // here as a variant nested inside a variant.
          auto level = HeadingLevelReader::read(content);
          if (!level) return json::read_failure(level.error());
          rule.level = std::move(*level);
        } else {
          // The descriptor describes the whole rule, so this yields a second rule of which only
          // text was filled from the input. Its text is moved over and its kind is dropped, since
          // the right kind is already set in rule.
          auto range = json::read_struct_variant(content, marker_range_descriptor());
          if (!range) return json::read_failure(range.error());
          rule.text = std::move(range->text);
        }
        return rule;
      });
}

// --- CrossReferenceKind

const json::VariantTable& reference_kind_table() {
  static const json::VariantTable t =
      variant_table(variant_names<CrossReferenceKind::Kind>(), [](std::size_t i) {
        // As with heading levels, one variant, CustomTemplate, holds a text and the rest are bare
        // names.
        return static_cast<CrossReferenceKind::Kind>(i) == CrossReferenceKind::Kind::CustomTemplate
                   ? VariantContent::kNewtype
                   : VariantContent::kUnit;
      });
  return t;
}

template <class S>
ReadResult<CrossReferenceKind> read_reference_kind(S& src) {
  using Kind = CrossReferenceKind::Kind;
  return json::read_variant<CrossReferenceKind>(
      src, reference_kind_table(),
      [](std::size_t i) -> ReadResult<CrossReferenceKind> {
        return CrossReferenceKind{static_cast<Kind>(i), {}};
      },
      [](std::size_t, auto& content) -> ReadResult<CrossReferenceKind> {
        // Only CustomTemplate can reach this function, which is why its kind is written out
        // instead of taken from the position.
        auto text = json::String::read(content);
        if (!text) return json::read_failure(text.error());
        return CrossReferenceKind{Kind::CustomTemplate, std::move(*text)};
      });
}

// Shared by the variants whose content is one plain text: Custom, Static and CustomTemplate.
json::WriteStatus write_text_content(json::Writer& w, std::string_view name,
                                     const std::string& text) {
  return json::write_variant_content(w, name,
                                     [&](json::Writer& c) { return json::String::write(c, text); });
}

}  // namespace

const json::VariantTable& HeadingLevelReader::table() {
  return heading_level_table();
}
ReadResult<HeadingLevel> HeadingLevelReader::read(json::TextSource& src) {
  return read_heading_level(src);
}
ReadResult<HeadingLevel> HeadingLevelReader::read(json::TreeSource& src) {
  return read_heading_level(src);
}
json::WriteStatus HeadingLevelReader::write(json::Writer& w, const HeadingLevel& level) {
  // Custom must be caught before the general path, which is given only the kind and would lose the
  // text.
  if (level.kind == HeadingLevel::Kind::Custom)
    return write_text_content(w, "Custom", level.custom);
  return EnumReader<HeadingLevel::Kind>::write(w, level.kind);
}

const json::VariantTable& HeaderExtractionRuleReader::table() {
  return header_rule_table();
}
ReadResult<HeaderExtractionRule> HeaderExtractionRuleReader::read(json::TextSource& src) {
  return read_header_rule(src);
}
ReadResult<HeaderExtractionRule> HeaderExtractionRuleReader::read(json::TreeSource& src) {
  return read_header_rule(src);
}
json::WriteStatus HeaderExtractionRuleReader::write(json::Writer& w,
                                                    const HeaderExtractionRule& rule) {
  using Kind = HeaderExtractionRule::Kind;
  // Each content kind in header_rule_table has its own case here, so what is written has the form
  // that read_header_rule expects.
  switch (rule.kind) {
    case Kind::Static:
      return write_text_content(w, "Static", rule.text);
    case Kind::OutlineLevelTitle:
      return json::write_variant_content(w, "OutlineLevelTitle", [&](json::Writer& c) {
        return HeadingLevelReader::write(c, rule.level);
      });
    case Kind::FirstAndLastMarkerRange:
      return json::write_variant_content(w, "FirstAndLastMarkerRange", [&](json::Writer& c) {
        // Passing the whole rule is enough: the descriptor picks out only its text, under the key
        // "separator".
        return json::write_record(c, marker_range_descriptor(), rule);
      });
    default:
      // The remaining kinds are bare names. A new kind with content but no case of its own would
      // end up here and lose that content.
      return EnumReader<Kind>::write(w, rule.kind);
  }
}

const json::VariantTable& CrossReferenceKindReader::table() {
  return reference_kind_table();
}
ReadResult<CrossReferenceKind> CrossReferenceKindReader::read(json::TextSource& src) {
  return read_reference_kind(src);
}
ReadResult<CrossReferenceKind> CrossReferenceKindReader::read(json::TreeSource& src) {
  return read_reference_kind(src);
}
json::WriteStatus CrossReferenceKindReader::write(json::Writer& w, const CrossReferenceKind& kind) {
  // The template text is stored apart from the kind, so this variant needs the content form; the
  // others go out by kind alone.
  if (kind.kind == CrossReferenceKind::Kind::CustomTemplate)
    return write_text_content(w, "CustomTemplate", kind.custom_template);
  return EnumReader<CrossReferenceKind::Kind>::write(w, kind.kind);
}

}  // namespace vmr::core

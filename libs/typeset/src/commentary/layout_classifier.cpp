/*
 * Turns a section's flows into a choice of page layout, with the reason for it and any warnings.
 * The section is first reduced to plain summaries of its flows, whose flags may overlap, and the
 * classifier then works from these alone. A recognized layout hint wins outright; otherwise
 * structural tests run from the most specific shape to the most general and the first match
 * returns. The order of those tests is therefore part of the result, and so is the order of the
 * flows, since position stands in for missing marks. Nothing here keeps state between calls.
 */
#include "vmr/typeset/commentary/layout_classifier.hpp"

#include <algorithm>
#include <ranges>
#include <string>

#include "records/unicode_lower.hpp"
#include "vmr/base/ascii.hpp"
#include "vmr/core/flow_roles.hpp"

namespace vmr::typeset {
namespace {

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

std::size_t scalar_count(std::string_view utf8) {
  // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so counting the others counts code
  // points: two Hebrew letters take four bytes and count as 2.
  return static_cast<std::size_t>(std::ranges::count_if(
      utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The fallback lets a layout name a flow even when the section has none.
std::string first_or(const std::vector<std::string>& ids, std::string_view fallback) {
  return ids.empty() ? std::string(fallback) : ids.front();
}

// The result points into `flows`, so it holds only while that vector lives unchanged; null means
// no match.
template <class Pred>
const FlowSummary* first_where(const std::vector<FlowSummary>& flows, Pred pred) {
  auto it = std::ranges::find_if(flows, pred);
  return it == flows.end() ? nullptr : &*it;
}

std::optional<std::string> id_of(const FlowSummary* summary) {
  if (summary == nullptr) return std::nullopt;
  return summary->flow_id;
}

// An explicit or positional primary comes first, then the first flow that is not a footnote, then
// simply the first flow.
std::string main_flow_of(const SectionStructure& s) {
  if (auto* p = first_where(s.flows, [](const FlowSummary& f) { return f.is_primary; }))
    return p->flow_id;
  if (auto* p = first_where(s.flows, [](const FlowSummary& f) { return !f.is_footnote; }))
    return p->flow_id;
  return s.flows.empty() ? std::string("main") : s.flows.front().flow_id;
}

}  // namespace

PlacementRole parse_placement_role(std::string_view text) {
  // Matching is done on the trimmed, lowercased word, so the lists below must stay in lower case.
  const std::string word = trimmed_unicode_lower(text);
  if (is_one_of(word, {"main", "primary"})) return PlacementRole::Primary;
  if (is_one_of(word, {"inner", "innerspine", "inner_spine"})) return PlacementRole::InnerSpine;
  if (is_one_of(word, {"outer", "outermargin", "outer_margin"})) return PlacementRole::OuterMargin;
  if (is_one_of(word, {"footnote", "bottomband", "bottom_band"})) return PlacementRole::BottomBand;
  return PlacementRole::Other;
}

FlowSummary summarize_flow(const core::Flow& flow, std::size_t index) {
  FlowSummary s;
  if (flow.placement_role) s.role = parse_placement_role(*flow.placement_role);
  s.index = index;
  s.flow_id = flow.id;
  s.width_ratio = flow.width_ratio;
  s.paragraph_count = flow.paragraphs.size();
  for (const auto& p : flow.paragraphs) s.character_count += scalar_count(p.text);
  // Emptiness goes by paragraphs, not characters: a flow holding one blank paragraph still counts
  // as active.
  s.is_empty = s.paragraph_count == 0;
  s.flow_type = flow.flow_type;
  const std::string_view id = flow.id;
  s.is_footnote =
      core::is_classified_footnote(s.role == PlacementRole::BottomBand, flow.flow_type, id);
  s.is_inner = s.role == PlacementRole::InnerSpine || flow.flow_type == core::FlowType::CommentA ||
               equals_ascii_ignoring_case(id, "rashi");
  s.is_outer = s.role == PlacementRole::OuterMargin || flow.flow_type == core::FlowType::CommentB ||
               equals_ascii_ignoring_case(id, "tosafot");
  // Must be set last, because it reads the three flags above. The first flow becomes primary by
  // position only when none of them claimed it; an explicit role, type or id makes a flow primary
  // whatever its index.
  s.is_primary = s.role == PlacementRole::Primary || flow.flow_type == core::FlowType::Main ||
                 is_one_of(id, {"gemara", "torah", "main"}) ||
                 (!s.is_footnote && !s.is_inner && !s.is_outer && index == 0);
  return s;
}

SectionStructure summarize_section_structure(const core::SectionNode& section) {
  SectionStructure s{.name = section.name,
                     .page_style = section.page_style,
                     .flows = {},
                     .layout_hint = section.layout_kind,
                     .column_proportions = section.column_proportions,
                     .expansion_flow_id = section.expansion_flow_id};
  s.flows.reserve(section.flows.size());
  for (std::size_t k = 0; k < section.flows.size(); ++k)
    s.flows.push_back(summarize_flow(section.flows[k], k));
  return s;
}

// Builds the layout from the ids by position, without looking at flow flags. An unknown word gives
// nullopt, which sends the caller on to the structural tests.
std::optional<LayoutKind> read_layout_hint(std::string_view hint,
                                           const std::vector<std::string>& ids) {
  const std::string word = trimmed_unicode_lower(hint);
  const std::size_t n = ids.size();
  if (is_one_of(word, {"prose", "single", "single_flow", "running_text"})) {
    return SingleFlowLayout{first_or(ids, "main")};
  }
  if (is_one_of(word, {"two_column", "parallel", "columns", "multi_column"})) {
    // The column count has a floor: one flow still gets 2 columns, five flows get 5. The mikraot
    // case below works alike with a floor of 4.
    return ParallelColumnsLayout{ids, std::nullopt, std::max<std::size_t>(n, 2)};
  }
  if (is_one_of(word, {"mikraot", "mikraot_gedolot"})) {
    return ParallelColumnsLayout{ids, std::nullopt, std::max<std::size_t>(n, 4)};
  }
  if (is_one_of(word, {"l_shape", "talmud", "gemara", "tzurat_hadaf"})) {
    TzuratHaDafLayout t;
    t.main_flow = first_or(ids, "gemara");
    if (n >= 2) t.inner_flow = ids[1];
    // With three or more ids the third is both outer and expansion flow, unlike the detected page,
    // which prefers the inner flow for expansion.
    if (n >= 3) t.outer_flow = t.expansion_flow = ids[2];
    t.footnote_band = std::ranges::any_of(ids, core::names_notes);
    return t;
  }
  if (is_one_of(word, {"footnotes", "footnote_band"})) {
    FootnoteBandLayout f;
    auto note = std::ranges::find_if(ids, core::names_notes);
    // When no id names notes, the band still gets the flow id "notes" and all the ids stay in the
    // body.
    f.footnote_flow = note == ids.end() ? std::string("notes") : *note;
    f.primary_flow = first_or(ids, "main");
    for (const auto& id : ids) {
      if (id != f.footnote_flow) f.body_flows.push_back(id);
    }
    return f;
  }
  if (is_one_of(word, {"custom", "custom_constraints"})) return CustomConstraintsLayout{ids};
  return std::nullopt;
}

LayoutClassification classify_section_layout(const SectionStructure& s) {
  LayoutClassification out;
  const std::size_t n = s.flows.size();
  std::vector<std::string> ids;
  ids.reserve(n);
  for (const auto& f : s.flows) ids.push_back(f.flow_id);
  // Flows with at least one paragraph; empty ones still count in `n`.
  const auto active = static_cast<std::size_t>(
      std::ranges::count_if(s.flows, [](const FlowSummary& f) { return !f.is_empty; }));

  if (s.layout_hint) {
    if (auto kind = read_layout_hint(*s.layout_hint, ids)) {
      // The warnings read `*kind`, so they must come before it is moved into `out`. They don't
      // change the choice: the hint is still honored.
      if (std::holds_alternative<SingleFlowLayout>(*kind) && n >= 1 && active >= 2) {
        out.warnings.push_back("Explicit single_flow layout requested, but section defines " +
                               std::to_string(active) +
                               " active flows; secondary flows will not receive dedicated columns");
      }
      if (std::holds_alternative<TzuratHaDafLayout>(*kind) && n < 2) {
        out.warnings.emplace_back(
            "Explicit tzurat_hadaf layout requested, but section contains fewer than 2 flows; will "
            "synthesize default "
            "commentary columns");
      }
      out.kind = std::move(*kind);
      out.rationale = "Explicit layout hint '" + *s.layout_hint + "' honored";
      out.basis = ClassificationBasis::ExplicitHint;
      return out;
    }
    // The warning stays in `out` and goes along with whichever layout the tests below choose.
    out.warnings.push_back("Unrecognized explicit layout hint '" + *s.layout_hint +
                           "'; falling back to structural classification");
  }

  auto any = [&](auto pred) { return std::ranges::any_of(s.flows, pred); };
  const bool marked = any([](const FlowSummary& f) { return f.is_inner || f.is_outer; });
  // An empty flow doesn't force a single column if something shows that it was planned. Two plain
  // flows with text in just one give a single flow; give the empty one a width ratio and the test
  // fails, so they end as two parallel columns.
  if (n <= 1 || (active < 2 && !marked && !s.column_proportions &&
                 !any([](const FlowSummary& f) { return f.width_ratio.has_value(); }) &&
                 !any([](const FlowSummary& f) { return f.is_footnote; }))) {
    out.kind = SingleFlowLayout{first_or(ids, "main")};
    out.rationale = "Single active text flow detected; continuous single-column layout selected";
    out.basis = ClassificationBasis::Detected;
    return out;
  }

  const FlowSummary* footnote =
      first_where(s.flows, [](const FlowSummary& f) { return f.is_footnote; });
  std::vector<std::string> body;
  for (const auto& f : s.flows) {
    if (!f.is_footnote) body.push_back(f.flow_id);
  }
  const FlowSummary* inner = first_where(s.flows, [](const FlowSummary& f) { return f.is_inner; });
  const FlowSummary* outer = first_where(s.flows, [](const FlowSummary& f) { return f.is_outer; });

  // Comes before the commentary tests, so one body flow with a footnote gives a band even when
  // that body flow is marked inner or outer.
  if (footnote != nullptr && body.size() == 1) {
    out.kind = FootnoteBandLayout{body.front(), footnote->flow_id, body};
    out.rationale = "Primary text stream with dedicated bottom footnote band detected";
    out.basis = ClassificationBasis::Detected;
    return out;
  }

  auto commentary_page = [&](std::optional<std::string> inner_flow,
                             std::optional<std::string> outer_flow, bool band) {
    TzuratHaDafLayout t{.main_flow = main_flow_of(s),
                        .inner_flow = std::move(inner_flow),
                        .outer_flow = std::move(outer_flow),
                        .expansion_flow = std::nullopt,
                        .footnote_band = band};
    // Reads `t.inner_flow` and `t.outer_flow` because the parameters have been moved from. The
    // section's own expansion flow wins, then inner, then outer; with none of them it stays unset.
    t.expansion_flow = s.expansion_flow_id ? s.expansion_flow_id
                       : t.inner_flow      ? t.inner_flow
                                           : t.outer_flow;
    return t;
  };

  // No limit on body flows applies here, and a side without a marked flow is left unset rather
  // than filled by position.
  if (footnote != nullptr && marked) {
    out.kind = commentary_page(id_of(inner), id_of(outer), true);
    out.rationale = "Spine-relative commentary structure with bottom footnote band detected";
    out.basis = ClassificationBasis::Detected;
    return out;
  }

  const bool three_flow_test = n == 3 && (any([](const FlowSummary& f) { return f.is_primary; }) ||
                                          any([](const FlowSummary& f) { return !f.is_footnote; }));
  if (body.size() <= 3 && (marked || three_flow_test)) {
    // `ids[1]` exists because sections with fewer than two flows have already returned. Three
    // unmarked flows a, b, c, with text in at least two, give main a, inner b, outer c and
    // expansion b, with basis Inferred since only the count suggested it.
    std::optional<std::string> inner_flow = inner != nullptr ? inner->flow_id : ids[1];
    std::optional<std::string> outer_flow = outer != nullptr ? id_of(outer)
                                            : n >= 3         ? std::optional<std::string>(ids[2])
                                                             : std::nullopt;
    out.kind = commentary_page(std::move(inner_flow), std::move(outer_flow), footnote != nullptr);
    out.rationale = "Classical Tzurat HaDaf structure with dynamic commentary expansion identified";
    out.basis = marked ? ClassificationBasis::Detected : ClassificationBasis::Inferred;
    return out;
  }

  if (body.size() >= 2) {
    // Taken before `body` is moved into the layout, since the count is needed there and again in
    // the rationale. Two unmarked flows arrive here, as do four or more body flows, marked or not,
    // when there is no footnote.
    const std::size_t columns = body.size();
    out.kind = ParallelColumnsLayout{std::move(body), s.column_proportions, columns};
    out.rationale =
        "Parallel multi-column layout with " + std::to_string(columns) + " streams detected";
    out.basis = ClassificationBasis::Detected;
    return out;
  }

  // Reached only when all of the flows are footnotes: one body flow beside a footnote, or two or
  // more body flows, have returned above.
  out.kind = CustomConstraintsLayout{ids};
  out.rationale = "General multi-stream layout with custom constraints applied as fallback";
  out.basis = ClassificationBasis::Fallback;
  return out;
}

std::string_view layout_kind_name(const LayoutKind& kind) {
  // Indexed by the variant's alternative, so the names must follow the order of the types in
  // `LayoutKind`.
  static constexpr std::string_view names[] = {"SingleFlow", "ParallelColumns", "TzuratHaDaf",
                                               "FootnoteBand", "CustomConstraints"};
  return names[kind.index()];
}

std::string_view classification_basis_name(ClassificationBasis basis) {
  // Indexed by the enumerator's value, so reordering or inserting one in `ClassificationBasis`
  // means changing this list too.
  static constexpr std::string_view names[] = {"ExplicitHint", "Detected", "Inferred", "Fallback"};
  return names[static_cast<std::size_t>(basis)];
}

}  // namespace vmr::typeset

/*
 * Builds a document of one section from the raw state a front end sends. Metadata, settings,
 * apparatuses, rules and anchors are moved over first; then each story is given a flow id and
 * type, or is dropped, and its paragraphs are converted. The kind functions decide by story name
 * and by the apparatuses already placed in the document. One set of used ids runs through all
 * stories, so a paragraph id is unique in the whole document, not just in its flow.
 */
#include "vmr/core/front_end_document.hpp"

#include <algorithm>
#include <unordered_set>

#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/flow_roles.hpp"
#include "vmr/core/hebrew_normalize.hpp"
#include "vmr/core/order_key.hpp"
#include "vmr/core/span_list.hpp"
#include "vmr/core/style_resolution.hpp"

namespace vmr::core {
namespace {

constexpr std::string_view kUntitled = "מסמך ללא שם";

struct FlowKind {
  std::string id;
  FlowType type;
};

FlowKind full_mode_kind(const std::string& name,
                        const std::vector<FootnoteApparatusConfig>& apparatuses) {
  return {name, story_flow_type(name, apparatuses)};
}

// Prose keeps only the main text and filled notes: the main and the gemara name both yield the
// main id, a notes story without paragraphs is dropped, and so is a story of any other name.
std::optional<FlowKind> prose_mode_kind(const RawStory& story,
                                        const std::vector<FootnoteApparatusConfig>& apparatuses) {
  const std::string& name = story.first;
  if (name == kMainFlowId || name == kGemaraFlowId)
    return FlowKind{std::string(kMainFlowId), FlowType::Main};
  const bool notes =
      name == kFootnoteFlowId || name == kNotesFlowId || names_apparatus(apparatuses, name);
  if (notes && !story.second.empty()) return full_mode_kind(name, apparatuses);
  return std::nullopt;
}

// The front end's id when it reads as a ULID not yet used in the document.
Ulid paragraph_id(const std::optional<std::string>& text, std::unordered_set<Ulid>& used) {
  if (text) {
    if (auto id = parse_ulid(*text); id && used.insert(*id).second) return *id;
  }
  // Fresh ids are recorded too, so a later paragraph that brings the same id gets another one.
  for (;;) {
    const Ulid id = new_ulid();
    if (used.insert(id).second) return id;
  }
}

std::vector<ParagraphNode> convert_paragraphs(std::vector<RawStoryPara> raw,
                                              std::unordered_set<Ulid>& used) {
  std::vector<ParagraphNode> out;
  out.reserve(raw.size());
  std::optional<OrderKey> previous;
  for (RawStoryPara& r : raw) {
    ParagraphNode p;
    // Each key is made after the last one with no upper bound: m, n and so on to z, then zm, zn.
    auto key = order_key_between(previous, std::nullopt);
    p.index = key ? std::move(*key) : OrderKey("m");
    previous = p.index;
    p.style_id = r.style_id ? std::move(*r.style_id) : std::string("default-body");
    p.text = normalize_hebrew_text(r.text);
    p.id = paragraph_id(r.id, used);
    // The limit is the length of the normalized text, so the text must be set first.
    if (!r.spans.empty()) p.spans = normalize_spans(std::move(r.spans), char_count(p.text));
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

DocumentMetadata default_document_metadata() {
  DocumentMetadata m;
  m.title = "מסמך חדש";
  m.author = "מחבר";
  m.progression = Direction::Rtl;
  m.primary_language = "he";
  m.schema_version = "1.0";
  return m;
}

std::string_view footnote_apparatus_default_id() {
  return "footnote";
}

DocumentRoot document_from_multi_flow_state(RawMultiFlowState state) {
  std::string title = state.title ? std::move(*state.title) : std::string(kUntitled);
  DocumentRoot d;
  d.id = new_ulid();
  d.metadata = default_document_metadata();
  d.metadata.title = title;
  d.metadata.document_settings = std::move(state.settings);
  d.paragraph_styles = {default_body_style()};
  // Must be in place before the loop below, which looks story names up in it.
  d.footnote_apparatuses = std::move(state.footnote_apparatuses);
  d.grep_rules = std::move(state.grep_rules);
  d.multi_flow_anchors =
      state.multi_flow_anchors ? std::move(state.multi_flow_anchors) : std::move(state.anchors);

  const bool prose = state.template_type && *state.template_type == "prose";
  SectionNode section;
  section.id = new_ulid();
  section.name = std::move(title);
  section.page_style = "chapter-first";
  std::unordered_set<Ulid> used;
  for (RawStory& story : state.flows) {
    std::optional<FlowKind> kind = prose ? prose_mode_kind(story, d.footnote_apparatuses)
                                         : full_mode_kind(story.first, d.footnote_apparatuses);
    if (!kind) continue;
    Flow flow;
    flow.id = std::move(kind->id);
    flow.flow_type = kind->type;
    flow.paragraphs = convert_paragraphs(std::move(story.second), used);
    section.flows.push_back(std::move(flow));
  }
  // With no story kept, the section still gets an empty main flow.
  if (section.flows.empty())
    section.flows.push_back(Flow{std::string(main_flow_id()), FlowType::Main, {}, {}, {}});
  d.sections.push_back(std::move(section));
  return d;
}

}  // namespace vmr::core

#pragma once
// The working state of one multi-flow section layout, shared by its three
// stages: preparation (flows gathered, template, widths, every paragraph set
// once), frame filling and the page loop.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "commentary/multi_flow_placement.hpp"
#include "pages/footnote_pagination.hpp"
#include "vmr/core/anchors.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/commentary/multi_flow_frames.hpp"
#include "vmr/typeset/commentary/page_template.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/prepared_paragraph.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

// One paragraph as it was set, kept for re-setting it at another width: its
// record (the face, size and leading its flow and apparatus give it), and the
// paragraph it is set from, the one stored in the section or its copy with
// the document's GREP rules applied to its spans.
struct FlowParagraphItem {
  PreparedParagraph prepared;
  std::optional<core::ParagraphNode> with_grep_spans;

  const core::ParagraphNode& paragraph() const {
    return with_grep_spans ? *with_grep_spans : *prepared.paragraph;
  }
};

template <typename T>
using ByFlow = std::map<std::string, T, std::less<>>;

struct SectionFlowState {
  const core::DocumentRoot* document = nullptr;
  // The document's only section, or the merge of its sections (owned).
  const core::SectionNode* section = nullptr;
  std::unique_ptr<core::SectionNode> merged_section;
  Rect content_area;  // printable area of an odd page
  PageTemplate page_template;
  ByFlow<float> flow_widths;
  std::map<core::Ulid, FlowParagraphItem> paragraph_items;
  ByFlow<FontChain> face_chains;
  ByFlow<std::vector<LineLayout>> flow_lines;  // reading order
  // The flows that hold each paragraph's lines, in flow-id order (one, unless
  // ids repeat across flows).
  std::map<core::Ulid, std::vector<std::string>> paragraph_flows;
  std::string primary_flow_id;
  core::MultiFlowAnchorMap anchors;
  std::vector<FrameTemplate> footnote_slots;
  ByFlow<std::size_t> flow_cursors;  // next line not yet on a page
  // What main_text_anchor answered for each paragraph asked of (null for
  // none): the page loop asks it of a line many times a page, and the anchors
  // and the paragraphs' flows do not change once the section is prepared.
  mutable std::unordered_map<core::Ulid, const core::AnchorDefinition*, UlidKeyedHash>
      main_anchors;
  std::unordered_set<core::Ulid, UlidKeyedHash> placed_main_paragraphs;
  // Paragraphs whose rest is set at another measure than their flow's
  // width (by a wider or narrower frame), with that measure.
  std::map<core::Ulid, float> reset_measures;
  std::uint64_t page_number = 1;
};

// What the frames of one page share; cleared when a page begins.
struct PageFillState {
  std::map<core::Ulid, float> main_paragraph_tops;  // frame top to the paragraph's first line
  bool page_progress = false;
};

// The face, size and line height a flow's paragraphs are set in when their
// style names no document style.
using FlowFace = ParagraphFace;
FlowFace default_flow_face(const PageTemplate& page_template, std::string_view flow_id);

// Gathers the sections into one and sets every paragraph; the document gives
// everything else (styles, apparatus, anchors, GREP rules). At least one
// section.
SectionFlowState prepare_section(const TypesetEngine& engine, const core::DocumentRoot& document,
                                 std::span<const core::SectionNode> sections);

// The cache key of a paragraph set on the multi-flow path: the face, size
// and line height it was set in count with its style.
ParagraphCacheKey multi_flow_cache_key(const TypesetEngine& engine, const FlowParagraphItem& item,
                                       float width);

// The face's shaping chain, built on first use.
const FontChain& face_chain(SectionFlowState& state, const TypesetEngine& engine,
                            std::string_view face);

// The anchor of the line's paragraph, when it names a paragraph of the main
// text with lines: a commentary or note anchored elsewhere would wait for a
// page that never comes, so it is placed as one without an anchor.
const core::AnchorDefinition* main_text_anchor(const SectionFlowState& state,
                                               const LineLayout& line);

// Fills one frame of the page from its flow's cursor on; nothing for an
// expansion frame that takes no line.
std::optional<FrameLayout> fill_multi_flow_frame(SectionFlowState& state,
                                                 const TypesetEngine& engine,
                                                 const FrameRect& frame,
                                                 std::span<const FrameRect> page_frames,
                                                 PageFillState& page);

// The pages of the sections gathered into one, not yet numbered: the typeset
// entry numbers the pages of all sections together. The first is the
// document's page `first_page`: a page's side and frame ids follow its
// number in the document.
std::vector<PageLayout> multi_flow_pages(const TypesetEngine& engine,
                                         const core::DocumentRoot& document,
                                         std::span<const core::SectionNode> sections,
                                         std::uint64_t first_page = 1);

// Makes the pages until every flow is used up, no page moves a cursor, or
// the page limit is reached.
std::vector<PageLayout> make_section_pages(SectionFlowState& state, const TypesetEngine& engine,
                                           const core::DocumentRoot& document);

// The settings of a footnote flow's band: its apparatus's, else defaults.
FootnoteBandSettings band_settings(const core::DocumentRoot& document, std::string_view flow);

// Which flow of a page ends well above the foot of its column: the main
// text (expand_main), else the first commentary with less than `limit` left
// (shortened); and the flow that may run on below it.
struct ShortFlows {
  bool expand_main = false;
  float main_text_height = 0;
  std::optional<ShortenedFlow> shortened;
  std::optional<std::string_view> expansion_flow_id;
};
// A flow with less than this height left ends on the page: the text area's
// height less the least room worth opening below a shortened frame.
float short_flow_limit(const PageSetup& setup);
ShortFlows find_short_flows(const SectionFlowState& state, std::span<const FrameTemplate> active,
                            float limit);

// Lines of a flow from its cursor on.
std::span<const LineLayout> remaining_lines(const SectionFlowState& state, std::string_view flow);

}  // namespace vmr::typeset

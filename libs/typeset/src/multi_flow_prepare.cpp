// Preparation of a multi-flow section: the sections gathered into one, its
// layout classified and given a page template, each flow's column width
// fixed by one solve for an odd page, every paragraph set once at that width
// through the paragraph cache, and the anchors and cursors of the page loop.
#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "section_flow_state.hpp"
#include "siphash.hpp"
#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/grep_rules.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/drop_cap_layout.hpp"
#include "vmr/typeset/knuth_plass.hpp"
#include "vmr/typeset/layout_classifier.hpp"
#include "vmr/typeset/layout_paragraph.hpp"
#include "vmr/typeset/multi_flow_section.hpp"
#include "vmr/typeset/page_area.hpp"
#include "vmr/typeset/page_assembly.hpp"
#include "vmr/typeset/paragraph_fingerprint.hpp"

namespace vmr::typeset {
namespace {

// These defaults apply to paragraphs whose style the document does not define. The third value is
// the line height, 1.45 times the size: 19.575 pt here and 15.225 pt for the commentary face.
constexpr FlowFace kMainFace{"Frank Ruhl Libre", 13.5f, 13.5f * 1.45f};
constexpr FlowFace kCommentaryFace{"Noto Rashi Hebrew", 10.5f, 10.5f * 1.45f};

// The later sections' flows and anchors merged into a copy of the first.
core::SectionNode gather_sections(const core::DocumentRoot& document) {
  // front() needs at least one section; layout_section returns before this point for a document
  // without any. Working on a copy leaves the document as it was.
  core::SectionNode section = document.sections.front();
  for (std::size_t s = 1; s < document.sections.size(); ++s) {
    const core::SectionNode& later = document.sections[s];
    for (const core::Flow& flow : later.flows) {
      // Flows are matched by id. A known id gives its paragraphs to the existing flow and nothing
      // else, while a new id goes to the end. The first section's flow order therefore survives,
      // which matters to plain_template, where position decides the role.
      auto same = std::find_if(section.flows.begin(), section.flows.end(),
                               [&](const core::Flow& f) { return f.id == flow.id; });
      if (same == section.flows.end()) {
        section.flows.push_back(flow);
      } else {
        same->paragraphs.insert(same->paragraphs.end(), flow.paragraphs.begin(),
                                flow.paragraphs.end());
      }
    }
    for (const auto& [id, definition] : later.anchors.anchors)
      core::insert_anchor_definition(section.anchors, definition);
    for (const auto& [id, links] : later.anchors.anchor_to_commentaries) {
      for (const core::CommentaryLink& link : links)
        core::insert_commentary_link(section.anchors, link);
    }
  }
  return section;
}

// Goes through the core insert functions, as gather_sections does, so one set of rules governs
// every definition and link that enters a map.
void merge_anchors(core::MultiFlowAnchorMap& into, const core::MultiFlowAnchorMap& from) {
  for (const auto& [id, definition] : from.anchors)
    core::insert_anchor_definition(into, definition);
  for (const auto& [id, links] : from.anchor_to_commentaries) {
    for (const core::CommentaryLink& link : links) core::insert_commentary_link(into, link);
  }
}

// One frame per flow: the second at the spine, the third at the outer
// margin, every other one a main frame.
PageTemplate plain_template(const core::SectionNode& section) {
  // Last resort of section_page_template, and one that cannot fail. Slots count from 1, so three
  // flows get slots 1, 2 and 3 as main, spine and outer frames.
  PageTemplate t;
  for (std::size_t k = 0; k < section.flows.size(); ++k) {
    FrameTemplate frame;
    frame.role.kind = k == 1   ? FrameRoleKind::InnerSpine
                      : k == 2 ? FrameRoleKind::OuterMargin
                               : FrameRoleKind::Main;
    frame.flow_id = section.flows[k].id;
    frame.slot = static_cast<std::uint8_t>(k + 1);
    t.frames.push_back(std::move(frame));
  }
  return t;
}

bool names_document_style(const core::DocumentRoot& document, std::string_view id) {
  for (const core::ParagraphStyle& style : document.paragraph_styles) {
    if (style.id == id) return true;
  }
  return false;
}

// Entries are found by paragraph id, and then the whole key must match, so a paragraph last set at
// another width or size is a miss. The lines are returned by value because the read lock ends with
// this function.
std::optional<std::vector<LineLayout>> cached_lines(const TypesetEngine& engine,
                                                    const ParagraphCacheKey& key) {
  const PoisonableSharedMutex::ReadGuard read(engine.cache_lock);
  const auto entry = engine.paragraph_cache.entries.find(key.paragraph_id);
  if (entry == engine.paragraph_cache.entries.end() || !(entry->second.key == key))
    return std::nullopt;
  return entry->second.lines;
}

// The template's frames named by a flow, or that are footnote bands.
bool is_footnote_slot(const core::DocumentRoot& document, const FrameTemplate& frame) {
  // The id test is a case-sensitive substring search, so "endnotes" qualifies as well as
  // "footnote". The apparatus lookup comes last and runs only when the cheaper tests fail.
  return frame.role.kind == FrameRoleKind::BottomBand || frame.flow_id == "footnote" ||
         frame.flow_id.find("note") != std::string::npos ||
         core::find_footnote_apparatus(document, frame.flow_id).has_value();
}

}  // namespace

// The first frame that carries the flow decides. A flow without a frame gets the commentary face.
FlowFace default_flow_face(const PageTemplate& page_template, std::string_view flow_id) {
  for (const FrameTemplate& frame : page_template.frames) {
    if (frame.flow_id == flow_id)
      return frame.role.kind == FrameRoleKind::Main ? kMainFace : kCommentaryFace;
  }
  return kCommentaryFace;
}

// Tries three templates in turn and so always returns one: the layout the classifier picked, then
// custom constraints listing the flows in section order, then the plain template. The margins are
// passed as sums, which are the same whichever side the inside margin is on.
PageTemplate section_page_template(const core::SectionNode& section, const PageSetup& setup) {
  const LayoutKind kind = classify_section_layout(summarize_section_structure(section)).kind;
  const float horizontal = setup.margin_inside_pt + setup.margin_outside_pt;
  const float vertical = setup.margin_top_pt + setup.margin_bottom_pt;
  auto made = synthesize_page_template(section, kind, setup.page_width_pt, setup.page_height_pt,
                                       horizontal, vertical);
  if (made) return std::move(*made);
  CustomConstraintsLayout custom;
  for (const core::Flow& flow : section.flows) custom.flows.push_back(flow.id);
  made = synthesize_page_template(section, LayoutKind{std::move(custom)}, setup.page_width_pt,
                                  setup.page_height_pt, horizontal, vertical);
  if (made) return std::move(*made);
  return plain_template(section);
}

ParagraphCacheKey multi_flow_cache_key(const TypesetEngine& engine,
                                       const core::ParagraphNode& paragraph,
                                       const FlowParagraphItem& item, float width) {
  // The face and sizes come from flow defaults or the apparatus as well as
  // from the style, so they are part of the key: a paragraph set for another
  // apparatus size, or on the continuous path, is set anew.
  std::string bytes;
  // Writes the low byte first whatever the machine's byte order, so the same values give the same
  // hash everywhere.
  auto little_endian = [&](std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  little_endian(style_fingerprint(item.style, engine.page_setup.typography), 8);
  bytes.append(item.face);
  // The byte 0xFF does not occur in UTF-8, so it marks the end of the face name and keeps it from
  // running into the size bytes after it.
  bytes.push_back(static_cast<char>(0xFF));
  // The raw bits are hashed, so even the smallest difference in size or line height gives
  // different key bytes.
  little_endian(std::bit_cast<std::uint32_t>(item.font_size_pt), 4);
  little_endian(std::bit_cast<std::uint32_t>(item.line_height_pt), 4);

  ParagraphCacheKey key;
  key.paragraph_id = paragraph.id;
  // Hashes the item's copy of the paragraph, whose spans the grep rules may have replaced, and not
  // the paragraph as it stands in the document.
  key.content_hash = paragraph_fingerprint(item.paragraph);
  key.style_hash = siphash13(bytes);
  key.width_key = width_key(width);
  return key;
}

// Builds the font chain for a face on its first use and keeps it in the state, so paragraphs
// sharing a face share one chain. The reference points into state and must not outlive it.
const FontChain& face_chain(SectionFlowState& state, const TypesetEngine& engine,
                            std::string_view face) {
  auto chain = state.face_chains.find(face);
  if (chain == state.face_chains.end()) {
    chain =
        state.face_chains.emplace(std::string(face), font_chain_for_family(engine.font_store, face))
            .first;
  }
  return chain->second;
}

// The steps depend on each other: the template needs the gathered section, the widths and default
// faces need the template, and the lines need both. The primary flow has to be known before
// anchors can be built from it.
SectionFlowState prepare_section(const TypesetEngine& engine, const core::DocumentRoot& document) {
  const PageSetup& setup = engine.page_setup;
  SectionFlowState state;
  state.content_area = page_content_area(setup, false);
  state.section = gather_sections(document);
  const core::SectionNode& section = state.section;
  state.page_template = section_page_template(section, setup);

  // One solve for an odd page fixes the width every paragraph is set at.
  const std::vector<FrameRect> rects = layout_multi_flow(
      setup.page_width_pt, setup.page_height_pt, setup.margin_inside_pt, setup.margin_outside_pt,
      setup.margin_top_pt, state.page_template.frames, false);
  ByFlow<std::optional<core::FootnoteApparatusConfig>> apparatus;
  for (const core::Flow& flow : section.flows) {
    // A flow that received no rectangle is set at the full width of the content area.
    float w = state.content_area.width;
    for (const FrameRect& r : rects) {
      if (r.name == flow.id) {
        w = r.rect.width;
        break;
      }
    }
    std::optional<core::FootnoteApparatusConfig> found =
        core::find_footnote_apparatus(document, flow.id);
    // An apparatus in several columns is set at the width of one column. With a width of 300, 3
    // columns and a gap of 12 that is (300 - 24) / 3 = 92, and never less than 20.
    if (found && found->columns > 1) {
      const float columns = static_cast<float>(found->columns);
      w = std::max(20.0f, (w - (columns - 1) * found->column_gap_pt) / columns);
    }
    state.flow_widths.insert_or_assign(flow.id, w);
    apparatus.insert_or_assign(flow.id, std::move(found));
  }

  std::optional<core::GrepRuleSet> rules;
  std::optional<core::GrepMatchers> matchers;
  if (!document.grep_rules.empty()) {
    // The matchers are built from the rule set, so it must exist first. Both are made once and
    // serve all paragraphs of the section.
    rules.emplace(document.grep_rules, document.character_styles);
    matchers.emplace(*rules);
  }
  const TypographySettings& typography = setup.typography;
  for (const core::Flow& flow : section.flows) {
    const FlowFace defaults = default_flow_face(state.page_template, flow.id);
    const float w = state.flow_widths.find(flow.id)->second;
    const std::optional<core::FootnoteApparatusConfig>& notes = apparatus.find(flow.id)->second;
    const std::optional<std::string> flow_id = flow.id;
    std::vector<LineLayout> lines;
    for (const core::ParagraphNode& p : flow.paragraphs) {
      FlowParagraphItem item;
      item.paragraph = p;
      if (rules) {
        item.paragraph.spans = core::apply_grep_rules(*rules, *matchers, p.text, p.spans, flow_id);
      }
      // Style resolution reads item.paragraph, so it has to follow the grep rules that may replace
      // its spans.
      item.style = core::resolve_paragraph_style(item.paragraph, document.paragraph_styles);
      item.face = resolve_face_for_weight(engine.font_store, item.style.font_family,
                                          item.style.font_weight);
      item.font_size_pt = item.style.font_size_pt;
      item.line_height_pt = item.style.line_height_pt;
      // Flow defaults replace the resolved face and sizes when the style id is unknown and the
      // paragraph carries no patches. A single patch is enough to keep the resolved values.
      if (!names_document_style(document, p.style_id) && p.style_patches.empty()) {
        item.face = std::string(defaults.face);
        item.font_size_pt = defaults.size;
        item.line_height_pt = defaults.line_height;
      }
      // Apparatus settings come last and win over both the style and the flow defaults. Each value
      // is applied on its own, so a size given without a line height leaves the earlier line
      // height in place. Sizes of zero or less are ignored.
      if (notes) {
        if (notes->font_family) {
          item.face = resolve_face_for_weight(engine.font_store, *notes->font_family,
                                              item.style.font_weight);
        }
        if (notes->font_size_pt && *notes->font_size_pt > 0)
          item.font_size_pt = *notes->font_size_pt;
        if (notes->line_height_pt && *notes->line_height_pt > 0)
          item.line_height_pt = *notes->line_height_pt;
      }

      // The key must be made after the last override of face and sizes, since it hashes their
      // final values.
      const ParagraphCacheKey key = multi_flow_cache_key(engine, p, item, w);
      std::optional<std::vector<LineLayout>> set = cached_lines(engine, key);
      if (set) {
        engine.cache_counters->hits.fetch_add(1, std::memory_order_relaxed);
      } else {
        // The counters guard no other data, so relaxed ordering is enough.
        engine.cache_counters->misses.fetch_add(1, std::memory_order_relaxed);
        const LineShape shape = uniform_line_shape(w);
        if (item.style.drop_cap && item.style.drop_cap->enabled) {
          set = layout_styled_paragraph(engine.font_store, &typography, item.paragraph, &item.style,
                                        item.face, shape, item.font_size_pt, item.line_height_pt);
        } else {
          set = layout_paragraph(face_chain(state, engine, item.face), item.paragraph, &item.style,
                                 shape, item.font_size_pt, item.line_height_pt, &typography);
        }
        // The lock is taken after the paragraph is set, so slow layout does not hold up readers.
        // Two threads may therefore miss on the same paragraph and both set it. The read lock from
        // cached_lines is already released here.
        const PoisonableSharedMutex::WriteGuard write(engine.cache_lock);
        cache_paragraph_layout(engine.paragraph_cache, key, *set);
      }
      // The lines are moved out after the cache has received them; the other order would store
      // emptied lines.
      lines.insert(lines.end(), std::make_move_iterator(set->begin()),
                   std::make_move_iterator(set->end()));
      // The item is moved away here, so this must stay after its last use. A repeated paragraph id
      // replaces the earlier item.
      state.paragraph_items.insert_or_assign(p.id, std::move(item));
    }
    state.flow_lines.insert_or_assign(flow.id, std::move(lines));
  }

  for (const FrameTemplate& frame : state.page_template.frames) {
    if (frame.role.kind == FrameRoleKind::Main) {
      state.primary_flow_id = frame.flow_id;
      break;
    }
  }
  // Without a named main frame, the first flow of type Main is primary, and failing that the fixed
  // id "gemara", which need not belong to a flow of the section.
  if (state.primary_flow_id.empty()) {
    state.primary_flow_id = "gemara";
    for (const core::Flow& flow : section.flows) {
      if (flow.flow_type == core::FlowType::Main) {
        state.primary_flow_id = flow.id;
        break;
      }
    }
  }

  if (document.multi_flow_anchors) merge_anchors(state.anchors, *document.multi_flow_anchors);
  merge_anchors(state.anchors, section.anchors);
  // Anchors are built from the flows only when neither the document nor its sections define one.
  // The result replaces the whole map, including links that were merged without a definition.
  if (state.anchors.anchors.empty()) {
    const auto primary =
        std::find_if(section.flows.begin(), section.flows.end(),
                     [&](const core::Flow& f) { return f.id == state.primary_flow_id; });
    if (primary != section.flows.end()) {
      std::vector<core::Flow> others;
      for (const core::Flow& f : section.flows) {
        // Compares addresses, not ids, so just the one flow found above is left out.
        if (&f != &*primary) others.push_back(f);
      }
      state.anchors = core::build_multi_flow_anchors(*primary, others);
    }
  }

  for (const FrameTemplate& frame : state.page_template.frames) {
    if (is_footnote_slot(document, frame)) state.footnote_slots.push_back(frame);
  }
  for (const core::Flow& flow : section.flows) state.flow_cursors.insert_or_assign(flow.id, 0);
  return state;
}

// A document without sections still yields one page, numbered 1. The early return also protects
// prepare_section, which reads the first section unconditionally.
std::vector<PageLayout> layout_section(const TypesetEngine& engine,
                                       const core::DocumentRoot& document) {
  if (document.sections.empty()) {
    const Rect area = page_content_area(engine.page_setup, false);
    std::vector<PageLayout> pages;
    pages.push_back(make_page(engine, 1, area.height, {}, std::nullopt, "gemara"));
    return pages;
  }
  SectionFlowState state = prepare_section(engine, document);
  return make_section_pages(state, engine, document);
}

}  // namespace vmr::typeset

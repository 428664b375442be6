// Preparation of a multi-flow section: the sections gathered into one, its
// layout classified and given a page template, each flow's column width
// fixed by one solve for an odd page, every paragraph set once at that width
// through the paragraph cache, and the anchors and cursors of the page loop.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "cache/paragraph_fingerprint.hpp"
#include "commentary/section_flow_state.hpp"
#include "pages/page_assembly.hpp"
#include "records/siphash.hpp"
#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/flow_roles.hpp"
#include "vmr/core/grep_rules.hpp"
#include "vmr/typeset/commentary/multi_flow_section.hpp"
#include "vmr/typeset/pages/page_area.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace vmr::typeset {
namespace {

constexpr FlowFace kMainFace{"Frank Ruhl Libre", 13.5f, 13.5f * 1.45f};
constexpr FlowFace kCommentaryFace{"Noto Rashi Hebrew", 10.5f, 10.5f * 1.45f};

// The later sections' flows and anchors merged into a copy of the first.
core::SectionNode gather_sections(std::span<const core::SectionNode> sections) {
  core::SectionNode section = sections.front();
  for (std::size_t s = 1; s < sections.size(); ++s) {
    const core::SectionNode& later = sections[s];
    for (const core::Flow& flow : later.flows) {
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

// The template's frames named by a flow, or that are footnote bands.
bool is_footnote_slot(const core::DocumentRoot& document, const FrameTemplate& frame) {
  return core::is_footnote_slot(frame.role.kind == FrameRoleKind::BottomBand, frame.flow_id,
                                core::find_footnote_apparatus(document, frame.flow_id).has_value());
}

struct FlowSetting {
  const core::Flow* flow = nullptr;
  FlowFace defaults;
  std::optional<core::FootnoteApparatusConfig> apparatus;
  float width = 0;
};

struct ParagraphWork {
  std::size_t flow = 0;  // into the flow settings
  const core::ParagraphNode* paragraph = nullptr;
  // The paragraph's entry in the section's items, or `own` for a paragraph
  // whose id a later flow repeats (the later one is the one kept).
  FlowParagraphItem* item = nullptr;
  std::optional<FlowParagraphItem> own;
  ParagraphCacheKey key;
  bool hit = false;
  std::vector<LineLayout> lines;
};

// The paragraph prepared with its flow's faces and its apparatus's settings,
// and its GREP copy.
void describe_paragraph(const TypesetEngine& engine, const core::DocumentRoot& document,
                        const FlowSetting& flow, const core::GrepRuleSet* rules,
                        core::GrepMatchers* matchers, ParagraphWork& w) {
  const core::ParagraphNode& p = *w.paragraph;
  FlowParagraphItem& item = *w.item;
  if (rules) {
    item.with_grep_spans = p;
    item.with_grep_spans->spans =
        core::apply_grep_rules(*rules, *matchers, p.text, p.spans, flow.flow->id);
  }
  PreparedParagraph& prepared = item.prepared;
  prepared = prepare_paragraph(engine.font_store(), document, p, flow.defaults);
  if (const auto& notes = flow.apparatus) {
    if (notes->font_family)
      prepared.face = resolve_face_for_weight(engine.font_store(), *notes->font_family,
                                              prepared.style.font_weight);
    if (notes->font_size_pt && *notes->font_size_pt > 0)
      prepared.font_size_pt = *notes->font_size_pt;
    if (notes->line_height_pt && *notes->line_height_pt > 0)
      prepared.line_height_pt = *notes->line_height_pt;
  }
}

std::vector<LineLayout> set_lines(const TypesetEngine& engine, const FlowSetting& flow,
                                  const FlowParagraphItem& item, ByFlow<FontChain>& chains) {
  const PreparedParagraph& prepared = item.prepared;
  const core::ParagraphStyle& style = prepared.style;
  const LineShape shape = uniform_line_shape(flow.width);
  const TypographySettings& typography = engine.page_setup().typography;
  if (style.drop_cap && style.drop_cap->enabled) {
    return layout_styled_paragraph(engine.font_store(), &typography, item.paragraph(), &style,
                                   prepared.face, shape, prepared.font_size_pt,
                                   prepared.line_height_pt);
  }
  auto chain = chains.find(prepared.face);
  if (chain == chains.end()) {
    chain = chains.emplace(prepared.face, font_chain_for_family(engine.font_store(), prepared.face))
                .first;
  }
  return layout_paragraph(chain->second, item.paragraph(), &style, shape, prepared.font_size_pt,
                          prepared.line_height_pt, &typography);
}

// Every paragraph described, looked up in the cache, and the misses set and
// stored. Look-ups and settings run on the data-parallel pool, each piece
// with its own GREP matchers and face chains; the results do not depend on
// how the pool cuts the work.
void set_paragraphs(const TypesetEngine& engine, const core::DocumentRoot& document,
                    const std::vector<FlowSetting>& flows, std::vector<ParagraphWork>& work) {
  std::optional<core::GrepRuleSet> rules;
  if (!document.grep_rules.empty()) rules.emplace(document.grep_rules, document.character_styles);
  {
    const TypesetEngine::CacheReader cache(engine);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, work.size()),
        [&](const tbb::blocked_range<std::size_t>& r) {
          std::optional<core::GrepMatchers> matchers;
          if (rules) matchers.emplace(*rules);
          for (std::size_t i = r.begin(); i != r.end(); ++i) {
            ParagraphWork& w = work[i];
            const FlowSetting& flow = flows[w.flow];
            describe_paragraph(engine, document, flow, rules ? &*rules : nullptr,
                               matchers ? &*matchers : nullptr, w);
            w.key = multi_flow_cache_key(engine, *w.item, flow.width);
            const CachedParagraphLayout* hit = cache.find(w.key);
            w.hit = hit != nullptr;
            if (w.hit) w.lines = hit->lines;
          }
        });
  }
  std::vector<std::size_t> misses;
  for (std::size_t i = 0; i < work.size(); ++i) {
    if (!work[i].hit) misses.push_back(i);
  }
  if (misses.empty()) return;
  std::vector<std::vector<LineLayout>> for_cache(misses.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, misses.size()),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      ByFlow<FontChain> chains;
                      for (std::size_t m = r.begin(); m != r.end(); ++m) {
                        ParagraphWork& w = work[misses[m]];
                        w.lines = set_lines(engine, flows[w.flow], *w.item, chains);
                        if (engine.keeps_layouts()) for_cache[m] = w.lines;
                      }
                    });
  if (!engine.keeps_layouts()) return;
  const TypesetEngine::CacheWriter cache(engine);
  for (std::size_t m = 0; m < misses.size(); ++m)
    cache.store(work[misses[m]].key, std::move(for_cache[m]));
}

}  // namespace

FlowFace default_flow_face(const PageTemplate& page_template, std::string_view flow_id) {
  for (const FrameTemplate& frame : page_template.frames) {
    if (frame.flow_id == flow_id)
      return frame.role.kind == FrameRoleKind::Main ? kMainFace : kCommentaryFace;
  }
  return kCommentaryFace;
}

ParagraphCacheKey multi_flow_cache_key(const TypesetEngine& engine, const FlowParagraphItem& item,
                                       float width) {
  const PreparedParagraph& prepared = item.prepared;
  // The face and sizes come from flow defaults or the apparatus as well as
  // from the style, so they are part of the key: a paragraph set for another
  // apparatus size, or on the continuous path, is set anew.
  std::string bytes;
  auto little_endian = [&](std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  little_endian(style_fingerprint(prepared.style, engine.page_setup().typography), 8);
  bytes.append(prepared.face);
  bytes.push_back(static_cast<char>(0xFF));
  little_endian(std::bit_cast<std::uint32_t>(prepared.font_size_pt), 4);
  little_endian(std::bit_cast<std::uint32_t>(prepared.line_height_pt), 4);

  ParagraphCacheKey key;
  key.paragraph_id = prepared.paragraph->id;
  key.content_hash = paragraph_fingerprint(item.paragraph());
  key.style_hash = siphash13(bytes);
  key.width_key = width_key(width);
  return key;
}

const FontChain& face_chain(SectionFlowState& state, const TypesetEngine& engine,
                            std::string_view face) {
  auto chain = state.face_chains.find(face);
  if (chain == state.face_chains.end()) {
    chain = state.face_chains
                .emplace(std::string(face), font_chain_for_family(engine.font_store(), face))
                .first;
  }
  return chain->second;
}

SectionFlowState prepare_section(const TypesetEngine& engine, const core::DocumentRoot& document,
                                 std::span<const core::SectionNode> sections) {
  const PageSetup& setup = engine.page_setup();
  SectionFlowState state;
  state.document = &document;
  state.content_area = page_content_area(setup, false);
  if (sections.size() == 1) {
    state.section = &sections.front();
  } else {
    state.merged_section = std::make_unique<core::SectionNode>(gather_sections(sections));
    state.section = state.merged_section.get();
  }
  const core::SectionNode& section = *state.section;
  state.page_template = section_page_template(section, setup);

  // One solve for an odd page fixes the width every paragraph is set at.
  const std::vector<FrameRect> rects = layout_multi_flow(
      setup.page_width_pt, setup.page_height_pt, setup.margin_inside_pt, setup.margin_outside_pt,
      setup.margin_top_pt, state.page_template.frames, false);
  std::vector<FlowSetting> flows;
  for (const core::Flow& flow : section.flows) {
    float w = state.content_area.width;
    for (const FrameRect& r : rects) {
      if (r.name == flow.id) {
        w = r.rect.width;
        break;
      }
    }
    std::optional<core::FootnoteApparatusConfig> found =
        core::find_footnote_apparatus(document, flow.id);
    if (found && found->columns > 1) {
      const float columns = static_cast<float>(found->columns);
      w = std::max(20.0f, (w - (columns - 1) * found->column_gap_pt) / columns);
    }
    state.flow_widths.insert_or_assign(flow.id, w);
    flows.push_back({&flow, default_flow_face(state.page_template, flow.id), std::move(found), w});
  }
  // A later flow of the same id sets the width of both.
  for (FlowSetting& f : flows) f.width = state.flow_widths.find(f.flow->id)->second;

  std::vector<ParagraphWork> work;
  for (std::size_t f = 0; f < flows.size(); ++f) {
    for (const core::ParagraphNode& p : flows[f].flow->paragraphs) {
      ParagraphWork w;
      w.flow = f;
      w.paragraph = &p;
      work.push_back(std::move(w));
    }
  }
  // Each paragraph is described where the section keeps it, not moved there.
  for (auto w = work.rbegin(); w != work.rend(); ++w) {
    const auto [entry, added] = state.paragraph_items.try_emplace(w->paragraph->id);
    w->item = added ? &entry->second : &w->own.emplace();
  }
  set_paragraphs(engine, document, flows, work);

  std::vector<std::size_t> line_counts(flows.size(), 0);
  for (const ParagraphWork& w : work) line_counts[w.flow] += w.lines.size();
  for (std::size_t f = 0; f < flows.size(); ++f) {
    std::vector<LineLayout> lines;
    lines.reserve(line_counts[f]);
    for (ParagraphWork& w : work) {
      if (w.flow != f) continue;
      lines.insert(lines.end(), std::make_move_iterator(w.lines.begin()),
                   std::make_move_iterator(w.lines.end()));
    }
    state.flow_lines.insert_or_assign(flows[f].flow->id, std::move(lines));
  }

  for (const auto& [id, lines] : state.flow_lines) {
    for (const LineLayout& line : lines) {
      if (!line.paragraph_id) continue;
      std::vector<std::string>& flows = state.paragraph_flows[*line.paragraph_id];
      if (flows.empty() || flows.back() != id) flows.push_back(id);
    }
  }

  for (const FrameTemplate& frame : state.page_template.frames) {
    if (frame.role.kind == FrameRoleKind::Main) {
      state.primary_flow_id = frame.flow_id;
      break;
    }
  }
  if (state.primary_flow_id.empty()) {
    state.primary_flow_id = "gemara";
    for (const core::Flow& flow : section.flows) {
      if (flow.flow_type == core::FlowType::Main) {
        state.primary_flow_id = flow.id;
        break;
      }
    }
  }

  state.anchors = core::section_anchor_map(document, section, state.primary_flow_id);

  for (const FrameTemplate& frame : state.page_template.frames) {
    if (is_footnote_slot(document, frame)) state.footnote_slots.push_back(frame);
  }
  for (const core::Flow& flow : section.flows) state.flow_cursors.insert_or_assign(flow.id, 0);
  return state;
}

}  // namespace vmr::typeset

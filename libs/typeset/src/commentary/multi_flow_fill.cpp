// Filling one frame of a multi-flow page: the frame's flow is stacked from its
// cursor on until the frame is full, with the rules that tie the flows
// together (the main text waits for its commentaries' openings, a commentary
// waits for its main-text paragraph and starts level with it), the orphan and
// fit rules at the frame's end, and the re-setting of a commentary for the
// wider measure of an expansion frame and back.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "commentary/multi_flow_placement.hpp"
#include "commentary/section_flow_state.hpp"
#include "paragraph/justify.hpp"
#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/hebrew_normalize.hpp"
#include "vmr/core/span_list.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"

namespace vmr::typeset {
namespace {

using Lines = std::vector<LineLayout>;

// Lines of one paragraph side by side.
bool same_paragraph(const LineLayout& a, const LineLayout& b) {
  return a.paragraph_id && b.paragraph_id && *a.paragraph_id == *b.paragraph_id;
}

// Where the paragraph run of the line at `from` ends.
std::size_t run_end(const Lines& lines, std::size_t from) {
  std::size_t end = from + 1;
  while (end < lines.size() && same_paragraph(lines[from], lines[end])) ++end;
  return end;
}

float summary_height(const LineLayout& line) {
  return line.is_drop_cap ? 0.0f : line.height;
}

// The smallest glyph cluster of the lines, if any has a glyph.
std::optional<std::uint32_t> first_cluster(const Lines& lines, std::size_t begin, std::size_t end) {
  std::optional<std::uint32_t> low;
  for (std::size_t i = begin; i < end; ++i) {
    for (const PositionedGlyph& g : lines[i].glyphs)
      low = std::min(low.value_or(g.cluster), g.cluster);
  }
  return low;
}

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The rest of a paragraph from byte `offset`, set again in `width`; nothing
// when there is no text to set from there.
std::optional<Lines> reset_paragraph(SectionFlowState& state, const TypesetEngine& engine,
                                     const FlowParagraphItem& item, std::uint32_t offset,
                                     float width, bool drop_cap_allowed) {
  const core::ParagraphNode& source = item.paragraph();
  const std::string& text = source.text;
  if (text.empty() || offset >= text.size() || is_continuation_byte(text[offset]))
    return std::nullopt;
  core::ParagraphNode p;
  p.id = source.id;
  p.index = source.index;
  p.style_id = source.style_id;
  p.text = core::normalize_hebrew_text(std::string_view(text).substr(offset));
  p.style_patches = source.style_patches;
  // The text goes on from an earlier line: its first line is not the
  // paragraph's, so it takes no first-line indent.
  if (offset > 0) {
    core::StylePatch no_first_line_indent;
    no_first_line_indent.first_line_indent_pt = 0.0f;
    p.style_patches.push_back(std::move(no_first_line_indent));
  }
  // The formatting goes with the text it covers.
  const std::size_t from = core::char_count(std::string_view(text).substr(0, offset));
  p.spans = core::normalize_spans(core::slice_spans(source.spans, from, core::char_count(text)),
                                  core::char_count(p.text));

  const LineShape shape = uniform_line_shape(width);
  Lines lines;
  const PreparedParagraph& prepared = item.prepared;
  const core::ParagraphStyle& style = prepared.style;
  if (drop_cap_allowed && style.drop_cap && style.drop_cap->enabled) {
    lines = layout_styled_paragraph(engine.font_store(), nullptr, p, &style, prepared.face, shape,
                                    prepared.font_size_pt, prepared.line_height_pt);
  } else {
    lines = layout_paragraph(face_chain(state, engine, prepared.face), p, &style, shape,
                             prepared.font_size_pt, prepared.line_height_pt, nullptr);
  }
  if (lines.empty()) return std::nullopt;
  if (offset > 0) {
    for (LineLayout& line : lines) {
      std::vector<PositionedGlyph> glyphs(line.glyphs.begin(), line.glyphs.end());
      for (PositionedGlyph& g : glyphs) g.cluster += offset;
      line.glyphs = std::move(glyphs);
    }
  }
  return lines;
}

void replace_run(Lines& lines, std::size_t begin, std::size_t end, Lines with) {
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(begin),
              lines.begin() + static_cast<std::ptrdiff_t>(end));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(begin),
               std::make_move_iterator(with.begin()), std::make_move_iterator(with.end()));
}

// A line of another paragraph stretched to a wider frame.
void rejustify(LineLayout& line, float frame_width) {
  std::vector<ShapedGlyph> shaped;
  shaped.reserve(line.glyphs.size());
  const float origin = line.glyphs.empty() ? 0.0f : line.glyphs.front().x;
  float pen = 0;
  std::vector<float> offsets;
  for (const PositionedGlyph& g : line.glyphs) {
    ShapedGlyph s;
    s.ch = g.character ? static_cast<std::uint32_t>(*g.character) : kNoCharacter;
    s.glyph_id = g.glyph_id;
    s.cluster = g.cluster;
    s.x_advance = g.width;
    shaped.push_back(s);
    offsets.push_back(g.x - origin - pen);  // marks keep their place over their letter
    pen += g.width;
  }
  const float size = line.glyphs.empty() ? 11.0f : line.glyphs.front().height;
  const JustifiedLine justified = justify_line(std::move(shaped), frame_width, size, false);
  float width = 0;
  for (const ShapedGlyph& g : justified.glyphs) width += g.x_advance;
  line.width = width;
  const float start = line.is_rtl && width <= frame_width ? frame_width - width : 0.0f;
  line.x_offset = start;
  std::vector<PositionedGlyph> glyphs(line.glyphs.begin(), line.glyphs.end());
  float before = 0;
  for (std::size_t i = 0; i < glyphs.size() && i < justified.glyphs.size(); ++i) {
    glyphs[i].x = start + before + offsets[i];
    glyphs[i].width = justified.glyphs[i].x_advance;
    before += justified.glyphs[i].x_advance;
  }
  line.glyphs = std::move(glyphs);
}

}  // namespace

const core::AnchorDefinition* main_text_anchor(const SectionFlowState& state,
                                               const LineLayout& line) {
  if (!line.paragraph_id) return nullptr;
  const auto [known, added] = state.main_anchors.try_emplace(*line.paragraph_id, nullptr);
  if (!added) return known->second;
  const core::AnchorDefinition* anchor =
      core::anchor_for_commentary_node(state.anchors, *line.paragraph_id);
  if (!anchor) return nullptr;
  const auto flows = state.paragraph_flows.find(anchor->primary_node_id);
  if (flows == state.paragraph_flows.end() ||
      std::find(flows->second.begin(), flows->second.end(), state.primary_flow_id) ==
          flows->second.end())
    return nullptr;
  known->second = anchor;
  return anchor;
}

namespace {

// The line's paragraph waits for a main-text paragraph not yet on a page.
bool waits_for_main(const SectionFlowState& state, const LineLayout& line) {
  const core::AnchorDefinition* anchor = main_text_anchor(state, line);
  return anchor && !state.placed_main_paragraphs.contains(anchor->primary_node_id);
}

std::size_t cursor_of(const SectionFlowState& state, std::string_view flow) {
  const auto it = state.flow_cursors.find(flow);
  return it == state.flow_cursors.end() ? 0 : it->second;
}

// The main text stops before a paragraph when a commentary of it, with text
// still pending before it, could not show its opening lines on the page; but
// it holds the paragraph back only while the room it would leave empty
// (`room_left`) is no more than such an opening takes: a main text that
// waited longer would leave its column empty for its commentaries to catch
// up.
bool commentary_falls_behind(const SectionFlowState& state, const core::Ulid& main_paragraph,
                             std::string_view base, float frame_height, float room_left,
                             std::span<const FrameRect> page_frames) {
  bool behind = false;
  float openings = 0;
  for (const core::CommentaryLink* link :
       core::commentaries_for_primary_node(state.anchors, main_paragraph)) {
    // Only the flows that hold the commentary paragraph can find it.
    const auto holders = state.paragraph_flows.find(link->commentary_node_id);
    if (holders == state.paragraph_flows.end()) continue;
    for (const std::string& flow : holders->second) {
      if (flow == base) continue;
      const std::vector<LineLayout>& lines = state.flow_lines.find(flow)->second;
      const std::size_t from = cursor_of(state, flow);
      float pending = 0;
      std::size_t j = from;
      for (; j < lines.size(); ++j) {
        if (lines[j].paragraph_id == link->commentary_node_id) break;
        pending += summary_height(lines[j]);
      }
      if (j >= lines.size()) continue;
      float opening = summary_height(lines[j]);
      if (j + 1 < lines.size() && lines[j + 1].paragraph_id == link->commentary_node_id)
        opening += summary_height(lines[j + 1]);
      float room = 0;
      for (const FrameRect& f : page_frames) {
        if (f.name == flow || (f.name.size() == flow.size() + kExpansionSuffix.size() &&
                               f.name.starts_with(flow) && f.name.ends_with(kExpansionSuffix)))
          room += f.rect.height;
      }
      const float limit = std::isnan(frame_height) ? room : std::max(room, frame_height);
      if (pending > 0 && pending + opening > limit) {
        behind = true;
        openings = std::max(openings, opening);
      }
    }
  }
  return behind && room_left <= openings + 0.05f;
}

}  // namespace

std::optional<FrameLayout> fill_multi_flow_frame(SectionFlowState& state,
                                                 const TypesetEngine& engine,
                                                 const FrameRect& frame,
                                                 std::span<const FrameRect> page_frames,
                                                 PageFillState& page) {
  const std::string& name = frame.name;
  const bool is_expansion = name.size() > 9 && name.ends_with(kExpansionSuffix);
  const std::string base =
      is_expansion ? name.substr(0, name.size() - kExpansionSuffix.size()) : name;
  const bool is_primary = base == state.primary_flow_id;
  const float frame_width = frame.rect.width;
  const float frame_height = frame.rect.height;

  const std::size_t start = cursor_of(state, base);
  std::size_t cursor = start;
  const auto width_entry = state.flow_widths.find(base);
  const float w = width_entry == state.flow_widths.end() ? frame_width : width_entry->second;
  // A frame may not have the measure its flow was set at (an expansion
  // frame, the one frame of a page where a flow runs on alone, the wider
  // columns of a page that fewer flows share): its lines are set again at
  // the frame's width.
  const bool resized = std::abs(frame_width - w) > 5;
  const bool wider = resized && w < frame_width;
  // The measure the frame's lines are set at.
  const float measure = resized ? frame_width : w;
  float y = 0;
  float drop_cap_bottom = 0;
  Lines placed;
  // How the last placed line stood in its flow, to give it back unchanged.
  struct Taken {
    float baseline_y = 0;
    std::size_t line_index = 0;
    bool moved = false;
    bool opened_main_paragraph = false;  // it put its main paragraph on a page
  } last_taken;

  const auto lines_entry = state.flow_lines.find(base);
  Lines* flow = lines_entry == state.flow_lines.end() ? nullptr : &lines_entry->second;
  while (flow && cursor < flow->size()) {
    Lines& L = *flow;
    const bool has_id = L[cursor].paragraph_id.has_value();
    const bool new_paragraph =
        has_id && (cursor == start || !same_paragraph(L[cursor - 1], L[cursor]));

    // A paragraph whose rest is set at another measure than the frame's
    // (a wider or narrower frame, or the column after one) is set again at
    // the frame's, once: the rest keeps that measure until a frame of
    // another one takes it.
    if (has_id) {
      const core::Ulid id = *L[cursor].paragraph_id;
      const auto set_at = state.reset_measures.find(id);
      const float current = set_at == state.reset_measures.end() ? w : set_at->second;
      const auto item = state.paragraph_items.find(id);
      if (std::abs(current - measure) > 0.5f && item != state.paragraph_items.end()) {
        const std::size_t end = run_end(L, cursor);
        const bool starts_here = cursor == 0 || !same_paragraph(L[cursor - 1], L[cursor]);
        const std::uint32_t offset = starts_here ? 0 : first_cluster(L, cursor, end).value_or(0);
        if (auto set = reset_paragraph(state, engine, item->second, offset, measure, starts_here)) {
          replace_run(L, cursor, end, std::move(*set));
          if (measure == w) {
            state.reset_measures.erase(id);
          } else {
            state.reset_measures.insert_or_assign(id, measure);
          }
        }
      }
    }
    const LineLayout& line = L[cursor];

    if (!is_primary && waits_for_main(state, line)) break;

    if (is_primary && !is_expansion && new_paragraph && !placed.empty() &&
        commentary_falls_behind(state, *line.paragraph_id, base, frame_height, frame_height - y,
                                page_frames))
      break;

    if (!is_primary && !is_expansion && new_paragraph) {
      if (const core::AnchorDefinition* anchor = main_text_anchor(state, line)) {
        const auto top = page.main_paragraph_tops.find(anchor->primary_node_id);
        // Level with its main paragraph only when that leaves no more than
        // two lines' blank above it: a commentary column stays solid.
        if (top != page.main_paragraph_tops.end() && top->second > y &&
            top->second - y <= 2 * line.height + 0.05f) {
          float rest = 0;
          // Once the text still due fills the frame there is no room to give.
          const float room = frame_height - y;
          for (std::size_t i = cursor; i < L.size() && rest < room && !waits_for_main(state, L[i]);
               ++i) {
            if (!L[i].is_drop_cap) rest += L[i].height;
          }
          const float free = std::max(0.0f, frame_height - y - rest);
          y += std::min(top->second - y, free);
        }
      }
    }

    if (line.height + y > frame_height + 0.05f && !placed.empty()) {
      if (has_id) {
        const std::size_t end = run_end(L, cursor);
        const auto k = std::count_if(L.begin() + static_cast<std::ptrdiff_t>(cursor),
                                     L.begin() + static_cast<std::ptrdiff_t>(end),
                                     [](const LineLayout& l) { return !l.is_drop_cap; });
        if (k == 1 && placed.size() > 1 && y > drop_cap_bottom) {
          --cursor;
          // A main paragraph whose only line here goes back is not on the
          // page: its notes and comments wait with it.
          if (last_taken.opened_main_paragraph) {
            page.main_paragraph_tops.erase(*placed.back().paragraph_id);
            state.placed_main_paragraphs.erase(*placed.back().paragraph_id);
          }
          if (last_taken.moved) {
            LineLayout& back = placed.back();
            back.baseline_y = last_taken.baseline_y;
            back.line_index = last_taken.line_index;
            L[cursor] = std::move(back);
          }
          placed.pop_back();
        }
      }
      break;
    }

    if (has_id && new_paragraph && !placed.empty()) {
      const std::size_t end = run_end(L, cursor);
      std::size_t n = 0;
      std::size_t fit = 0;
      float sum = 0;
      bool fitting = true;
      for (std::size_t i = cursor; i < end; ++i) {
        if (L[i].is_drop_cap) continue;
        ++n;
        sum += L[i].height;
        if (fitting && sum <= frame_height - y + 0.05f) {
          ++fit;
        } else {
          fitting = false;
        }
      }
      if (n >= 2 && fit <= 1) break;
    }

    // A placed line is moved out of its flow: nothing reads a flow before its
    // cursor but the paragraph ids and heights, which a move keeps. A line
    // stretched for this frame is copied, so the flow keeps it as it was set.
    LineLayout& source = L[cursor];
    const bool stretch =
        (is_expansion || wider) && !source.is_drop_cap && frame_width > source.width + 5 &&
        (!source.paragraph_id || !state.paragraph_items.contains(*source.paragraph_id));
    last_taken = {source.baseline_y, source.line_index, !stretch, false};
    LineLayout copy = stretch ? source : std::move(source);
    copy.line_index = placed.size();
    if (stretch) rejustify(copy, frame_width);
    if (is_primary && copy.paragraph_id) {
      page.main_paragraph_tops.emplace(*copy.paragraph_id, y);
      last_taken.opened_main_paragraph =
          state.placed_main_paragraphs.insert(*copy.paragraph_id).second;
    }
    if (copy.is_drop_cap) {
      copy.baseline_y = (copy.baseline_y > 0 ? copy.baseline_y : copy.height * 0.82f) + y;
      drop_cap_bottom = std::max(drop_cap_bottom, y + copy.height);
    } else {
      y += copy.height;
      copy.baseline_y = y;
      const bool last = cursor + 1 >= L.size();
      if (last) {
        y = std::max(y, drop_cap_bottom);
      } else {
        const LineLayout& next = L[cursor + 1];
        const bool one_has_id = copy.paragraph_id.has_value() != next.paragraph_id.has_value();
        const bool differ =
            copy.paragraph_id && next.paragraph_id && *copy.paragraph_id != *next.paragraph_id;
        if (one_has_id || differ) y = std::max(y, drop_cap_bottom);
      }
    }
    placed.push_back(std::move(copy));
    ++cursor;
  }

  if (cursor != start) {
    state.flow_cursors.insert_or_assign(base, cursor);
    page.page_progress = true;
  }
  if (is_expansion && placed.empty()) return std::nullopt;
  FrameLayout out;
  out.frame_id = "frame_" + std::to_string(state.page_number) + "_" + name;
  out.flow_id = name;
  out.rect = frame.rect;
  out.lines = std::move(placed);
  return out;
}

}  // namespace vmr::typeset

/*
 * Turns laid-out paragraphs into finished pages. Each line becomes one block that carries its
 * paragraph's break and spacing rules; the page breaker groups the blocks into plans, and each
 * plan becomes a page on which images and ornaments are then placed. Lines are moved, not copied,
 * from paragraph to block to page, so whatever is needed from a line must be read before it moves
 * on. Lists running parallel to the blocks lead back to the source paragraph. A separate function
 * prepares the same kind of lines for column filling.
 */
#include "pages/page_assembly.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <span>

#include "pages/attachment_placement.hpp"
#include "pages/page_breaking.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

constexpr std::size_t kLookback = 8;

// What page breaking reads of a paragraph's named style (patches are not
// applied on this path), with the defaults of a paragraph that names none.
struct NamedStyleRules {
  bool keep_with_next = false;
  std::uint8_t orphans = 2;
  std::uint8_t widows = 2;
  float space_before = 0;
  float space_after = 0;
  bool forces_odd_page = false;
  bool breaks_before = false;  // a new page
  bool forces_even_page = false;
};

// A null style gives the defaults. Negative spacing counts as 0, so paragraphs are not pulled into
// each other.
NamedStyleRules named_style_rules(const core::ParagraphStyle* it) {
  NamedStyleRules rules;
  if (!it) return rules;
  rules.keep_with_next = it->keep_with_next;
  rules.orphans = it->orphan_control;
  rules.widows = it->widow_control;
  rules.space_before = std::max(it->space_before_pt, 0.0f);
  rules.space_after = std::max(it->space_after_pt, 0.0f);
  rules.forces_odd_page = it->force_odd_page || it->break_before == core::PageBreakMode::OddPage;
  rules.breaks_before = it->break_before == core::PageBreakMode::Page;
  rules.forces_even_page = it->break_before == core::PageBreakMode::EvenPage;
  return rules;
}

// Counts the characters of one text before byte offsets, going on from the
// previous answer when the offsets grow, as the lines of a paragraph do: a
// paragraph's lines cost one walk over its text, not one each.
class CharCounter {
 public:
  explicit CharCounter(std::string_view text) : text_(text) {}

  std::size_t before(std::size_t offset) {
    // An offset smaller than the last one starts the count again from the beginning of the text.
    if (offset < byte_) byte_ = chars_ = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so a two-byte
    // letter counts once. The offset must not exceed the text's length; `line_char_offset` checks
    // that first.
    for (; byte_ < offset; ++byte_)
      if ((static_cast<unsigned char>(text_[byte_]) & 0xC0) != 0x80) ++chars_;
    return chars_;
  }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  std::size_t chars_ = 0;
};

// The smallest glyph cluster of the line as a count of characters of the
// paragraph text, or 0 when it is not the start of a character in the text.
std::size_t line_char_offset(const LineLayout& line, std::string_view text, CharCounter& counter) {
  if (line.glyphs.empty()) return 0;
  // The first glyph need not belong to the earliest character, since in right-to-left text glyph
  // order can run against text order. Hence the search through the whole line.
  std::uint32_t smallest = line.glyphs.front().cluster;
  for (const PositionedGlyph& glyph : line.glyphs) smallest = std::min(smallest, glyph.cluster);
  const std::size_t offset = smallest;
  if (offset == 0 || offset > text.size()) return 0;
  if (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) return 0;
  return counter.before(offset);
}

// A line that belongs to a paragraph but has no text holds the room for an image or ornament.
bool is_attachment_line(const LineLayout& line) {
  return line.paragraph_id.has_value() && line.text.empty();
}

// How far the line's glyphs may reach below the bottom of its box, where
// its baseline is: the lowest outline of each glyph's face, marks under the
// letters included.
float depth_below_baseline(const FontStore& store, const LineLayout& line) {
  float depth = 0;
  std::optional<std::uint16_t> font;
  float below_per_point = 0;
  for (const PositionedGlyph& g : line.glyphs) {
    // The face is looked up again only when the font changes from one glyph to the next. A face
    // that cannot be found, or one without units per em, counts as reaching no lower than the
    // baseline.
    if (font != g.font_index) {
      font = g.font_index;
      below_per_point = 0;
      if (g.font_index < line.fonts.size()) {
        const SharedFace face = lookup_face(store, line.fonts[g.font_index]);
        if (face && face->metrics.units_per_em > 0)
          below_per_point = -static_cast<float>(face->metrics.bbox_y_min) /
                            static_cast<float>(face->metrics.units_per_em);
      }
    }
    // A face whose box reaches to -250 of 1000 units goes 3 pt below the baseline at 12 pt. The
    // glyph's own y is taken off, so a y of 1 leaves 2.
    depth = std::max(depth, below_per_point * g.height - g.y);
  }
  return std::isfinite(depth) ? depth : 0.0f;
}

// Gathers the attachment lines of each paragraph within a frame and hands them out in a fixed
// order: an ornament set before the paragraph, then the image, then an ornament set after it. The
// groups point into the frame's lines, so those must not be changed during the loop.
void place_attachments(PageLayout& page, const AttachmentMap& attachments, bool rtl) {
  for (const FrameLayout& frame : page.frames) {
    std::map<core::Ulid, std::vector<const LineLayout*>> groups;
    for (const LineLayout& line : frame.lines) {
      if (is_attachment_line(line) && attachments.contains(*line.paragraph_id))
        groups[*line.paragraph_id].push_back(&line);
    }
    const Rect& f = frame.rect;
    for (const auto& [id, lines] : groups) {
      const core::ParagraphNode& p = *attachments.at(id);
      // A line's baseline is the bottom of its box, measured from the frame's top. In a frame at y
      // 50, a baseline of 120 and a height of 100 put the top at 70. The result is never above the
      // frame.
      auto top_at = [&](std::size_t q) {
        return std::max(lines[q]->baseline_y + f.y - lines[q]->height, f.y);
      };
      std::size_t q = 0;
      const bool before =
          p.ornament && p.ornament->placement == core::OrnamentPosition::BeforeParagraph;
      if (before && !lines.empty()) {
        page.ornaments.push_back(place_ornament(*p.ornament, f, top_at(0)));
        q = 1;
      }
      if (p.image && q < lines.size()) {
        page.images.push_back(place_image(*p.image, p.image->alignment, f, top_at(q), rtl, p.id));
        ++q;
      }
      if (p.ornament && !before && q < lines.size())
        page.ornaments.push_back(place_ornament(*p.ornament, f, top_at(q)));
    }
  }
}

}  // namespace

PageLayout blank_page(const TypesetEngine& engine) {
  PageLayout page;
  page.dimensions = Rect{0, 0, engine.page_setup().page_width_pt, engine.page_setup().page_height_pt};
  page.is_blank = true;
  return page;
}

PageLayout make_page(const TypesetEngine& engine, std::size_t page_number, float used_height,
                     std::vector<LineLayout> lines, std::optional<BreakToken> break_token,
                     std::string_view flow_id, bool rtl) {
  // The page number and reading direction decide which side the inside margin is on, so a wrong
  // number shifts the text sideways.
  const Rect area = page_content_area(engine.page_setup(), page_is_mirrored(page_number, rtl));
  PageLayout page;
  page.dimensions = Rect{0, 0, engine.page_setup().page_width_pt, engine.page_setup().page_height_pt};
  page.break_token = std::move(break_token);
  FrameLayout frame;
  frame.frame_id = single_frame_id(page_number, flow_id);
  frame.flow_id = std::string(flow_id);
  frame.lines = std::move(lines);
  // The frame is only as tall as the content used, not the whole content area.
  frame.rect = Rect{area.x, area.y, area.width, used_height};
  page.frames.push_back(std::move(frame));
  return page;
}

std::vector<PageLayout> assemble_pages(const TypesetEngine& engine,
                                       const core::DocumentRoot& document,
                                       std::vector<ParagraphLines> paragraphs,
                                       const AssemblyRun& run) {
  return assemble_marked_pages(engine, document, std::move(paragraphs), run).pages;
}

// Works in four steps: build blocks, choose breaks, take back the page left open at an early end,
// and make the pages. The lists `positions` and `block_item` must grow together with `blocks`,
// because later steps use block numbers as indexes into them.
AssembledPages assemble_marked_pages(const TypesetEngine& engine,
                                     const core::DocumentRoot& document,
                                     std::vector<ParagraphLines> paragraphs,
                                     const AssemblyRun& run, const AssemblyResume& resume) {
  AssembledPages out;
  std::vector<PageLayout>& pages = out.pages;
  if (paragraphs.empty()) return out;
  // One height serves all pages, since mirroring swaps only the side margins.
  const float content_height = page_content_area(engine.page_setup(), false).height;

  std::vector<PageBreakBlock> blocks;
  std::vector<PagePosition> positions;  // of each block, then of the end
  std::vector<std::size_t> block_item;  // the paragraph of each block
  float carried = 0;
  for (std::size_t k = 0; k < paragraphs.size(); ++k) {
    ParagraphLines& item = paragraphs[k];
    const bool opens = k == 0 || item.section_index != paragraphs[k - 1].section_index;
    // Space after a section's last paragraph is not carried into the next section.
    if (opens) carried = 0;
    // True only at the first paragraph of a section other than the first. A run taken up in the
    // middle of a section therefore does not apply the section's start rules again.
    const bool later_section = opens && item.paragraph_index == 0 && item.section_index != 0;
    const core::SectionNode* section = item.section_index < document.sections.size()
                                           ? &document.sections[item.section_index]
                                           : nullptr;
    const bool section_odd = section && section_asks_for_odd_pages(*section, item.section_index,
                                                                   run.sections_start_on_odd_page);
    // Stands in for an item without a prepared record. It is static because the references taken
    // below must outlive the expression.
    static const core::ParagraphNode kNoParagraph;
    const core::ParagraphNode& paragraph = item.prepared ? *item.prepared->paragraph : kNoParagraph;
    const NamedStyleRules rules = named_style_rules(item.prepared ? item.prepared->named_style : nullptr);
    const std::optional<core::LayoutLockOverrides>& overrides = paragraph.overrides;
    const bool odd = rules.forces_odd_page ||
                     (overrides && (overrides->force_odd_page_break_before ||
                                    overrides->page_break_mode == core::PageBreakMode::OddPage)) ||
                     (later_section && section_odd);
    // Spaces between paragraphs do not add up; the larger one counts, so 6 pt after and 10 pt
    // before give 10.
    float above = std::max(carried, rules.space_before);
    // An image starts below the marks of the line above it.
    if (paragraph.image && !blocks.empty() && !is_attachment_line(blocks.back().line))
      above = std::max(above, depth_below_baseline(engine.font_store(), blocks.back().line));
    if (item.lines.empty()) {
      // A paragraph without lines makes no block but passes its space on: 6 carried, 4 before and
      // 12 after leave 12 for the next paragraph.
      carried = std::max(above, rules.space_after);
      continue;
    }
    const bool break_before =
        rules.breaks_before ||
        (overrides && (overrides->force_page_break_before ||
                       overrides->page_break_mode == core::PageBreakMode::Page)) ||
        (later_section && section && section->page_break_mode == core::PageBreakMode::Page);
    const std::size_t count = item.lines.size();
    CharCounter counter(paragraph.text);
    // Lines to skip apply to the first paragraph only. The index and count still refer to the
    // whole paragraph, and the rules tied to its first line stay off when that line is skipped.
    for (std::size_t i = k == 0 ? std::min(resume.skip_lines, count) : 0; i < count; ++i) {
      PageBreakBlock block;
      // The offset is read from the glyphs here, before the line is moved into the block.
      block.token =
          BreakToken{item.section_index, item.paragraph_index,
                     line_char_offset(item.lines[i], paragraph.text, counter), paragraph.id};
      block.line = std::move(item.lines[i]);
      block.line_index = i;
      block.line_count = count;
      block.space_before_pt = i == 0 ? above : 0.0f;
      // The paragraph's own image, below its text, clears the text's marks too.
      if (i > 0 && paragraph.image && is_attachment_line(block.line) &&
          !is_attachment_line(blocks.back().line))
        block.space_before_pt = depth_below_baseline(engine.font_store(), blocks.back().line);
      block.space_after_pt = rules.space_after;
      block.keep_with_next = rules.keep_with_next;
      block.orphans = rules.orphans;
      block.widows = rules.widows;
      block.break_before = i == 0 && break_before;
      block.break_after = overrides && overrides->force_page_break_after;
      block.keep_together = overrides && overrides->keep_lines_together;
      block.starts_on_odd_page = i == 0 && odd;
      // A paragraph asked to start on both an odd and an even page starts on an odd one.
      block.starts_on_even_page = i == 0 && rules.forces_even_page && !odd;
      blocks.push_back(std::move(block));
      positions.push_back({item.section_index, item.paragraph_index, i});
      block_item.push_back(k);
    }
    carried = rules.space_after;
  }

  // One entry more than there are blocks, so a plan that was examined up to the end of the text
  // still has a position to name.
  positions.push_back({SIZE_MAX, 0, 0});
  const std::string_view flow_id =
      resume.run_flow_id.empty() ? paragraphs.front().flow_id : resume.run_flow_id;
  StopBefore stop;
  if (resume.stop_before) {
    // Translates the breaker's block number into a position for the caller's test and notes where
    // the run stopped. It refers to local lists, so it must not be kept beyond this call.
    stop = [&](std::size_t block, std::size_t page_number) {
      if (!resume.stop_before(positions[block], page_number)) return false;
      out.stopped_at = positions[block];
      return true;
    };
  }
  std::vector<PagePlan> plans =
      choose_page_breaks_in_place(PageBreakSettings{kLookback, content_height, resume.ends_early},
                                  blocks, run.first_page, stop);
  if (!plans.empty() && plans.back().open) {
    // The lines of the page left out go back to their paragraphs, which are
    // handed back with those after them.
    const std::size_t from = plans.back().first_block;
    plans.pop_back();
    out.resume_at = positions[from];
    // `block_item` names the paragraph and `line_index` the slot, so each line returns to where it
    // was taken from.
    for (std::size_t b = from; b < blocks.size(); ++b)
      paragraphs[block_item[b]].lines[blocks[b].line_index] = std::move(blocks[b].line);
    out.open_skip = blocks[from].line_index;
    out.open_tail.assign(std::make_move_iterator(paragraphs.begin() +
                                                 static_cast<std::ptrdiff_t>(block_item[from])),
                         std::make_move_iterator(paragraphs.end()));
  }
  pages.reserve(plans.size());
  out.marks.reserve(plans.size());
  for (const PagePlan& plan : plans)
    out.marks.push_back({true, positions[plan.first_block], positions[plan.examined_end]});
  for (std::size_t k = 0; k < plans.size(); ++k) {
    // Blank pages are plans too and use up a number, which keeps the sides of the pages after them
    // right.
    const std::size_t n = run.first_page + k;
    PagePlan& plan = plans[k];
    PageLayout page = plan.is_blank ? blank_page(engine)
                                    : make_page(engine, n, plan.used_height, std::move(plan.lines),
                                                std::move(plan.break_token), flow_id, run.rtl);
    if (run.attachments && !run.attachments->empty())
      place_attachments(page, *run.attachments, run.rtl);
    pages.push_back(std::move(page));
  }
  return out;
}

// Flattens paragraphs into one item per line. Rules for the whole paragraph are repeated on each
// item, while spacing, page starts and attachments go only to the line they belong to.
std::vector<ColumnFlowItem> column_flow_items(std::vector<LaidOutParagraph> paragraphs) {
  std::vector<ColumnFlowItem> items;
  for (std::size_t k = 0; k < paragraphs.size(); ++k) {
    LaidOutParagraph& p = paragraphs[k];
    const std::size_t h = p.lines.size();
    const bool ornament_before =
        p.ornament && p.ornament->placement == core::OrnamentPosition::BeforeParagraph;
    std::optional<std::size_t> image_line;
    if (p.image && h > 0) image_line = p.ornament && !ornament_before && h >= 2 ? h - 2 : h - 1;
    std::optional<std::size_t> ornament_line;
    if (p.ornament && h > 0) ornament_line = ornament_before ? 0 : h - 1;
    for (std::size_t m = 0; m < h; ++m) {
      ColumnFlowItem item;
      // A line counts as at least 1 pt high, so even one without height takes up room in the
      // column.
      item.height_milli_pt = to_milli_pt(std::max(p.lines[m].height, 1.0f));
      item.line = std::move(p.lines[m]);
      item.paragraph_position = k;
      item.line_in_paragraph = m;
      item.paragraph_line_count = h;
      // Space before goes to the first line and space after to the last; a paragraph of one line
      // gets both.
      item.space_before_milli_pt = m == 0 ? to_milli_pt(std::max(p.space_before_pt, 0.0f)) : 0;
      item.space_after_milli_pt = m + 1 == h ? to_milli_pt(std::max(p.space_after_pt, 0.0f)) : 0;
      item.orphan_control = std::max<std::size_t>(p.orphan_control, 1);
      item.widow_control = std::max<std::size_t>(p.widow_control, 1);
      item.keep_with_next = p.keep_with_next;
      item.keep_lines_together = p.keep_lines_together;
      item.column_span = p.column_span;
      item.alignment = p.alignment;
      // Set on the first line alone, so that the later lines do not ask for a new page again.
      if (m == 0) {
        item.starts_on_odd_page = p.starts_on_odd_page;
        item.page_break_mode = p.page_break_mode;
      }
      // An empty optional equals no line number, so a paragraph without an image matches nowhere.
      if (image_line == m) item.image = p.image;
      if (ornament_line == m) item.ornament = p.ornament;
      items.push_back(std::move(item));
    }
  }
  return items;
}

}  // namespace vmr::typeset

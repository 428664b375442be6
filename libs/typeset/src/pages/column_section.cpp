/*
 * Turns the laid-out lines of one section into pages, with the running text in columns and the
 * footnote lines in a band at the foot. The paragraphs are flattened into one list of items, and
 * two cursors, one into the items and one into the notes, move forward until both lists are used
 * up or a page takes nothing. On each page the band height is estimated first, then the body is
 * filled block by block in the room left, and last the band takes the notes whose paragraphs have
 * been placed. The set of placed paragraphs links the two flows, so this order matters.
 */
#include "pages/column_section.hpp"

#include <algorithm>
#include <set>

#include "pages/column_fill.hpp"
#include "pages/footnote_pagination.hpp"
#include "vmr/core/commentary_anchors.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

// Least height in points left to the body once a footnote band has taken its share; pages without
// a band do not use it.
constexpr float kSmallestBody = 18;

bool spans(const ColumnFlowItem& item) {
  return item.column_span == core::ColumnSpan::SpanAllColumns;
}

// The end of the run from `from`: before the first later item that forces a
// page break or for which `stop` holds.
template <class Stop>
std::size_t run_end(std::span<const ColumnFlowItem> items, std::size_t from, Stop stop) {
  // The item at `from` is taken without a test, so a run holds at least one item even when that
  // item itself forces a page break. `from` must be a valid index.
  std::size_t e = from + 1;
  while (e < items.size() && !items[e].forces_page_break() && !stop(items[e])) ++e;
  return e;
}

template <class T>
void append(std::vector<T>& to, std::vector<T>& from) {
  std::move(from.begin(), from.end(), std::back_inserter(to));
}

// The paragraph of the section's running text that each footnote line's
// note refers to (its anchor's paragraph), when it is one of the section's.
std::vector<std::optional<core::Ulid>> note_references(const core::DocumentRoot& document,
                                                       const core::SectionNode* section,
                                                       std::string_view flow_id,
                                                       std::span<const LineLayout> notes,
                                                       std::span<const ColumnFlowItem> items) {
  // Parallel to `notes`. An empty entry means no known reference, and notes_due lets such a note
  // go on any page.
  std::vector<std::optional<core::Ulid>> out(notes.size());
  if (!section || notes.empty()) return out;
  std::set<core::Ulid> running;
  for (const ColumnFlowItem& item : items) {
    if (item.line.paragraph_id) running.insert(*item.line.paragraph_id);
  }
  const core::MultiFlowAnchorMap anchors = core::section_anchor_map(document, *section, flow_id);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!notes[i].paragraph_id) continue;
    const core::AnchorDefinition* anchor =
        core::anchor_for_commentary_node(anchors, *notes[i].paragraph_id);
    // An anchor to a paragraph outside the running items is left empty. Otherwise the note, and
    // those after it, would wait for a paragraph that is never placed.
    if (anchor && running.contains(anchor->primary_node_id)) out[i] = anchor->primary_node_id;
  }
  return out;
}

// How many notes from `from` on may go on this page: in order, up to the
// first whose reference is neither on a page yet nor among `coming`.
std::size_t notes_due(std::span<const std::optional<core::Ulid>> references, std::size_t from,
                      const std::set<core::Ulid>& placed, const std::set<core::Ulid>& coming) {
  // Counting stops at the first blocked note to keep the notes in order. With references A, none,
  // B, A and only A placed, the result is 2: the last A waits behind B.
  std::size_t n = from;
  while (n < references.size() &&
         (!references[n] || placed.contains(*references[n]) || coming.contains(*references[n])))
    ++n;
  return n - from;
}

// The paragraphs that begin within the first `height` of the body still
// waiting, its columns filled one after another: those the page is expected
// to take.
std::set<core::Ulid> paragraphs_within(std::span<const ColumnFlowItem> items, float height) {
  std::set<core::Ulid> out;
  const std::int64_t limit = to_milli_pt(height);
  std::int64_t sum = 0;
  for (const ColumnFlowItem& item : items) {
    // The sum is tested before the item is added, so a line that straddles the limit still counts.
    // With a limit of 30000 and lines of 12000 without spacing, three lines are looked at; a
    // height of zero or less gives an empty set.
    if (sum >= limit) break;
    if (item.line.paragraph_id) out.insert(*item.line.paragraph_id);
    sum += item.height_milli_pt + item.space_before_milli_pt + item.space_after_milli_pt;
  }
  return out;
}

}  // namespace

std::vector<PageLayout> paginate_column_section(const TypesetEngine& engine,
                                                const core::DocumentRoot& document,
                                                std::vector<ParagraphLines> paragraphs,
                                                ColumnSectionRun run) {
  // An index past the last section gives null, and the section settings below then fall back to
  // their defaults.
  const core::SectionNode* section = run.section_index < document.sections.size()
                                         ? &document.sections[run.section_index]
                                         : nullptr;
  const bool section_odd = section && section_asks_for_odd_pages(*section, run.section_index,
                                                                 run.sections_start_on_odd_page);
  const std::string flow_id =
      paragraphs.empty() ? std::string("main") : std::string(paragraphs.front().flow_id);
  const std::string notes_id = run.footnote_lines.empty() || run.footnote_flow_id.empty()
                                   ? std::string("notes")
                                   : std::string(run.footnote_flow_id);

  std::vector<LaidOutParagraph> laid_out;
  laid_out.reserve(paragraphs.size());
  static const core::ParagraphNode kNoParagraph;
  for (std::size_t k = 0; k < paragraphs.size(); ++k) {
    ParagraphLines& p = paragraphs[k];
    // Declared outside the `if` because the call below may refer to it. A paragraph that comes
    // without prepared data borrows that of an empty paragraph, while its lines are still its own.
    std::optional<PreparedParagraph> none;
    if (!p.prepared) none = prepare_paragraph(engine.font_store(), document, kNoParagraph);
    laid_out.push_back(make_laid_out_paragraph(document, run.section_index,
                                               p.prepared ? *p.prepared : *none, k,
                                               std::string(p.flow_id), std::move(p.lines),
                                               section_odd));
  }
  // Spans into this list are used until the function returns, so it must stay unchanged.
  const std::vector<ColumnFlowItem> items = column_flow_items(std::move(laid_out));
  const std::vector<LineLayout>& notes = run.footnote_lines;
  std::vector<PageLayout> pages;
  if (items.empty() && notes.empty()) return pages;

  const PageSetup& setup = engine.page_setup();
  const float gutter = std::max(
      section && section->column_gutter_pt ? *section->column_gutter_pt : kDefaultColumnGutterPt,
      0.0f);
  const core::ColumnDistribution distribution =
      section ? section->column_distribution : core::ColumnDistribution::Balanced;
  const bool draw_rule = section && section->draw_column_rule;
  FootnoteBandSettings band_settings;
  band_settings.apparatus_id = notes_id;

  const std::vector<std::optional<core::Ulid>> references =
      note_references(document, section, flow_id, notes, items);
  std::set<core::Ulid> placed_paragraphs;
  // Page numbers start at 1 at the least, since odd and even decide both the blank pages and the
  // mirroring.
  std::size_t p = std::max<std::size_t>(run.first_page, 1);
  std::size_t next = 0;
  std::size_t next_note = 0;
  while (next < items.size() || next_note < notes.size()) {
    const std::size_t notes_before = next_note;
    const std::size_t items_before = next;
    if (next < items.size()) {
      const ColumnFlowItem& head = items[next];
      const bool odd_wanted =
          head.starts_on_odd_page || head.page_break_mode == core::PageBreakMode::OddPage;
      // One blank page is enough to change the parity: an odd page wanted at p = 4 leaves 4 blank
      // and starts the text on 5. This comes before the content area is worked out, which depends
      // on p.
      if ((odd_wanted && p % 2 == 0) ||
          (head.page_break_mode == core::PageBreakMode::EvenPage && p % 2 == 1)) {
        pages.push_back(blank_page(engine));
        ++p;
      }
    }
    const Rect area = page_content_area(setup, page_is_mirrored(p, run.rtl));
    PageLayout page;
    page.dimensions = Rect{0, 0, setup.page_width_pt, setup.page_height_pt};

    // Fewer columns than asked for may come back, so the code below counts `columns` and not
    // run.column_count.
    const std::vector<Rect> columns = split_frame_into_columns(
        area, static_cast<std::uint8_t>(std::clamp<std::size_t>(run.column_count, 1, 6)), gutter,
        run.rtl);

    // A note goes in the band of the page that holds its reference, or of a
    // later one when that band is full. The band is sized for the notes of
    // the paragraphs the page is expected to take (first as if the band took
    // no room, then with the room it takes), and takes them once the body is
    // placed.
    float body_height = area.height;
    float band_height = 0;
    if (next_note < notes.size() && area.height > 0) {
      // A band leaves less room for text, which may bring in fewer paragraphs and so fewer notes.
      // With two columns and a height of 600, the first round looks at 1200 of text; if that gives
      // a band of 90, the second looks at 1020.
      for (int round = 0; round < 2; ++round) {
        const std::set<core::Ulid> coming =
            paragraphs_within(std::span(items).subspan(next),
                              static_cast<float>(columns.size()) * (area.height - band_height));
        const std::size_t due = notes_due(references, next_note, placed_paragraphs, coming);
        float total = 0;
        for (std::size_t i = next_note; i < next_note + due; ++i) total += notes[i].height;
        // The cap is applied after the minimum, so on a low page the share of the area wins over
        // min_band_height_pt.
        band_height = total > 0 ? std::min(std::max(total, band_settings.min_band_height_pt),
                                           band_settings.max_band_height_ratio * area.height)
                                : 0.0f;
      }
      if (band_height > 0)
        body_height =
            std::max(area.height - band_height - band_settings.space_above_pt, kSmallestBody);
    }

    const std::size_t n = columns.size();
    float y = area.y;
    const float bottom = area.y + body_height;
    std::size_t block = 0;
    bool placed = false;
    while (next < items.size()) {
      const ColumnFlowItem& it = items[next];
      const float room = std::max(bottom - y, 0.0f);
      // The first item of a page skips this test: its forced break is already met by the new page,
      // and a line taller than the room must still go somewhere.
      if (placed && (it.forces_page_break() || it.line.height > room)) break;
      // Raised to the height of the first line, so an oversized line is placed on its own rather
      // than blocking the flow.
      const float limit = std::max(room, it.line.height);
      const std::int64_t limit_milli = to_milli_pt(limit);
      // On a page with one column everything counts as full width, and the run then ends only at a
      // forced break or at the end of the items.
      const bool full_width = n == 1 || spans(it);
      std::size_t end =
          full_width
              ? run_end(items, next, [&](const ColumnFlowItem& i) { return n >= 2 && !spans(i); })
              : run_end(items, next, spans);
      const std::span<const ColumnFlowItem> slice = std::span(items).subspan(next, end - next);
      const ColumnHeightSums sums = column_height_prefix_sums(slice);
      ColumnFillRequest request;
      request.page_number = p;
      request.block_number = block;
      request.flow_id = flow_id;
      request.top = y;
      request.column_height = limit;
      ColumnFillResult fill;
      std::size_t k = 0;
      if (full_width) {
        k = lines_fitting_columns(slice, sums, 1, limit_milli);
        // request.columns only views this local, so fill_columns has to be called inside this
        // branch.
        const Rect whole{area.x, y, area.width, limit};
        request.columns = std::span(&whole, 1);
        request.column_count = 1;
        request.distribution = core::ColumnDistribution::Sequential;
        fill = fill_columns(slice, k, request);
      } else {
        k = lines_fitting_columns(slice, sums, n, limit_milli);
        request.columns = columns;
        request.column_count = n;
        request.distribution = distribution;
        fill = fill_columns(slice, k, request);
        if (draw_rule && fill.columns_used >= 2 && fill.used_height > 0) {
          std::vector<Rect> used(columns.begin(), columns.begin() + std::min(fill.columns_used, n));
          // Right to left, column 0 is the rightmost, so the columns are sorted by x before the
          // gaps are measured. A column at 0 with width 100 and the next at 120 put the rule at
          // 110.
          std::sort(used.begin(), used.end(),
                    [](const Rect& a, const Rect& b) { return a.x < b.x; });
          for (std::size_t g = 0; g + 1 < used.size(); ++g) {
            const float x = (used[g].x + used[g].width + used[g + 1].x) / 2;
            page.column_rules.push_back(ColumnRule{x, y, x, y + fill.used_height});
          }
        }
      }
      placed = placed || k > 0;
      next += k;
      append(page.frames, fill.frames);
      append(page.images, fill.images);
      append(page.ornaments, fill.ornaments);
      append(page.diagnostics, fill.diagnostics);
      if (full_width) {
        // Lines left over from the run mean the page is full; otherwise the next block starts
        // right below.
        if (k < slice.size()) break;
        y += fill.used_height;
        ++block;
        continue;
      }
      // Only a spanning line that fits may follow a block of columns. Going on with ordinary lines
      // would start a second set of columns below the first instead of a new page.
      if (next < items.size() && spans(items[next]) &&
          items[next].line.height <= bottom - (y + fill.used_height)) {
        y += fill.used_height;
        ++block;
        continue;
      }
      break;
    }
    // A paragraph counts as placed from its first line on. The set is kept across pages, so notes
    // that found a band full are still due later.
    for (std::size_t i = items_before; i < next; ++i) {
      if (items[i].line.paragraph_id) placed_paragraphs.insert(*items[i].line.paragraph_id);
    }
    if (band_height > 0) {
      // Counted again without the estimate: a note whose paragraph was expected here but did not
      // make it waits for a later page.
      const std::size_t due = notes_due(references, next_note, placed_paragraphs, {});
      const std::span<const LineLayout> waiting = std::span(notes).subspan(next_note, due);
      FootnoteSlice slice = paginate_footnotes(waiting, band_height, band_settings);
      if (slice.taken > 0) {
        // The frame reaches at least to the last baseline and is set against the bottom of the
        // area. With the area at 50, 600 high, and 80 used, it starts at 570, and unused band
        // height stays above the notes.
        const float used = std::max(slice.height, slice.lines.back().baseline_y);
        page.frames.push_back(FrameLayout{footnote_frame_id(p, notes_id), notes_id,
                                          Rect{area.x, area.y + area.height - used, area.width,
                                               used},
                                          std::move(slice.lines)});
        next_note += slice.taken;
      }
    }
    pages.push_back(std::move(page));
    ++p;
    // Footnote lines with no height or no room to go: nothing more could be
    // placed, so they are dropped rather than paginated forever.
    if (next == items_before && next_note == notes_before) break;
  }
  return pages;
}

}  // namespace vmr::typeset

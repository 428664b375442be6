/*
 * Chooses how each section of a document is set, then makes its pages in section order and hands
 * them to a sink. The plan depends on a section's flows, its column count and whether a running
 * paragraph spans all columns. Neighbouring plain sections are joined into one run; the others are
 * laid out one by one. Paragraphs are prepared before layout, and the work items point into the
 * document and the prepared lists, so neither may change or move while items are in use. Page
 * numbers follow from the sink's count, so a batch must be put before the next is started.
 */
#include "section_loop.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "commentary/section_flow_state.hpp"
#include "pages/column_fill.hpp"
#include "pages/column_section.hpp"
#include "pages/page_rules.hpp"
#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/commentary/multi_flow_section.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace sections {
namespace {

// column_count clamps to this, which also keeps the count within the std::uint8_t that the column
// split is given.
constexpr std::size_t kMaxColumns = 6;

// Resolves each style afresh and stops at the first paragraph that spans. plan_prepared asks the
// same of prepared records, so the two plans agree only while both resolve styles alike.
bool has_spanning_paragraph(const core::DocumentRoot& document, const core::SectionNode& section) {
  const core::Flow* flow = running_flow(section);
  if (!flow) return false;
  return std::any_of(
      flow->paragraphs.begin(), flow->paragraphs.end(), [&](const core::ParagraphNode& p) {
        return core::resolve_paragraph_style(p, document.paragraph_styles).column_span ==
               core::ColumnSpan::SpanAllColumns;
      });
}

std::size_t column_count(const core::SectionNode& section) {
  // An unset count means one column; a stored 0 is raised to 1 and a stored 9 comes down to 6.
  const std::size_t n = section.column_count.value_or(1);
  return std::clamp<std::size_t>(n, 1, kMaxColumns);
}

}  // namespace

// Null only for a section without flows. With no primary flow the first one serves whatever its
// type, even a footnote flow. The pointer is into the section's own list and lasts no longer than
// that.
const core::Flow* running_flow(const core::SectionNode& section) {
  if (const core::Flow* flow = core::primary_flow(section)) return flow;
  return section.flows.empty() ? nullptr : &section.flows.front();
}

// Counts by type alone, so a flow without paragraphs counts too and can turn a section into a
// multi-flow one.
std::size_t active_flows(const core::SectionNode& section) {
  return static_cast<std::size_t>(
      std::count_if(section.flows.begin(), section.flows.end(),
                    [](const core::Flow& f) { return f.flow_type != core::FlowType::Footnote; }));
}

namespace {

// How the section is set; `spans()` tells whether a paragraph of its running
// text spans all columns, asked only when the plan depends on it.
template <typename Spans>
SectionPlan plan_with(const core::SectionNode& section, Spans spans) {
  const std::size_t columns = column_count(section);
  // Tested before the columns: two flows that are not footnotes make the section multi-flow even
  // when it asks for two columns, though the plan still carries the 2.
  if (active_flows(section) >= 2) return {SectionMode::MultiFlow, columns};
  // The paragraphs are looked at only when there is one column. A spanning paragraph there gives
  // Columns mode with a count of 1, so code for that mode can't assume two or more.
  if (columns >= 2 || spans()) return {SectionMode::Columns, columns};
  // At most one flow here is not a footnote flow, so a second flow means footnotes. One text with
  // one footnote flow is therefore multi-flow in a single column, but Columns when the section
  // asks for two.
  if (section.flows.size() >= 2) return {SectionMode::MultiFlow, columns};
  return {SectionMode::Plain, columns};
}

}  // namespace
}  // namespace sections

SectionPlan plan_section(const core::DocumentRoot& document, const core::SectionNode& section) {
  return sections::plan_with(section,
                             [&] { return sections::has_spanning_paragraph(document, section); });
}

namespace sections {
namespace {

// The id is a view, so the string it looks at must outlive this record.
struct FootnoteLines {
  std::string_view flow_id;
  std::vector<LineLayout> lines;
};

// A footnote paragraph's lines after those before it. The footnotes take
// the first paragraph's flow id, or, while that is empty and no lines have
// come, the next one's.
void add_footnote(FootnoteLines& notes, std::string_view flow_id, std::vector<LineLayout>& lines) {
  // If the first paragraph has an empty id and no lines, the second one's id is taken. Once any
  // line has been added, an empty id stays empty.
  if (notes.flow_id.empty() && notes.lines.empty()) notes.flow_id = flow_id;
  std::move(lines.begin(), lines.end(), std::back_inserter(notes.lines));
}

// The work items of a section on the continuous path: its running
// paragraphs (their records in `running`) and, for a section in columns, its
// footnote paragraphs (prepared into `notes`).
void add_section_items(const TypesetEngine& engine, const core::DocumentRoot& document,
                       std::size_t s, const SectionPlan& plan,
                       const std::vector<PreparedParagraph>& running,
                       std::vector<PreparedParagraph>& notes,
                       std::vector<ParagraphWorkItem>& body_items,
                       std::vector<ParagraphWorkItem>& note_items) {
  const Rect area = page_content_area(engine.page_setup(), false);
  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  const core::SectionNode& section = document.sections[s];
  float column_width = area.width;
  if (plan.column_count >= 2) {
    // The first column's width stands for all of them, since lines are broken before it is known
    // which column they land in.
    column_width =
        split_frame_into_columns(area, static_cast<std::uint8_t>(plan.column_count),
                                 section.column_gutter_pt.value_or(kDefaultColumnGutterPt), rtl)
            .front()
            .width;
  }
  // The section must have been through prepare_running first: `running` is read at the same
  // positions as the flow's paragraphs, with no check of its length.
  if (const core::Flow* flow = running_flow(section)) {
    for (std::size_t j = 0; j < flow->paragraphs.size(); ++j) {
      const core::ParagraphNode& p = flow->paragraphs[j];
      const PreparedParagraph& prepared = running[j];
      // In a section in columns, a paragraph that spans is broken at the full text width. Giving
      // it the column width would leave its lines too short for the space it takes.
      const bool in_column = plan.mode == SectionMode::Columns &&
                             prepared.style.column_span == core::ColumnSpan::SingleColumn;
      body_items.push_back({&p, s, j, in_column ? column_width : area.width, flow->id, &prepared});
    }
  }
  // A plain section has at most one flow, already added as running text, so no footnotes are left
  // out here.
  if (plan.mode != SectionMode::Columns) return;
  // All records are made before any address is taken: push_back may move the earlier ones, which
  // would leave dangling pointers in the items.
  for (const core::Flow& flow : section.flows) {
    if (flow.flow_type != core::FlowType::Footnote) continue;
    for (const core::ParagraphNode& p : flow.paragraphs)
      notes.push_back(prepare_paragraph(engine.font_store(), document, p));
  }
  // Counts on across flows, so this loop must skip and visit flows just as the one above does, and
  // `notes` must be empty on entry. With flows of 2 and 3 paragraphs, the second flow's first item
  // takes notes[2].
  std::size_t k = 0;
  for (const core::Flow& flow : section.flows) {
    if (flow.flow_type != core::FlowType::Footnote) continue;
    for (std::size_t j = 0; j < flow.paragraphs.size(); ++j)
      note_items.push_back({&flow.paragraphs[j], s, j, area.width, flow.id, &notes[k++]});
  }
}

// A one-shot run lays out once: after the last section laid out on the
// continuous path, the threads' memos are not needed again.
void after_layout(const SectionLoop& loop, std::size_t last_section) {
  // A plain run passes its last section. For the modes Plain, Plain, MultiFlow, `release_after` is
  // 1 and the run [0, 2) passes 1, so the release happens there.
  if (last_section >= loop.release_after && !loop.engine.keeps_layouts()) release_layout_memory();
}

// The pages of a section set in columns, from the next page on.
std::vector<PageLayout> column_section_pages(const SectionLoop& loop, std::size_t s,
                                             std::size_t first_page) {
  const TypesetEngine& engine = loop.engine;
  const core::DocumentRoot& document = loop.document;
  const SectionPlan& plan = loop.plans[s];
  // Costs little when the list is already complete; on a start from a later section this is where
  // it gets filled.
  prepare_running(engine, document, s, loop.running, s + 1);
  std::vector<PreparedParagraph> notes_prepared;
  std::vector<ParagraphWorkItem> body_items;
  std::vector<ParagraphWorkItem> note_items;
  add_section_items(engine, document, s, plan, loop.running[s], notes_prepared, body_items,
                    note_items);
  std::vector<std::vector<LineLayout>> body =
      layout_paragraphs_cached(engine, document, body_items);
  std::vector<std::vector<LineLayout>> notes;
  if (!note_items.empty()) notes = layout_paragraphs_cached(engine, document, note_items);
  // Must follow both layout calls, as the footnotes would otherwise be laid out after the memos
  // were released.
  after_layout(loop, s);

  std::vector<ParagraphLines> paragraphs;
  paragraphs.reserve(body_items.size());
  for (std::size_t i = 0; i < body_items.size(); ++i)
    paragraphs.push_back({std::move(body[i]), body_items[i].prepared, s,
                          body_items[i].paragraph_index, body_items[i].flow_id});
  FootnoteLines footnotes;
  for (std::size_t i = 0; i < note_items.size(); ++i)
    add_footnote(footnotes, note_items[i].flow_id, notes[i]);

  ColumnSectionRun run;
  run.section_index = s;
  run.column_count = plan.column_count;
  run.footnote_lines = std::move(footnotes.lines);
  run.footnote_flow_id = footnotes.flow_id;
  run.sections_start_on_odd_page = loop.settings.sections_start_on_odd_page;
  run.rtl = loop.rtl();
  run.first_page = first_page;
  return paginate_column_section(engine, document, std::move(paragraphs), std::move(run));
}

// The page of a document that yields nothing.
PageLayout fallback_page(const TypesetEngine& engine, const core::DocumentRoot& document) {
  const Rect area = page_content_area(engine.page_setup(), false);
  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  // Kept only when the document has no sections or its first section has no flows.
  std::string_view flow_id = "gemara";
  if (!document.sections.empty()) {
    if (const core::Flow* flow = running_flow(document.sections.front())) flow_id = flow->id;
  }
  return make_page(engine, 1, area.height, {}, std::nullopt, flow_id, rtl);
}

}  // namespace

void prepare_running(const TypesetEngine& engine, const core::DocumentRoot& document,
                     std::size_t from, PreparedSections& running, std::size_t to) {
  running.resize(document.sections.size());
  for (std::size_t s = from; s < std::min(to, document.sections.size()); ++s) {
    const core::SectionNode& section = document.sections[s];
    // Sections with two or more such flows keep an empty list. plan_with settles them as
    // multi-flow before it asks about spanning, so the empty list does not mislead it.
    const core::Flow* flow = active_flows(section) < 2 ? running_flow(section) : nullptr;
    if (!flow) continue;
    std::vector<PreparedParagraph>& records = running[s];
    // The length is the only sign of completeness, so lists must not be carried over to a document
    // whose paragraphs have been edited.
    if (records.size() == flow->paragraphs.size()) continue;  // prepared before
    records.resize(flow->paragraphs.size());
    // The list has its final size by now and each task writes its own positions, so no lock is
    // needed.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, records.size()),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                        for (std::size_t j = r.begin(); j != r.end(); ++j)
                          records[j] =
                              prepare_paragraph(engine.font_store(), document, flow->paragraphs[j]);
                      });
  }
}

// prepare_running must have covered every section before this: a list still empty reads as having
// no spanning paragraph.
std::vector<SectionPlan> plan_prepared(const core::DocumentRoot& document,
                                       const PreparedSections& running) {
  std::vector<SectionPlan> plans;
  plans.reserve(document.sections.size());
  for (std::size_t s = 0; s < document.sections.size(); ++s) {
    plans.push_back(plan_with(document.sections[s], [&] {
      return std::any_of(running[s].begin(), running[s].end(), [](const PreparedParagraph& p) {
        return p.style.column_span == core::ColumnSpan::SpanAllColumns;
      });
    }));
  }
  return plans;
}

// Unlike in prepare_running, `to` is not cut to the number of sections. Two paragraphs in section
// 0 and one in section 1 give (0,0), (0,1), (1,0).
RunRefs run_refs(const core::DocumentRoot& document, std::size_t from, std::size_t to) {
  RunRefs refs;
  for (std::size_t s = from; s < to; ++s) {
    if (const core::Flow* flow = running_flow(document.sections[s]))
      for (std::size_t j = 0; j < flow->paragraphs.size(); ++j) refs.emplace_back(s, j);
  }
  return refs;
}

// Dereferences without a check, so the section must have a flow, as it does for each pair run_refs
// makes.
const core::Flow& flow_of(const core::DocumentRoot& document,
                          const std::pair<std::size_t, std::size_t>& ref) {
  return *running_flow(document.sections[ref.first]);
}

std::vector<std::vector<LineLayout>> lay_out_run(const TypesetEngine& engine,
                                                 const core::DocumentRoot& document,
                                                 std::span<const RunRefs::value_type> refs,
                                                 std::vector<PreparedParagraph>& prepared) {
  // Sized once before the items take addresses into it; resizing it later would break them.
  prepared.resize(refs.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, refs.size()),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      for (std::size_t i = r.begin(); i != r.end(); ++i)
                        prepared[i] = prepare_paragraph(
                            engine.font_store(), document,
                            flow_of(document, refs[i]).paragraphs[refs[i].second]);
                    });
  const float width = page_content_area(engine.page_setup(), false).width;
  std::vector<ParagraphWorkItem> items;
  items.reserve(refs.size());
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const core::Flow& flow = flow_of(document, refs[i]);
    items.push_back({&flow.paragraphs[refs[i].second], refs[i].first, refs[i].second, width,
                     flow.id, &prepared[i]});
  }
  return layout_paragraphs_cached(engine, document, items);
}

void report_on_first_page(std::vector<PageLayout>& pages, std::vector<LayoutDiagnostic> problems) {
  if (problems.empty() || pages.empty()) return;
  // Takes the first page's index as it stands at the call, so a later renumbering has to reach the
  // diagnostics too. Without pages, the problems are dropped.
  for (LayoutDiagnostic& d : problems) d.page_index = pages.front().page_index;
  auto& first = pages.front().diagnostics;
  first.insert(first.begin(), std::make_move_iterator(problems.begin()),
               std::make_move_iterator(problems.end()));
}

AttachmentMap attachments_from(const core::DocumentRoot& document,
                               const std::vector<SectionPlan>& plans, std::size_t from) {
  AttachmentMap attachments;
  for (std::size_t s = from; s < document.sections.size(); ++s) {
    // `plans` is read by section index and needs an entry for every section from `from` on. The
    // map keeps pointers into the document.
    if (plans[s].mode == SectionMode::MultiFlow) continue;
    if (const core::Flow* flow = running_flow(document.sections[s]))
      for (const core::ParagraphNode& p : flow->paragraphs)
        if (p.image || p.ornament) attachments.insert_or_assign(p.id, &p);
  }
  return attachments;
}

void PageSink::plain_run(const SectionLoop& loop, std::size_t from, std::size_t to) {
  const TypesetEngine& engine = loop.engine;
  const core::DocumentRoot& document = loop.document;
  prepare_running(engine, document, from, loop.running, to);
  std::vector<PreparedParagraph> no_notes;
  std::vector<ParagraphWorkItem> items;
  std::vector<ParagraphWorkItem> no_note_items;
  // The paragraphs of all the run's sections go into one list, so they are laid out together and
  // assembled as one sequence of pages.
  for (std::size_t s = from; s < to; ++s)
    add_section_items(engine, document, s, loop.plans[s], loop.running[s], no_notes, items,
                      no_note_items);
  if (items.empty()) return;
  std::vector<std::vector<LineLayout>> lines = layout_paragraphs_cached(engine, document, items);
  after_layout(loop, to - 1);
  std::vector<ParagraphLines> paragraphs;
  paragraphs.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i)
    paragraphs.push_back({std::move(lines[i]), items[i].prepared, items[i].section_index,
                          items[i].paragraph_index, items[i].flow_id});
  AssembledPages pages =
      assemble_marked_pages(engine, document, std::move(paragraphs),
                            AssemblyRun{made() + 1, loop.settings.sections_start_on_odd_page,
                                        &loop.attachments, loop.rtl()});
  put(std::move(pages.pages), std::move(pages.marks));
}

LoopEnd lay_out_sections(const SectionLoop& loop, std::size_t from, PageSink& sink) {
  // `from` may be moved to the end below; the starting value still decides whether the fallback
  // page may be made.
  const std::size_t document_from = from;
  const core::DocumentRoot& document = loop.document;
  const std::vector<SectionPlan>& plans = loop.plans;
  if (from == 0 && plans.size() == 1 && plans.front().mode == SectionMode::MultiFlow) {
    sink.section_begins(0);
    sink.put(multi_flow_pages(loop.engine, document, document.sections), {});
    if (sink.made() != 0) return LoopEnd::OnePass;
    from = plans.size();  // nothing came of it: the one page follows
  }
  // Each case moves `s` on itself. Plain, Plain, Columns, Plain is taken as the run [0, 2),
  // section 2, then the run [3, 4).
  for (std::size_t s = from; s < plans.size();) {
    const core::SectionNode& section = document.sections[s];
    switch (plans[s].mode) {
      case SectionMode::Plain: {
        std::size_t end = s + 1;
        while (end < plans.size() && plans[end].mode == SectionMode::Plain) ++end;
        // Announced before any page of the run is put, so a collector records the same first page
        // for all its sections.
        for (std::size_t k = s; k < end; ++k) sink.section_begins(k);
        sink.plain_run(loop, s, end);
        s = end;
        break;
      }
      case SectionMode::Columns:
        sink.section_begins(s);
        sink.put(column_section_pages(loop, s, sink.made() + 1), {});
        ++s;
        break;
      case SectionMode::MultiFlow: {
        sink.section_begins(s);
        std::vector<PageLayout> pages;
        // With 3 pages made the next would be page 4, so a blank one is added and the section
        // starts at 3 + 1 + 1 = 5. With 2 made it starts at 3 directly. The blank counts as the
        // section's first page.
        if (section_asks_for_odd_pages(section, s, loop.settings.sections_start_on_odd_page) &&
            sink.made() % 2 == 1)
          pages.push_back(blank_page(loop.engine));
        std::vector<PageLayout> made = multi_flow_pages(
            loop.engine, document, std::span(&section, 1), sink.made() + pages.size() + 1);
        std::move(made.begin(), made.end(), std::back_inserter(pages));
        sink.put(std::move(pages), {});
        ++s;
        break;
      }
    }
  }
  // A start from a later section that adds nothing is a normal end, since earlier pages may be all
  // there is.
  if (sink.made() != 0 || document_from != 0) return LoopEnd::Sections;
  sink.put({fallback_page(loop.engine, document)}, {});
  return LoopEnd::FallbackPage;
}

void PageCollector::put(std::vector<PageLayout> pages, std::vector<PageMark> marks) {
  // Keeps marks and pages the same length, so one index serves both lists.
  marks.resize(pages.size());  // those not given: not found by position
  std::move(pages.begin(), pages.end(), std::back_inserter(laid_.pages));
  std::move(marks.begin(), marks.end(), std::back_inserter(laid_.marks));
}

Laid lay_out_pages(const TypesetEngine& engine, const core::DocumentRoot& document,
                   const DocumentSettings& settings, std::vector<SectionPlan>& plans) {
  PreparedSections running;
  prepare_running(engine, document, 0, running);
  plans = plan_prepared(document, running);
  Laid laid;
  const AttachmentMap attachments = attachments_from(document, plans, 0);
  SectionLoop loop{engine, document, plans, settings, running, attachments};
  // Finds the last section that is not multi-flow, as only those reach after_layout. If there is
  // none, SIZE_MAX stays and nothing is released.
  for (std::size_t s = plans.size(); s-- > 0;) {
    if (plans[s].mode != SectionMode::MultiFlow) {
      loop.release_after = s;
      break;
    }
  }
  PageCollector collector(laid, document.sections.size());
  // True after a one-pass layout as well as after the fallback page.
  laid.fallback = lay_out_sections(loop, 0, collector) != LoopEnd::Sections;
  return laid;
}

void lay_out_rest(const TypesetEngine& engine, const core::DocumentRoot& document,
                  const DocumentSettings& settings, const std::vector<SectionPlan>& plans,
                  std::size_t from, Laid& laid) {
  // Starts empty and is filled section by section as the loop reaches them; the plans come from
  // the caller, so nothing needs preparing ahead.
  PreparedSections running;
  const AttachmentMap attachments = attachments_from(document, plans, from);
  const SectionLoop loop{engine, document, plans, settings, running, attachments};
  // When the section count is unchanged, the resize inside keeps the first pages recorded for
  // sections before `from`.
  PageCollector collector(laid, document.sections.size());
  if (lay_out_sections(loop, from, collector) != LoopEnd::Sections) laid.fallback = true;
}

}  // namespace sections
}  // namespace vmr::typeset

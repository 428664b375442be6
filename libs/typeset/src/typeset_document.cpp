#include "vmr/typeset/typeset_document.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "commentary/section_flow_state.hpp"
#include "pages/column_fill.hpp"
#include "pages/column_section.hpp"
#include "pages/page_assembly.hpp"
#include "pages/page_numbers.hpp"
#include "pages/page_rules.hpp"
#include "records/usable_settings.hpp"
#include "typeset_stream.hpp"
#include "vmr/core/commentary_anchors.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/cache/layout_cache.hpp"
#include "vmr/typeset/commentary/multi_flow_section.hpp"
#include "vmr/typeset/pages/page_area.hpp"

namespace vmr::typeset {
namespace {

constexpr std::size_t kMaxColumns = 6;

const core::Flow* running_flow(const core::SectionNode& section) {
  if (const core::Flow* flow = core::primary_flow(section)) return flow;
  return section.flows.empty() ? nullptr : &section.flows.front();
}

std::size_t active_flows(const core::SectionNode& section) {
  return static_cast<std::size_t>(
      std::count_if(section.flows.begin(), section.flows.end(),
                    [](const core::Flow& f) { return f.flow_type != core::FlowType::Footnote; }));
}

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
  const std::size_t n = section.column_count.value_or(1);
  return std::clamp<std::size_t>(n, 1, kMaxColumns);
}

bool odd_page_flag(const core::DocumentRoot& document) {
  const auto& settings = document.metadata.document_settings;
  if (!settings || !settings->is_object()) return false;
  for (const char* key :
       {"chaptersStartOnOddPage", "startSectionsOnOddPage", "forceOddPageOnSections"}) {
    const auto it = settings->find(key);
    if (it != settings->end() && it->is_boolean() && it->get<bool>()) return true;
  }
  return false;
}

// The page setup with the six millimetre keys of the settings read again,
// each by itself.
PageSetup reread_millimetre_settings(PageSetup setup, const core::DocumentRoot& document) {
  const auto& settings = document.metadata.document_settings;
  if (!settings || !settings->is_object()) return setup;
  struct Key {
    const char* name;
    float PageSetup::*field;
    bool is_size;
  };
  const Key keys[] = {
      {"pageWidthMm", &PageSetup::page_width_pt, true},
      {"pageHeightMm", &PageSetup::page_height_pt, true},
      {"marginTopMm", &PageSetup::margin_top_pt, false},
      {"marginBottomMm", &PageSetup::margin_bottom_pt, false},
      {"marginInsideMm", &PageSetup::margin_inside_pt, false},
      {"marginOutsideMm", &PageSetup::margin_outside_pt, false},
  };
  for (const Key& key : keys) {
    const auto it = settings->find(key.name);
    if (it == settings->end() || !it->is_number()) continue;
    const float points = static_cast<float>(it->get<double>() * 72.0 / 25.4);
    if (key.is_size && !(points > 10.0f)) continue;
    setup.*key.field = points;
  }
  return setup;
}

struct FootnoteLines {
  std::string_view flow_id;
  std::vector<LineLayout> lines;
};

// A footnote paragraph's lines after those before it. The footnotes take
// the first paragraph's flow id, or, while that is empty and no lines have
// come, the next one's.
void add_footnote(FootnoteLines& notes, std::string_view flow_id, std::vector<LineLayout>& lines) {
  if (notes.flow_id.empty() && notes.lines.empty()) notes.flow_id = flow_id;
  std::move(lines.begin(), lines.end(), std::back_inserter(notes.lines));
}

// How the section is set; `spans()` tells whether a paragraph of its running
// text spans all columns, asked only when the plan depends on it.
template <typename Spans>
SectionPlan plan_with(const core::SectionNode& section, Spans spans) {
  const std::size_t columns = column_count(section);
  if (active_flows(section) >= 2) return {SectionMode::MultiFlow, columns};
  if (columns >= 2 || spans()) return {SectionMode::Columns, columns};
  if (section.flows.size() >= 2) return {SectionMode::MultiFlow, columns};
  return {SectionMode::Plain, columns};
}

}  // namespace

SectionPlan plan_section(const core::DocumentRoot& document, const core::SectionNode& section) {
  return plan_with(section, [&] { return has_spanning_paragraph(document, section); });
}

namespace {

// The problems set aside go on the first page, ahead of its own.
void report_on_first_page(std::vector<PageLayout>& pages, std::vector<LayoutDiagnostic> problems) {
  if (problems.empty() || pages.empty()) return;
  for (LayoutDiagnostic& d : problems) d.page_index = pages.front().page_index;
  auto& first = pages.front().diagnostics;
  first.insert(first.begin(), std::make_move_iterator(problems.begin()),
               std::make_move_iterator(problems.end()));
}

// Calls `run(engine, document, problems)` with the engine and the document
// the run lays out. Settings that leave no room for a line, or that a PDF
// cannot hold, are set aside for their defaults and handed on as problems to
// report on the first page, so the text is never dropped without a word.
template <typename Run>
void on_usable_settings(const TypesetEngine& engine, const core::DocumentRoot& document, Run run) {
  std::vector<LayoutDiagnostic> problems;
  PageSetup setup =
      usable_page_setup(reread_millimetre_settings(engine.page_setup(), document), problems);
  const std::optional<core::DocumentRoot> usable =
      usable_text_sizes(document, page_content_area(setup, false).height, problems);
  const core::DocumentRoot& laid_out = usable ? *usable : document;
  if (setup == engine.page_setup()) {
    run(engine, laid_out, std::move(problems));
  } else {
    TypesetEngine temporary(std::move(setup), engine.font_store());
    temporary.set_keeps_layouts(engine.keeps_layouts());
    run(temporary, laid_out, std::move(problems));
  }
}

}  // namespace

std::vector<PageLayout> typeset_document(const TypesetEngine& engine,
                                         const core::DocumentRoot& document) {
  std::vector<PageLayout> pages;
  on_usable_settings(engine, document,
                     [&](const TypesetEngine& e, const core::DocumentRoot& d,
                         std::vector<LayoutDiagnostic> problems) {
                       pages = run_layout_pipeline(e, d);
                       report_on_first_page(pages, std::move(problems));
                     });
  return pages;
}

namespace {

// Pages as they are made, with their marks and the first page of each
// section's run (a run: consecutive single-column sections, paginated as one).
struct Laid {
  std::vector<PageLayout> pages;
  std::vector<PageMark> marks;
  // Pages taken over at their own index, unchanged: (new index = old index).
  std::vector<std::size_t> unchanged;
  std::vector<std::size_t> first_page;
  bool fallback = false;  // the one page of a document that yields nothing
};

PageMark unpositioned() { return {}; }

// The running paragraphs of sections [from, to) prepared (each once, in
// parallel); sections with commentaries prepare their own (their flows give
// the faces).
void prepare_running(const TypesetEngine& engine, const core::DocumentRoot& document,
                     std::size_t from, std::vector<std::vector<PreparedParagraph>>& running,
                     std::size_t to = SIZE_MAX) {
  running.resize(document.sections.size());
  for (std::size_t s = from; s < std::min(to, document.sections.size()); ++s) {
    const core::SectionNode& section = document.sections[s];
    const core::Flow* flow = active_flows(section) < 2 ? running_flow(section) : nullptr;
    if (!flow) continue;
    std::vector<PreparedParagraph>& records = running[s];
    records.resize(flow->paragraphs.size());
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, records.size()),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                        for (std::size_t j = r.begin(); j != r.end(); ++j)
                          records[j] =
                              prepare_paragraph(engine.font_store(), document, flow->paragraphs[j]);
                      });
  }
}

std::vector<SectionPlan> plan_prepared(const core::DocumentRoot& document,
                                       const std::vector<std::vector<PreparedParagraph>>& running) {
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

// The work items of a section on the continuous path: its running
// paragraphs (their records in `running`) and, for a section in columns, its
// footnote paragraphs (prepared into `notes`); its images and ornaments go
// into `attachments` when given.
void add_section_items(const TypesetEngine& engine, const core::DocumentRoot& document,
                       std::size_t s, const SectionPlan& plan,
                       const std::vector<PreparedParagraph>& running,
                       std::vector<PreparedParagraph>& notes,
                       std::vector<ParagraphWorkItem>& body_items,
                       std::vector<ParagraphWorkItem>& note_items, AttachmentMap* attachments) {
  const Rect area = page_content_area(engine.page_setup(), false);
  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  const core::SectionNode& section = document.sections[s];
  float column_width = area.width;
  if (plan.column_count >= 2) {
    column_width =
        split_frame_into_columns(area, static_cast<std::uint8_t>(plan.column_count),
                                 section.column_gutter_pt.value_or(kDefaultColumnGutterPt), rtl)
            .front()
            .width;
  }
  if (const core::Flow* flow = running_flow(section)) {
    for (std::size_t j = 0; j < flow->paragraphs.size(); ++j) {
      const core::ParagraphNode& p = flow->paragraphs[j];
      const PreparedParagraph& prepared = running[j];
      if (attachments && (p.image || p.ornament)) attachments->insert_or_assign(p.id, &p);
      const bool in_column = plan.mode == SectionMode::Columns &&
                             prepared.style.column_span == core::ColumnSpan::SingleColumn;
      body_items.push_back({&p, s, j, in_column ? column_width : area.width, flow->id, &prepared});
    }
  }
  if (plan.mode != SectionMode::Columns) return;
  for (const core::Flow& flow : section.flows) {
    if (flow.flow_type != core::FlowType::Footnote) continue;
    for (const core::ParagraphNode& p : flow.paragraphs)
      notes.push_back(prepare_paragraph(engine.font_store(), document, p));
  }
  std::size_t k = 0;
  for (const core::Flow& flow : section.flows) {
    if (flow.flow_type != core::FlowType::Footnote) continue;
    for (std::size_t j = 0; j < flow.paragraphs.size(); ++j)
      note_items.push_back({&flow.paragraphs[j], s, j, area.width, flow.id, &notes[k++]});
  }
}

// The pages of a section set in columns, from the document's page
// `first_page` on.
std::vector<PageLayout> column_section_pages(const TypesetEngine& engine,
                                             const core::DocumentRoot& document, std::size_t s,
                                             const SectionPlan& plan,
                                             std::vector<ParagraphLines> body,
                                             FootnoteLines footnotes, std::size_t first_page,
                                             bool odd_flag) {
  ColumnSectionRun run;
  run.section_index = s;
  run.column_count = plan.column_count;
  run.footnote_lines = std::move(footnotes.lines);
  run.footnote_flow_id = footnotes.flow_id;
  run.sections_start_on_odd_page = odd_flag;
  run.rtl = document.metadata.progression == core::Direction::Rtl;
  run.first_page = first_page;
  return paginate_column_section(engine, document, std::move(body), std::move(run));
}

// The page of a document that yields nothing.
PageLayout fallback_page(const TypesetEngine& engine, const core::DocumentRoot& document) {
  const Rect area = page_content_area(engine.page_setup(), false);
  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  std::string_view flow_id = "gemara";
  if (!document.sections.empty()) {
    if (const core::Flow* flow = running_flow(document.sections.front())) flow_id = flow->id;
  }
  return make_page(engine, 1, area.height, {}, std::nullopt, flow_id, rtl);
}

// The paragraphs of a run of single-column sections [from, to) in order, as
// (section, position in its running flow).
using RunRefs = std::vector<std::pair<std::size_t, std::size_t>>;

RunRefs run_refs(const core::DocumentRoot& document, std::size_t from, std::size_t to) {
  RunRefs refs;
  for (std::size_t s = from; s < to; ++s) {
    if (const core::Flow* flow = running_flow(document.sections[s]))
      for (std::size_t j = 0; j < flow->paragraphs.size(); ++j) refs.emplace_back(s, j);
  }
  return refs;
}

const core::Flow& flow_of(const core::DocumentRoot& document,
                          const std::pair<std::size_t, std::size_t>& ref) {
  return *running_flow(document.sections[ref.first]);
}

// The run's paragraphs `refs` prepared into `prepared` (one each, in
// parallel) and laid out at the printable width: one list of lines each.
std::vector<std::vector<LineLayout>> lay_out_run(const TypesetEngine& engine,
                                                 const core::DocumentRoot& document,
                                                 std::span<const RunRefs::value_type> refs,
                                                 std::vector<PreparedParagraph>& prepared) {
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

// Sections from `from` on, after the pages `laid` holds; `running` holds the
// prepared running paragraphs of those sections.
void lay_out_sections(const TypesetEngine& engine, const core::DocumentRoot& document,
                      const std::vector<SectionPlan>& plans,
                      const std::vector<std::vector<PreparedParagraph>>& running, std::size_t from,
                      Laid& laid) {
  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  laid.first_page.resize(document.sections.size());

  AttachmentMap attachments;
  std::vector<ParagraphWorkItem> body_items;
  std::vector<ParagraphWorkItem> note_items;
  std::vector<std::vector<PreparedParagraph>> notes_prepared(document.sections.size());
  for (std::size_t s = from; s < document.sections.size(); ++s) {
    if (plans[s].mode == SectionMode::MultiFlow) continue;
    add_section_items(engine, document, s, plans[s], running[s], notes_prepared[s], body_items,
                      note_items, &attachments);
  }

  std::vector<std::vector<LineLayout>> body =
      layout_paragraphs_cached(engine, document, body_items);
  std::vector<std::vector<LineLayout>> notes;
  if (!note_items.empty()) notes = layout_paragraphs_cached(engine, document, note_items);

  // A one-shot run lays out once: the threads' memos are not needed again.
  if (!engine.keeps_layouts()) release_layout_memory();
  std::unordered_map<std::size_t, std::vector<ParagraphLines>> body_by_section;
  for (std::size_t i = 0; i < body_items.size(); ++i) {
    const ParagraphWorkItem& item = body_items[i];
    body_by_section[item.section_index].push_back(
        ParagraphLines{std::move(body[i]), item.prepared, item.section_index,
                       item.paragraph_index, item.flow_id});
  }
  std::unordered_map<std::size_t, FootnoteLines> notes_by_section;
  for (std::size_t i = 0; i < note_items.size(); ++i)
    add_footnote(notes_by_section[note_items[i].section_index], note_items[i].flow_id, notes[i]);

  const bool odd_flag = odd_page_flag(document);
  std::vector<PageLayout>& pages = laid.pages;
  std::vector<ParagraphLines> pending;
  auto append = [&](std::vector<PageLayout> made) {
    laid.marks.resize(laid.marks.size() + made.size(), unpositioned());
    std::move(made.begin(), made.end(), std::back_inserter(pages));
  };
  auto flush = [&] {
    if (pending.empty()) return;
    AssembledPages made =
        assemble_marked_pages(engine, document, std::move(pending),
                              AssemblyRun{pages.size() + 1, odd_flag, &attachments, rtl});
    pending.clear();
    std::move(made.pages.begin(), made.pages.end(), std::back_inserter(pages));
    std::move(made.marks.begin(), made.marks.end(), std::back_inserter(laid.marks));
  };
  auto take = [](auto& map, std::size_t key) {
    typename std::remove_reference_t<decltype(map)>::mapped_type out{};
    if (auto node = map.extract(key)) out = std::move(node.mapped());
    return out;
  };

  for (std::size_t s = from; s < document.sections.size(); ++s) {
    const SectionPlan plan = plans[s];
    if (plan.mode != SectionMode::Plain) flush();
    laid.first_page[s] = pages.size();
    switch (plan.mode) {
      case SectionMode::Plain: {
        std::vector<ParagraphLines> lines = take(body_by_section, s);
        std::move(lines.begin(), lines.end(), std::back_inserter(pending));
        break;
      }
      case SectionMode::Columns:
        append(column_section_pages(engine, document, s, plan, take(body_by_section, s),
                                    take(notes_by_section, s), pages.size() + 1, odd_flag));
        break;
      case SectionMode::MultiFlow: {
        const core::SectionNode& section = document.sections[s];
        if (section_asks_for_odd_pages(section, s, odd_flag) && pages.size() % 2 == 1)
          append({blank_page(engine)});
        append(multi_flow_pages(engine, document, std::span(&section, 1), pages.size() + 1));
        break;
      }
    }
  }
  flush();
}

// Every section's pages in order, not yet numbered.
Laid lay_out_pages(const TypesetEngine& engine, const core::DocumentRoot& document,
                   std::vector<SectionPlan>& plans) {
  std::vector<std::vector<PreparedParagraph>> running;
  prepare_running(engine, document, 0, running);
  plans = plan_prepared(document, running);
  Laid laid;
  if (plans.size() == 1 && plans.front().mode == SectionMode::MultiFlow) {
    laid.pages = multi_flow_pages(engine, document, document.sections);
    laid.marks.resize(laid.pages.size(), unpositioned());
    laid.first_page.assign(1, 0);
    laid.fallback = true;  // one whole-document pass: nothing to start again from
  } else {
    lay_out_sections(engine, document, plans, running, 0, laid);
  }
  if (laid.pages.empty()) {
    laid.pages.push_back(fallback_page(engine, document));
    laid.marks.push_back(unpositioned());
    laid.fallback = true;
  }
  return laid;
}

// The fields of a document that layout reads, sections apart (the outline,
// the cross-references and the dependency bookkeeping it does not read).
bool same_outside_sections(const core::DocumentRoot& a, const core::DocumentRoot& b) {
  return a.id == b.id && a.metadata == b.metadata && a.paragraph_styles == b.paragraph_styles &&
         a.character_styles == b.character_styles && a.running_header == b.running_header &&
         a.footnote_apparatus == b.footnote_apparatus &&
         a.footnote_apparatuses == b.footnote_apparatuses && a.grep_rules == b.grep_rules &&
         a.multi_flow_anchors == b.multi_flow_anchors &&
         a.sections.size() == b.sections.size();
}

// A section's fields and its flows' fields, their paragraphs apart.
bool same_frame(const core::SectionNode& a, const core::SectionNode& b) {
  const auto fields = [](const core::SectionNode& x) {
    return std::tie(x.id, x.name, x.page_style, x.layout_kind, x.column_proportions,
                    x.expansion_flow_id, x.anchors, x.start_on_odd_page, x.page_break_mode,
                    x.column_count, x.column_gutter_pt, x.column_distribution,
                    x.draw_column_rule);
  };
  if (fields(a) != fields(b) || a.flows.size() != b.flows.size()) return false;
  for (std::size_t f = 0; f < a.flows.size(); ++f) {
    const core::Flow& x = a.flows[f];
    const core::Flow& y = b.flows[f];
    if (std::tie(x.id, x.flow_type, x.width_ratio, x.placement_role) !=
        std::tie(y.id, y.flow_type, y.width_ratio, y.placement_role))
      return false;
  }
  return true;
}

// Where the paragraphs of one section differ between two runs: the first
// changed index, the last changed index in the new numbering, and how many
// paragraphs the section gained. A section with commentaries or columns
// counts as changed all through when any of its flows changed.
struct SectionChange {
  std::size_t first = 0;
  std::size_t last = 0;
  std::ptrdiff_t gained = 0;
};

std::optional<SectionChange> section_change(const core::SectionNode& was,
                                            const core::SectionNode& now, SectionMode mode) {
  if (mode != SectionMode::Plain) {
    if (was.flows == now.flows) return std::nullopt;
    return SectionChange{0, SIZE_MAX / 2, 0};
  }
  const core::Flow* old_flow = running_flow(was);
  const core::Flow* new_flow = running_flow(now);
  if (!old_flow || !new_flow) return std::nullopt;  // no flow in either: same frame
  const auto& a = old_flow->paragraphs;
  const auto& b = new_flow->paragraphs;
  const std::size_t shorter = std::min(a.size(), b.size());
  std::size_t first = 0;
  while (first < shorter && a[first] == b[first]) ++first;
  if (first == shorter && a.size() == b.size()) return std::nullopt;
  std::size_t same_tail = 0;
  while (same_tail < shorter - first && a[a.size() - 1 - same_tail] == b[b.size() - 1 - same_tail])
    ++same_tail;
  const std::size_t last = b.size() - same_tail;  // one past; may equal first (a deletion)
  return SectionChange{first, last == 0 ? 0 : last - 1,
                       static_cast<std::ptrdiff_t>(b.size()) - static_cast<std::ptrdiff_t>(a.size())};
}

// The old pages, moved out when the old list has no other owner.
class OldPages {
 public:
  explicit OldPages(TypesetMemo& memo)
      : memo_(memo), sole_(memo.pages && memo.pages.use_count() == 1) {}
  PageLayout take(std::size_t i) const {
    if (sole_) return std::move((*memo_.pages)[i]);
    return (*memo_.pages)[i];
  }
  std::size_t size() const { return memo_.pages->size(); }

 private:
  TypesetMemo& memo_;
  bool sole_;
};

void keep_old(Laid& laid, const OldPages& old, const TypesetMemo& memo, std::size_t from,
              std::size_t to, bool unchanged = true) {
  for (std::size_t i = from; i < to; ++i) {
    if (unchanged && laid.pages.size() == i) laid.unchanged.push_back(i);
    laid.pages.push_back(old.take(i));
    laid.marks.push_back(memo.marks[i]);
  }
}

// The pages of the edited document from the previous run's memo, or none
// when the previous run cannot be built on.
std::optional<Laid> lay_out_again(const TypesetEngine& engine, const core::DocumentRoot& document,
                                  TypesetMemo& memo, std::vector<SectionPlan>& plans) {
  if (!memo.reusable || !memo.document || !memo.pages || memo.generation != engine.generation() ||
      memo.pages->size() != memo.marks.size() ||
      memo.plans.size() != document.sections.size() ||
      memo.first_page.size() != document.sections.size())
    return std::nullopt;
  const core::DocumentRoot& was = *memo.document;
  if (!same_outside_sections(was, document)) return std::nullopt;
  const std::size_t section_count = document.sections.size();

  std::optional<std::size_t> s0;
  std::size_t s1 = 0;
  SectionChange first_change;
  SectionChange last_change;
  for (std::size_t s = 0; s < section_count; ++s) {
    const core::SectionNode& a = was.sections[s];
    const core::SectionNode& b = document.sections[s];
    if (!same_frame(a, b)) return std::nullopt;
    const std::optional<SectionChange> change = section_change(a, b, memo.plans[s].mode);
    if (!change) continue;
    if (memo.plans[s].mode == SectionMode::Plain) {
      // Still single-column: none of the changed paragraphs spans the columns.
      const core::Flow& flow = *running_flow(b);
      for (std::size_t j = change->first; j <= change->last && j < flow.paragraphs.size(); ++j) {
        if (core::resolve_paragraph_style(flow.paragraphs[j], document.paragraph_styles)
                .column_span == core::ColumnSpan::SpanAllColumns)
          return std::nullopt;
      }
    } else if (!(plan_section(document, b) == memo.plans[s])) {
      return std::nullopt;
    }
    if (!s0) {
      s0 = s;
      first_change = *change;
    }
    s1 = s;
    last_change = *change;
  }
  plans = memo.plans;
  OldPages old(memo);
  Laid laid;
  if (!s0) {  // nothing changed
    keep_old(laid, old, memo, 0, old.size());
    laid.first_page = memo.first_page;
    return laid;
  }

  if (plans[*s0].mode != SectionMode::Plain) {
    const std::size_t restart = memo.first_page[*s0];
    keep_old(laid, old, memo, 0, restart);
    laid.first_page = memo.first_page;
    std::vector<std::vector<PreparedParagraph>> running;
    prepare_running(engine, document, *s0, running);
    lay_out_sections(engine, document, plans, running, *s0, laid);
    return laid;
  }

  // The run of single-column sections that holds the first change, and the
  // first of its old pages whose break read anything changed.
  std::size_t rb = *s0;
  while (rb > 0 && plans[rb - 1].mode == SectionMode::Plain) --rb;
  std::size_t re = *s0 + 1;
  while (re < section_count && plans[re].mode == SectionMode::Plain) ++re;
  const std::size_t old_run_first = memo.first_page[rb];
  const std::size_t old_run_end = re < section_count ? memo.first_page[re] : old.size();
  const PagePosition changed{*s0, first_change.first, 0};
  std::size_t p = old_run_first;
  while (p < old_run_end && !(memo.marks[p].by_position && changed < memo.marks[p].examined_end))
    ++p;
  PagePosition resume{rb, 0, 0};
  if (p == old_run_end || p == old_run_first) {
    p = old_run_first;
  } else {
    resume = memo.marks[p].start;
  }
  keep_old(laid, old, memo, 0, p);
  laid.first_page = memo.first_page;

  // Past the last change (and the paragraph after it, whose spacing it
  // gives) the paragraphs are the old ones, those of the last changed section
  // shifted by what it gained.
  const bool tail_in_section = plans[s1].mode == SectionMode::Plain;
  const std::size_t tail_from = last_change.last + 2;
  const std::ptrdiff_t gained = tail_in_section ? last_change.gained : 0;
  auto in_tail = [&](const PagePosition& at) {
    return at.section > s1 || (tail_in_section && at.section == s1 && at.paragraph >= tail_from);
  };
  auto to_old = [&](PagePosition at) {
    if (at.section == s1) at.paragraph = static_cast<std::size_t>(
                              static_cast<std::ptrdiff_t>(at.paragraph) - gained);
    return at;
  };
  std::optional<std::size_t> found;  // the old page the new ones met
  auto meets_old = [&](const PagePosition& at, std::size_t page_number) {
    if (at.section == SIZE_MAX || !in_tail(at)) return false;
    const PagePosition target = to_old(at);
    const auto begin = memo.marks.begin() + static_cast<std::ptrdiff_t>(p);
    const auto end = memo.marks.begin() + static_cast<std::ptrdiff_t>(old_run_end);
    auto it = std::lower_bound(begin, end, target, [](const PageMark& m, const PagePosition& t) {
      return m.start < t;
    });
    for (; it != end && it->start == target; ++it) {
      const std::size_t q = static_cast<std::size_t>(it - memo.marks.begin());
      if (it->by_position && (q + 1) % 2 == page_number % 2) {
        found = q;
        return true;
      }
    }
    return false;
  };

  // The run's paragraphs in order, and the window of them laid out at a time:
  // from the resume point past the last change, grown while no old page is
  // met.
  const RunRefs refs = run_refs(document, rb, re);
  const auto flat = [&](std::size_t s, std::size_t j) {
    return static_cast<std::size_t>(
        std::lower_bound(refs.begin(), refs.end(), std::pair{s, j}) - refs.begin());
  };
  std::size_t a = flat(resume.section, resume.paragraph);
  std::size_t skip = resume.line;
  constexpr std::size_t kMargin = 32;
  std::size_t b = s1 < re ? std::min(refs.size(), flat(s1, tail_from) + kMargin) : refs.size();
  b = std::max(b, std::min(refs.size(), a + kMargin));
  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  const bool odd_flag = odd_page_flag(document);
  // A run's frames are named after the flow of its first paragraph.
  std::string_view run_flow_id;
  if (!refs.empty()) run_flow_id = flow_of(document, refs.front()).id;
  while (true) {
    const std::span window(refs.data() + a, b - a);
    std::vector<PreparedParagraph> prepared;
    std::vector<std::vector<LineLayout>> lines = lay_out_run(engine, document, window, prepared);
    AttachmentMap attachments;
    std::vector<ParagraphLines> paragraphs;
    paragraphs.reserve(window.size());
    for (std::size_t i = 0; i < window.size(); ++i) {
      const core::Flow& flow = flow_of(document, window[i]);
      const core::ParagraphNode& paragraph = flow.paragraphs[window[i].second];
      if (paragraph.image || paragraph.ornament) attachments.insert_or_assign(paragraph.id, &paragraph);
      paragraphs.push_back(
          {std::move(lines[i]), &prepared[i], window[i].first, window[i].second, flow.id});
    }
    AssemblyResume resume_here;
    resume_here.skip_lines = skip;
    resume_here.ends_early = b < refs.size();
    resume_here.stop_before = meets_old;
    resume_here.run_flow_id = run_flow_id;
    AssembledPages made = assemble_marked_pages(
        engine, document, std::move(paragraphs),
        AssemblyRun{laid.pages.size() + 1, odd_flag, &attachments, rtl}, resume_here);
    std::move(made.pages.begin(), made.pages.end(), std::back_inserter(laid.pages));
    std::move(made.marks.begin(), made.marks.end(), std::back_inserter(laid.marks));
    if (made.stopped_at || !resume_here.ends_early) break;
    // The window ended before the run: go on from the page left out.
    if (made.resume_at) {
      a = flat(made.resume_at->section, made.resume_at->paragraph);
      skip = made.resume_at->line;
    }
    b = std::min(refs.size(), b + std::max(b - a, kMargin));
  }

  if (!found) {
    if (re < section_count) {
      std::vector<std::vector<PreparedParagraph>> running;
      prepare_running(engine, document, re, running);
      lay_out_sections(engine, document, plans, running, re, laid);
    }
    return laid;
  }
  // The old pages from the one met: renumbered, their starts and break
  // tokens in the new paragraph numbering.
  const std::size_t q = *found;
  const std::size_t shift_from = laid.pages.size();
  const bool same_numbers = shift_from == q;
  const std::size_t keep_to = same_numbers ? old.size() : old_run_end;
  keep_old(laid, old, memo, q, keep_to, gained == 0);
  const auto to_new = [&](PagePosition& at) {
    if (at.section == s1 && at.paragraph != SIZE_MAX && gained != 0)
      at.paragraph = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at.paragraph) + gained);
  };
  for (std::size_t i = shift_from; i < laid.pages.size(); ++i) {
    PageLayout& page = laid.pages[i];
    if (gained != 0) {
      to_new(laid.marks[i].start);
      to_new(laid.marks[i].examined_end);
      if (page.break_token && page.break_token->section_index == s1) {
        PagePosition at{s1, page.break_token->paragraph_index, 0};
        to_new(at);
        page.break_token->paragraph_index = at.paragraph;
      }
    }
    if (!same_numbers)
      for (FrameLayout& frame : page.frames)
        frame.frame_id = single_frame_id(i + 1, frame.flow_id);
  }
  if (!same_numbers && re < section_count) {
    std::vector<std::vector<PreparedParagraph>> running;
    prepare_running(engine, document, re, running);
    lay_out_sections(engine, document, plans, running, re, laid);
  }
  return laid;
}

}  // namespace

std::vector<PageLayout> run_layout_pipeline(const TypesetEngine& engine,
                                            const core::DocumentRoot& document) {
  std::vector<SectionPlan> plans;
  std::vector<PageLayout> pages = lay_out_pages(engine, document, plans).pages;
  number_pages(pages);
  return pages;
}

TypesetMemo typeset_document_again(const TypesetEngine& engine,
                                   std::shared_ptr<const core::DocumentRoot> document,
                                   TypesetMemo* previous) {
  TypesetMemo memo;
  std::vector<LayoutDiagnostic> problems;
  const PageSetup setup =
      usable_page_setup(reread_millimetre_settings(engine.page_setup(), *document), problems);
  const bool usable_as_is =
      setup == engine.page_setup() &&
      !usable_text_sizes(*document, page_content_area(setup, false).height, problems) &&
      problems.empty() && engine.keeps_layouts();
  if (!usable_as_is) {
    memo.pages = std::make_shared<std::vector<PageLayout>>(typeset_document(engine, *document));
    memo.answer_texts = std::make_shared<AnswerPageTexts>(memo.pages->size());
    memo.document = std::move(document);
    return memo;
  }
  std::optional<Laid> laid;
  if (previous) laid = lay_out_again(engine, *document, *previous, memo.plans);
  if (!laid) laid = lay_out_pages(engine, *document, memo.plans);
  number_pages(laid->pages);
  memo.answer_texts = std::make_shared<AnswerPageTexts>(laid->pages.size());
  if (previous && previous->answer_texts)
    for (const std::size_t i : laid->unchanged) memo.answer_texts->carry(*previous->answer_texts, i, i);
  memo.pages = std::make_shared<std::vector<PageLayout>>(std::move(laid->pages));
  memo.marks = std::move(laid->marks);
  memo.first_page = std::move(laid->first_page);
  memo.generation = engine.generation();
  memo.reusable = !laid->fallback;
  memo.document = std::move(document);
  return memo;
}

}  // namespace vmr::typeset

namespace vmr::typeset {
namespace {

// Hands pages out as they are decided, numbered on from those before; the
// problems set aside go on the first page.
class PageOutlet {
 public:
  PageOutlet(const PageBatchSink& sink, std::vector<LayoutDiagnostic> problems)
      : sink_(sink), problems_(std::move(problems)) {}

  std::size_t made() const { return made_; }

  void put(std::vector<PageLayout> pages) {
    if (pages.empty()) return;
    number_pages(pages, made_);
    if (made_ == 0) report_on_first_page(pages, std::move(problems_));
    made_ += pages.size();
    // The sink's own parallel work must not pick up the pipeline's stages,
    // which would hand it a batch from inside its own wait.
    tbb::this_task_arena::isolate([&] { sink_(std::move(pages)); });
  }

 private:
  const PageBatchSink& sink_;
  std::vector<LayoutDiagnostic> problems_;
  std::size_t made_ = 0;
};

// Every image and ornament of the sections on the continuous path, as the
// whole document's run gathers them: a later paragraph with an id wins.
AttachmentMap document_attachments(const core::DocumentRoot& document,
                                   const std::vector<SectionPlan>& plans) {
  AttachmentMap attachments;
  for (std::size_t s = 0; s < document.sections.size(); ++s) {
    if (plans[s].mode == SectionMode::MultiFlow) continue;
    if (const core::Flow* flow = running_flow(document.sections[s]))
      for (const core::ParagraphNode& p : flow->paragraphs)
        if (p.image || p.ornament) attachments.insert_or_assign(p.id, &p);
  }
  return attachments;
}

// Batches on their way from the pipeline's last stage to the caller's
// thread, which hands them to the sink: the sink is never called from inside
// a pool task. At most `capacity` wait; the stage waits for room.
class BatchQueue {
 public:
  explicit BatchQueue(std::size_t capacity) : capacity_(capacity) {}

  // False once the reader has given up.
  bool push(std::vector<PageLayout> pages) {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [&] { return stopped_ || batches_.size() < capacity_; });
    if (stopped_) return false;
    batches_.push_back(std::move(pages));
    ready_.notify_one();
    return true;
  }

  // None once the writer has closed the queue and every batch is taken.
  std::optional<std::vector<PageLayout>> pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !batches_.empty(); });
    if (batches_.empty()) return std::nullopt;
    std::vector<PageLayout> pages = std::move(batches_.front());
    batches_.pop_front();
    room_.notify_one();
    return pages;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    batches_.clear();
    room_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::deque<std::vector<PageLayout>> batches_;
  std::size_t capacity_;
  bool closed_ = false;
  bool stopped_ = false;
};

// One window of a run's paragraphs laid out: their records, which the lines
// handed on borrow, and their lines.
struct LaidWindow {
  std::size_t first = 0;  // in the run's order
  std::vector<PreparedParagraph> prepared;
  std::vector<std::vector<LineLayout>> lines;
};

// Windows laid out, assembled or handed out at once: the next window is
// laid out while one is assembled and the pages of the one before go out.
// Two keep the pool busy; each more holds another window's lines.
constexpr std::size_t kWindowsInFlight = 2;

// A run of single-column sections [from, to) a window at a time: a page is
// handed out as soon as its break no longer depends on what follows, and the
// lines of the page left open travel on to the next window's assembly.
// Layout, assembly and the hand-out are the stages of a pipeline; the last
// two take the windows one at a time, in order.
void stream_plain_run(const TypesetEngine& engine, const core::DocumentRoot& document,
                      std::size_t from, std::size_t to, const AttachmentMap& attachments,
                      const StreamWindow& window, StreamCaller caller, PageOutlet& out) {
  const RunRefs refs = run_refs(document, from, to);
  if (refs.empty()) return;
  std::vector<std::size_t> bounds{0};
  for (std::size_t i = 0, bytes = 0; i < refs.size(); ++i) {
    bytes += flow_of(document, refs[i]).paragraphs[refs[i].second].text.size();
    if (i + 1 - bounds.back() >= window.paragraphs || bytes >= window.text_bytes ||
        i + 1 == refs.size()) {
      bounds.push_back(i + 1);
      bytes = 0;
    }
  }
  const std::size_t windows = bounds.size() - 1;
  const auto flat = [&](const ParagraphLines& p) {
    return static_cast<std::size_t>(
        std::lower_bound(refs.begin(), refs.end(), std::pair{p.section_index, p.paragraph_index}) -
        refs.begin());
  };

  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  const bool odd_flag = odd_page_flag(document);
  AssemblyResume resume;
  resume.run_flow_id = flow_of(document, refs.front()).id;
  std::size_t assembled = out.made();  // pages made before the window being assembled
  std::deque<std::unique_ptr<LaidWindow>> live;  // those the paragraphs in hand borrow from
  std::vector<ParagraphLines> pending;
  std::size_t next = 0;

  // The stages pass window numbers; what a window holds waits in its slot,
  // so that a pipeline stopped half-way leaves nothing behind.
  std::vector<std::unique_ptr<LaidWindow>> laid_windows(windows);
  std::vector<std::vector<PageLayout>> made_pages(windows);

  // Waits inside a window's layout are isolated: the paragraph cache's lock
  // is held across the pool's work, and a thread holding it must not pick up
  // another window's layout (or a stage that waits for the caller).
  auto lay_out_window = [&](std::size_t w) {
    auto laid = std::make_unique<LaidWindow>();
    laid->first = bounds[w];
    tbb::this_task_arena::isolate([&] {
      laid->lines = lay_out_run(engine, document,
                                std::span(refs.data() + bounds[w], bounds[w + 1] - bounds[w]),
                                laid->prepared);
    });
    laid_windows[w] = std::move(laid);
    return w;
  };
  auto assemble_window = [&](std::size_t w) {
    std::unique_ptr<LaidWindow> laid = std::move(laid_windows[w]);
    for (std::size_t i = 0; i < laid->lines.size(); ++i) {
      const auto& [s, j] = refs[laid->first + i];
      pending.push_back({std::move(laid->lines[i]), &laid->prepared[i], s, j,
                         flow_of(document, refs[laid->first + i]).id});
    }
    laid->lines = {};
    live.push_back(std::move(laid));
    resume.ends_early = w + 1 < windows;
    AssembledPages made =
        assemble_marked_pages(engine, document, std::move(pending),
                              AssemblyRun{assembled + 1, odd_flag, &attachments, rtl}, resume);
    assembled += made.pages.size();
    pending = std::move(made.open_tail);
    resume.skip_lines = made.open_skip;
    const std::size_t kept_from = pending.empty() ? refs.size() : flat(pending.front());
    while (!live.empty() && live.front()->first + live.front()->prepared.size() <= kept_from)
      live.pop_front();
    made_pages[w] = std::move(made.pages);
    return w;
  };

  // The pipeline runs on a thread of its own, so that this one can hand
  // the batches to the sink outside the pool's tasks.
  BatchQueue queue(1);
  tbb::task_group_context context;
  std::exception_ptr failure;
  // In the caller's arena only for a caller outside the pool's tasks: one
  // that is a task holds a thread of its arena while it waits for batches,
  // and the stages could find none left to run on.
  std::optional<tbb::task_arena> callers_arena;
  if (caller == StreamCaller::OutsideThePool) callers_arena.emplace(tbb::task_arena::attach{});
  std::thread stages([&] {
    const auto run = [&] {
      tbb::parallel_pipeline(
          kWindowsInFlight,
          tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order,
                                              [&](tbb::flow_control& control) -> std::size_t {
                                                if (next == windows) control.stop();
                                                return next++;
                                              }) &
              tbb::make_filter<std::size_t, std::size_t>(tbb::filter_mode::parallel,
                                                         lay_out_window) &
              tbb::make_filter<std::size_t, std::size_t>(tbb::filter_mode::serial_in_order,
                                                         assemble_window) &
              tbb::make_filter<std::size_t, void>(
                  tbb::filter_mode::serial_in_order,
                  [&](std::size_t w) {
                    if (!queue.push(std::move(made_pages[w]))) context.cancel_group_execution();
                  }),
          context);
    };
    try {
      if (callers_arena)
        callers_arena->execute(run);
      else
        run();
    } catch (...) {
      failure = std::current_exception();
    }
    queue.close();
  });
  // Stops and joins the stages however this thread leaves (the sink may
  // throw).
  struct Join {
    BatchQueue& queue;
    std::thread& stages;
    ~Join() {
      queue.stop();
      if (stages.joinable()) stages.join();
    }
  } join{queue, stages};
  while (std::optional<std::vector<PageLayout>> pages = queue.pop()) out.put(std::move(*pages));
  stages.join();
  if (failure) std::rethrow_exception(failure);
}

void stream_layout_pipeline(const TypesetEngine& engine, const core::DocumentRoot& document,
                            const StreamWindow& window, StreamCaller caller, PageOutlet& out) {
  std::vector<SectionPlan> plans;
  plans.reserve(document.sections.size());
  for (const core::SectionNode& section : document.sections)
    plans.push_back(plan_section(document, section));
  if (plans.size() == 1 && plans.front().mode == SectionMode::MultiFlow) {
    out.put(multi_flow_pages(engine, document, document.sections));
  } else {
    const AttachmentMap attachments = document_attachments(document, plans);
    const bool odd_flag = odd_page_flag(document);
    for (std::size_t s = 0; s < plans.size();) {
      const core::SectionNode& section = document.sections[s];
      switch (plans[s].mode) {
        case SectionMode::Plain: {
          std::size_t end = s + 1;
          while (end < plans.size() && plans[end].mode == SectionMode::Plain) ++end;
          stream_plain_run(engine, document, s, end, attachments, window, caller, out);
          s = end;
          break;
        }
        case SectionMode::Columns: {
          std::vector<std::vector<PreparedParagraph>> running;
          prepare_running(engine, document, s, running, s + 1);
          std::vector<PreparedParagraph> notes;
          std::vector<ParagraphWorkItem> body_items;
          std::vector<ParagraphWorkItem> note_items;
          add_section_items(engine, document, s, plans[s], running[s], notes, body_items,
                            note_items, nullptr);
          std::vector<std::vector<LineLayout>> body =
              layout_paragraphs_cached(engine, document, body_items);
          std::vector<ParagraphLines> paragraphs;
          paragraphs.reserve(body_items.size());
          for (std::size_t i = 0; i < body_items.size(); ++i)
            paragraphs.push_back({std::move(body[i]), body_items[i].prepared, s,
                                  body_items[i].paragraph_index, body_items[i].flow_id});
          FootnoteLines footnotes;
          if (!note_items.empty()) {
            std::vector<std::vector<LineLayout>> notes_laid =
                layout_paragraphs_cached(engine, document, note_items);
            for (std::size_t i = 0; i < note_items.size(); ++i)
              add_footnote(footnotes, note_items[i].flow_id, notes_laid[i]);
          }
          out.put(column_section_pages(engine, document, s, plans[s], std::move(paragraphs),
                                       std::move(footnotes), out.made() + 1, odd_flag));
          ++s;
          break;
        }
        case SectionMode::MultiFlow: {
          std::vector<PageLayout> pages;
          if (section_asks_for_odd_pages(section, s, odd_flag) && out.made() % 2 == 1)
            pages.push_back(blank_page(engine));
          std::vector<PageLayout> made =
              multi_flow_pages(engine, document, std::span(&section, 1), out.made() + pages.size() + 1);
          std::move(made.begin(), made.end(), std::back_inserter(pages));
          out.put(std::move(pages));
          ++s;
          break;
        }
      }
    }
  }
  // The threads' memos are left to the caller (release_layout_memory): the
  // last batch is still to be written when this returns, and trimming the
  // heap first would keep it waiting.
  if (out.made() == 0) out.put({fallback_page(engine, document)});
}

}  // namespace

void typeset_document_streamed(const TypesetEngine& engine, const core::DocumentRoot& document,
                               const PageBatchSink& sink, const StreamWindow& window,
                               StreamCaller caller) {
  on_usable_settings(engine, document,
                     [&](const TypesetEngine& e, const core::DocumentRoot& d,
                         std::vector<LayoutDiagnostic> problems) {
                       PageOutlet out(sink, std::move(problems));
                       stream_layout_pipeline(e, d, window, caller, out);
                     });
}

void typeset_document_streamed(const TypesetEngine& engine, const core::DocumentRoot& document,
                               const PageBatchSink& sink, StreamCaller caller) {
  typeset_document_streamed(engine, document, sink, StreamWindow{}, caller);
}

}  // namespace vmr::typeset

#include "vmr/typeset/typeset_document.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "commentary/section_flow_state.hpp"
#include "pages/column_fill.hpp"
#include "pages/column_section.hpp"
#include "pages/page_assembly.hpp"
#include "pages/page_numbers.hpp"
#include "pages/page_rules.hpp"
#include "records/usable_settings.hpp"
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

std::vector<PageLayout> typeset_document(const TypesetEngine& engine,
                                         const core::DocumentRoot& document) {
  // Settings that leave no room for a line, or that a PDF cannot hold, are
  // set aside for their defaults and reported on the first page, so the text
  // is never dropped without a word.
  std::vector<LayoutDiagnostic> problems;
  PageSetup setup =
      usable_page_setup(reread_millimetre_settings(engine.page_setup(), document), problems);
  const std::optional<core::DocumentRoot> usable =
      usable_text_sizes(document, page_content_area(setup, false).height, problems);
  const core::DocumentRoot& laid_out = usable ? *usable : document;
  std::vector<PageLayout> pages;
  if (setup == engine.page_setup()) {
    pages = run_layout_pipeline(engine, laid_out);
  } else {
    TypesetEngine temporary(std::move(setup), engine.font_store());
    temporary.set_keeps_layouts(engine.keeps_layouts());
    pages = run_layout_pipeline(temporary, laid_out);
  }
  if (!problems.empty() && !pages.empty()) {
    for (LayoutDiagnostic& d : problems) d.page_index = pages.front().page_index;
    auto& first = pages.front().diagnostics;
    first.insert(first.begin(), std::make_move_iterator(problems.begin()),
                 std::make_move_iterator(problems.end()));
  }
  return pages;
}

namespace {

// Every section's pages in order, not yet numbered.
std::vector<PageLayout> lay_out_pages(const TypesetEngine& engine,
                                      const core::DocumentRoot& document) {
  const Rect area = page_content_area(engine.page_setup(), false);
  const bool rtl = document.metadata.progression == core::Direction::Rtl;

  // Each paragraph of the running text prepared once, before the plans that
  // read its column span; sections with commentaries prepare their own
  // paragraphs (their flows give the faces).
  std::vector<std::vector<PreparedParagraph>> running(document.sections.size());
  std::vector<SectionPlan> plans;
  plans.reserve(document.sections.size());
  for (std::size_t s = 0; s < document.sections.size(); ++s) {
    const core::SectionNode& section = document.sections[s];
    const core::Flow* flow = active_flows(section) < 2 ? running_flow(section) : nullptr;
    if (flow) {
      std::vector<PreparedParagraph>& records = running[s];
      records.resize(flow->paragraphs.size());
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, records.size()),
                        [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t j = r.begin(); j != r.end(); ++j)
                            records[j] =
                                prepare_paragraph(engine.font_store(), document, flow->paragraphs[j]);
                        });
    }
    plans.push_back(plan_with(section, [&] {
      return std::any_of(running[s].begin(), running[s].end(), [](const PreparedParagraph& p) {
        return p.style.column_span == core::ColumnSpan::SpanAllColumns;
      });
    }));
  }
  if (plans.size() == 1 && plans.front().mode == SectionMode::MultiFlow)
    return multi_flow_pages(engine, document, document.sections);

  AttachmentMap attachments;
  std::vector<ParagraphWorkItem> body_items;
  std::vector<ParagraphWorkItem> note_items;
  std::vector<std::vector<PreparedParagraph>> notes_prepared(document.sections.size());
  for (std::size_t s = 0; s < document.sections.size(); ++s) {
    const core::SectionNode& section = document.sections[s];
    const SectionPlan plan = plans[s];
    if (plan.mode == SectionMode::MultiFlow) continue;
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
        const PreparedParagraph& prepared = running[s][j];
        if (p.image || p.ornament) attachments.insert_or_assign(p.id, &p);
        const bool in_column = plan.mode == SectionMode::Columns &&
                               prepared.style.column_span == core::ColumnSpan::SingleColumn;
        body_items.push_back(
            {&p, s, j, in_column ? column_width : area.width, flow->id, &prepared});
      }
    }
    if (plan.mode != SectionMode::Columns) continue;
    std::vector<PreparedParagraph>& notes = notes_prepared[s];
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
  for (std::size_t i = 0; i < note_items.size(); ++i) {
    FootnoteLines& entry = notes_by_section[note_items[i].section_index];
    if (entry.flow_id.empty() && entry.lines.empty()) entry.flow_id = note_items[i].flow_id;
    std::move(notes[i].begin(), notes[i].end(), std::back_inserter(entry.lines));
  }

  const bool odd_flag = odd_page_flag(document);
  std::vector<PageLayout> pages;
  std::vector<ParagraphLines> pending;
  auto flush = [&] {
    if (pending.empty()) return;
    std::vector<PageLayout> made =
        assemble_pages(engine, document, std::move(pending),
                       AssemblyRun{pages.size() + 1, odd_flag, &attachments, rtl});
    pending.clear();
    std::move(made.begin(), made.end(), std::back_inserter(pages));
  };
  auto take = [](auto& map, std::size_t key) {
    typename std::remove_reference_t<decltype(map)>::mapped_type out{};
    if (auto node = map.extract(key)) out = std::move(node.mapped());
    return out;
  };

  for (std::size_t s = 0; s < document.sections.size(); ++s) {
    const SectionPlan plan = plans[s];
    switch (plan.mode) {
      case SectionMode::Plain: {
        std::vector<ParagraphLines> lines = take(body_by_section, s);
        std::move(lines.begin(), lines.end(), std::back_inserter(pending));
        break;
      }
      case SectionMode::Columns: {
        flush();
        FootnoteLines footnotes = take(notes_by_section, s);
        ColumnSectionRun run;
        run.section_index = s;
        run.column_count = plan.column_count;
        run.footnote_lines = std::move(footnotes.lines);
        run.footnote_flow_id = footnotes.flow_id;
        run.sections_start_on_odd_page = odd_flag;
        run.rtl = rtl;
        run.first_page = pages.size() + 1;
        std::vector<PageLayout> made =
            paginate_column_section(engine, document, take(body_by_section, s), std::move(run));
        std::move(made.begin(), made.end(), std::back_inserter(pages));
        break;
      }
      case SectionMode::MultiFlow: {
        flush();
        const core::SectionNode& section = document.sections[s];
        if (section_asks_for_odd_pages(section, s, odd_flag) && pages.size() % 2 == 1)
          pages.push_back(blank_page(engine));
        std::vector<PageLayout> made =
            multi_flow_pages(engine, document, std::span(&section, 1), pages.size() + 1);
        std::move(made.begin(), made.end(), std::back_inserter(pages));
        break;
      }
    }
  }
  flush();

  if (pages.empty()) {
    std::string_view flow_id = "gemara";
    if (!document.sections.empty()) {
      if (const core::Flow* flow = running_flow(document.sections.front())) flow_id = flow->id;
    }
    pages.push_back(make_page(engine, 1, area.height, {}, std::nullopt, flow_id, rtl));
  }
  return pages;
}

}  // namespace

std::vector<PageLayout> run_layout_pipeline(const TypesetEngine& engine,
                                            const core::DocumentRoot& document) {
  std::vector<PageLayout> pages = lay_out_pages(engine, document);
  number_pages(pages);
  return pages;
}

}  // namespace vmr::typeset

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "pages/page_assembly.hpp"
#include "pages/page_numbers.hpp"
#include "section_loop.hpp"
#include "typeset_roads.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::typeset {
namespace {

using sections::flow_of;
using sections::Laid;
using sections::lay_out_run;
using sections::run_refs;
using sections::running_flow;
using sections::RunRefs;

// The fields of a document that layout reads, sections apart (the outline,
// the cross-references and the dependency bookkeeping it does not read).
bool same_outside_sections(const core::DocumentRoot& a, const core::DocumentRoot& b) {
  return a.id == b.id && a.metadata == b.metadata && a.paragraph_styles == b.paragraph_styles &&
         a.character_styles == b.character_styles && a.running_header == b.running_header &&
         a.footnote_apparatus == b.footnote_apparatus &&
         a.footnote_apparatuses == b.footnote_apparatuses && a.grep_rules == b.grep_rules &&
         a.multi_flow_anchors == b.multi_flow_anchors && a.sections.size() == b.sections.size();
}

// A section's fields and its flows' fields, their paragraphs apart.
bool same_frame(const core::SectionNode& a, const core::SectionNode& b) {
  const auto fields = [](const core::SectionNode& x) {
    return std::tie(x.id, x.name, x.page_style, x.layout_kind, x.column_proportions,
                    x.expansion_flow_id, x.anchors, x.start_on_odd_page, x.page_break_mode,
                    x.column_count, x.column_gutter_pt, x.column_distribution, x.draw_column_rule);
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
  return SectionChange{
      first, last == 0 ? 0 : last - 1,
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
                                  const DocumentSettings& settings, TypesetMemo& memo,
                                  std::vector<SectionPlan>& plans) {
  if (!memo.reusable || !memo.document || !memo.pages || memo.generation != engine.generation() ||
      memo.pages->size() != memo.marks.size() || memo.plans.size() != document.sections.size() ||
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
    sections::lay_out_rest(engine, document, settings, plans, *s0, laid);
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
    if (at.section == s1)
      at.paragraph = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at.paragraph) - gained);
    return at;
  };
  std::optional<std::size_t> found;  // the old page the new ones met
  auto meets_old = [&](const PagePosition& at, std::size_t page_number) {
    if (at.section == SIZE_MAX || !in_tail(at)) return false;
    const PagePosition target = to_old(at);
    const auto begin = memo.marks.begin() + static_cast<std::ptrdiff_t>(p);
    const auto end = memo.marks.begin() + static_cast<std::ptrdiff_t>(old_run_end);
    auto it = std::lower_bound(
        begin, end, target, [](const PageMark& m, const PagePosition& t) { return m.start < t; });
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
    return static_cast<std::size_t>(std::lower_bound(refs.begin(), refs.end(), std::pair{s, j}) -
                                    refs.begin());
  };
  std::size_t a = flat(resume.section, resume.paragraph);
  std::size_t skip = resume.line;
  constexpr std::size_t kMargin = 32;
  std::size_t b = s1 < re ? std::min(refs.size(), flat(s1, tail_from) + kMargin) : refs.size();
  b = std::max(b, std::min(refs.size(), a + kMargin));
  const bool rtl = document.metadata.progression == core::Direction::Rtl;
  const bool odd_flag = settings.sections_start_on_odd_page;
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
      if (paragraph.image || paragraph.ornament)
        attachments.insert_or_assign(paragraph.id, &paragraph);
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
      sections::lay_out_rest(engine, document, settings, plans, re, laid);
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
      for (FrameLayout& frame : page.frames) frame.frame_id = single_frame_id(i + 1, frame.flow_id);
  }
  if (!same_numbers && re < section_count) {
    sections::lay_out_rest(engine, document, settings, plans, re, laid);
  }
  return laid;
}

}  // namespace

TypesetMemo typeset_document_again(const TypesetEngine& engine,
                                   std::shared_ptr<const core::DocumentRoot> document,
                                   TypesetMemo* previous) {
  TypesetMemo memo;
  const UsableRun usable = usable_run(engine, *document);
  const bool usable_as_is = usable.setup == engine.page_setup() && !usable.sizes &&
                            usable.problems.empty() && engine.keeps_layouts();
  if (!usable_as_is) {
    memo.pages = std::make_shared<std::vector<PageLayout>>(typeset_document(engine, *document));
    memo.page_digests = std::make_shared<KeptPageDigests>(memo.pages->size());
    memo.document = std::move(document);
    return memo;
  }
  std::optional<Laid> laid;
  if (previous) laid = lay_out_again(engine, *document, usable.settings, *previous, memo.plans);
  if (!laid) laid = sections::lay_out_pages(engine, *document, usable.settings, memo.plans);
  number_pages(laid->pages);
  memo.page_digests = std::make_shared<KeptPageDigests>(laid->pages.size());
  if (previous && previous->page_digests)
    for (const std::size_t i : laid->unchanged)
      memo.page_digests->carry(*previous->page_digests, i, i);
  memo.pages = std::make_shared<std::vector<PageLayout>>(std::move(laid->pages));
  memo.marks = std::move(laid->marks);
  memo.first_page = std::move(laid->first_page);
  memo.generation = engine.generation();
  memo.reusable = !laid->fallback;
  memo.document = std::move(document);
  return memo;
}

}  // namespace vmr::typeset

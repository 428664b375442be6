#pragma once
// The one loop over a document's sections that every road lays pages out
// with: runs of single-column sections, sections in columns and sections
// with commentaries, each handed as pages to a sink in order. The whole road
// collects them, the streamed road passes them on as they are made, the
// again road collects them from where an edit reaches on.
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/page_assembly.hpp"
#include "records/document_settings.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset::sections {

// The flow a section's running text is in.
const core::Flow* running_flow(const core::SectionNode& section);
// The flows that are not footnotes.
std::size_t active_flows(const core::SectionNode& section);

// The running paragraphs of the sections [from, to), each once, in
// parallel; sections with commentaries prepare their own (their flows give
// the faces). `running` holds one list per section; a section whose list is
// already complete is left as it is.
using PreparedSections = std::vector<std::vector<PreparedParagraph>>;
void prepare_running(const TypesetEngine& engine, const core::DocumentRoot& document,
                     std::size_t from, PreparedSections& running, std::size_t to = SIZE_MAX);

// How each section is set, from its prepared running paragraphs.
std::vector<SectionPlan> plan_prepared(const core::DocumentRoot& document,
                                       const PreparedSections& running);

// The paragraphs of a run of single-column sections in order, as (section,
// position in its running flow).
using RunRefs = std::vector<std::pair<std::size_t, std::size_t>>;
RunRefs run_refs(const core::DocumentRoot& document, std::size_t from, std::size_t to);
const core::Flow& flow_of(const core::DocumentRoot& document,
                          const std::pair<std::size_t, std::size_t>& ref);

// The run's paragraphs `refs` prepared into `prepared` (one each, in
// parallel) and laid out at the printable width: one list of lines each.
std::vector<std::vector<LineLayout>> lay_out_run(const TypesetEngine& engine,
                                                 const core::DocumentRoot& document,
                                                 std::span<const RunRefs::value_type> refs,
                                                 std::vector<PreparedParagraph>& prepared);

// The problems set aside go on the first page, ahead of its own.
void report_on_first_page(std::vector<PageLayout>& pages, std::vector<LayoutDiagnostic> problems);

// What the loop lays out: the document on an engine whose page setup is the
// document's, with its settings read once.
struct SectionLoop {
  const TypesetEngine& engine;
  const core::DocumentRoot& document;
  const std::vector<SectionPlan>& plans;
  const DocumentSettings& settings;
  // The prepared running paragraphs, one list per section: those not yet
  // prepared are prepared when their section is reached.
  PreparedSections& running;
  // Every image and ornament of the sections laid out on the continuous
  // path; a later paragraph with an id wins.
  const AttachmentMap& attachments;
  // The threads' memos are released after the paragraphs of this section
  // are laid out, when the engine keeps no layouts (SIZE_MAX: never).
  std::size_t release_after = SIZE_MAX;

  bool rtl() const { return document.metadata.progression == core::Direction::Rtl; }
};

AttachmentMap attachments_from(const core::DocumentRoot& document,
                               const std::vector<SectionPlan>& plans, std::size_t from);

// Where the loop's pages go, in order.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // The pages before the next one, those made before the loop included.
  virtual std::size_t made() const = 0;
  // Pages with their marks; none given: none of them found by position.
  virtual void put(std::vector<PageLayout> pages, std::vector<PageMark> marks) = 0;
  // The section's pages (its run's, for a single-column section) begin with
  // the next page.
  virtual void section_begins(std::size_t /*section*/) {}
  // A run of single-column sections [from, to): by default laid out whole
  // and assembled at once, with the pages' marks.
  virtual void plain_run(const SectionLoop& loop, std::size_t from, std::size_t to);
};

enum class LoopEnd {
  Sections,      // the sections' own pages, section by section
  OnePass,       // a document of one section with commentaries, in one pass
  FallbackPage,  // the one page of a document that yields nothing
};

// The sections from `from` on. From the first section, a document of one
// section with commentaries is laid out in one pass, and one that yields
// nothing gets one page.
LoopEnd lay_out_sections(const SectionLoop& loop, std::size_t from, PageSink& sink);

// Pages as the whole and the again roads collect them, with their marks and
// the first page of each section's run.
struct Laid {
  std::vector<PageLayout> pages;
  std::vector<PageMark> marks;
  // Pages taken over at their own index, unchanged: (new index = old index).
  std::vector<std::size_t> unchanged;
  std::vector<std::size_t> first_page;
  bool fallback = false;  // no run to start again from
};

class PageCollector final : public PageSink {
 public:
  PageCollector(Laid& laid, std::size_t section_count) : laid_(laid) {
    laid_.first_page.resize(section_count);
  }
  std::size_t made() const override { return laid_.pages.size(); }
  void put(std::vector<PageLayout> pages, std::vector<PageMark> marks) override;
  void section_begins(std::size_t section) override { laid_.first_page[section] = made(); }

 private:
  Laid& laid_;
};

// Every section's pages in order, not yet numbered, with the plans made.
Laid lay_out_pages(const TypesetEngine& engine, const core::DocumentRoot& document,
                   const DocumentSettings& settings, std::vector<SectionPlan>& plans);

// The sections from `from` on collected after the pages `laid` holds.
void lay_out_rest(const TypesetEngine& engine, const core::DocumentRoot& document,
                  const DocumentSettings& settings, const std::vector<SectionPlan>& plans,
                  std::size_t from, Laid& laid);

}  // namespace vmr::typeset::sections

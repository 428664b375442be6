#pragma once
// The one call through which a whole document becomes its pages: sections of
// running text are laid out in parallel through the paragraph cache, a run
// of single-column sections or a section in columns at a time, and cut into
// pages (single-column text by page assembly, sections in columns by the
// column section pagination), sections with commentaries by
// the multi-flow layout; the pages of all sections are joined with
// continuous indices and Hebrew folios.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "vmr/base/error.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/records/page_answer.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

enum class SectionMode : std::uint8_t { Plain, Columns, MultiFlow };

struct SectionPlan {
  SectionMode mode = SectionMode::Plain;
  std::size_t column_count = 1;  // 1 to 6
  friend bool operator==(const SectionPlan&, const SectionPlan&) = default;
};

// How the section is set on the general path.
SectionPlan plan_section(const core::DocumentRoot& document, const core::SectionNode& section);

// Runs on the engine itself when the document's page settings (read as
// read_page_setup reads them) change nothing, else on a temporary engine
// that is dropped afterwards. Every document gets pages (degenerate input a
// neutral result); it never fails.
std::vector<PageLayout> typeset_document(const TypesetEngine& engine,
                                         const core::DocumentRoot& document);

// Receives a document's pages in order, a batch at a time.
using PageBatchSink = std::function<void(std::vector<PageLayout>&& pages)>;

// The document's pages in order, numbered and final, handed to `sink` in
// batches as soon as they are decided; the pages are exactly those
// typeset_document gives (the same diagnostics on the first page). Lines of
// pages handed out are not kept. Single-column text goes out a window of
// paragraphs at a time, a section in columns or with commentaries after the
// section. The sink is called on the caller's thread, one batch at a time
// and in order, outside the pool's tasks, while the next pages are being
// made; parallel work it starts cannot run the typesetter's stages. The
// threads' memos stay as they are, for the caller to release
// (release_layout_memory) once its last batch is written, if it goes on.
//
// `caller` says where the stages may run while the caller's thread waits for
// batches. Any caller, a task of the thread pool included: in an arena of
// their own. A caller whose thread is no task of the pool (a program's main
// thread) may say so: its waits then hold no thread of its arena, and the
// stages run in that arena, whose workers go between them and the sink's
// own parallel work instead of moving between arenas.
enum class StreamCaller { Any, OutsideThePool };
void typeset_document_streamed(const TypesetEngine& engine, const core::DocumentRoot& document,
                               const PageBatchSink& sink, StreamCaller caller = StreamCaller::Any);

// The pipeline on the given engine; a document that yields nothing still
// gets one page.
std::vector<PageLayout> run_layout_pipeline(const TypesetEngine& engine,
                                            const core::DocumentRoot& document);

// A place in a section's running text: paragraph of its running flow and
// line of that paragraph.
struct PagePosition {
  std::size_t section = 0;
  std::size_t paragraph = 0;
  std::size_t line = 0;
  friend auto operator<=>(const PagePosition&, const PagePosition&) = default;
};

// How a page was made. A page of single-column running text is found again
// by where it begins; its break was chosen from what lies between its start
// and `examined_end` (the first place the choice did not read), nothing else.
struct PageMark {
  bool by_position = false;
  PagePosition start;
  PagePosition examined_end;
};

// A run's pages with what the next run of the same document needs to redo
// only what an edit reaches. `reusable` is false when the run was not made
// on the engine itself (other page settings, settings set aside) or
// when the engine keeps no layouts.
struct TypesetMemo {
  std::shared_ptr<const core::DocumentRoot> document;
  std::shared_ptr<std::vector<PageLayout>> pages;
  std::vector<PageMark> marks;          // one per page
  std::vector<SectionPlan> plans;       // one per section
  std::vector<std::size_t> first_page;  // per section: the first page of its run
  std::uint64_t generation = 0;         // the engine's, when the run was made
  bool reusable = false;
  // The digests of the pages' answer texts, for the writer to fill; a page
  // taken over unchanged at its own index keeps its digest.
  std::shared_ptr<KeptPageDigests> page_digests;
};

// The pages typeset_document gives. With the memo of an earlier run of this
// document on the same engine (same id, cache generation and everything but
// the sections' text equal), the pages before the first one an edit reaches
// are taken from it, pagination starts there, and as soon as a new page
// begins where an old one did with nothing changed after it, the old pages
// follow (renumbered). `previous` is taken apart: its pages are moved when
// it alone holds them, and what remains of it is the caller's to drop (off
// the answer's path).
TypesetMemo typeset_document_again(const TypesetEngine& engine,
                                   std::shared_ptr<const core::DocumentRoot> document,
                                   TypesetMemo* previous);

}  // namespace vmr::typeset

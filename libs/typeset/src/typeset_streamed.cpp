#include <tbb/parallel_pipeline.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "pages/page_assembly.hpp"
#include "pages/page_numbers.hpp"
#include "section_loop.hpp"
#include "typeset_roads.hpp"
#include "typeset_stream.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace vmr::typeset {
namespace {

using sections::flow_of;
using sections::lay_out_run;
using sections::run_refs;
using sections::RunRefs;
using sections::SectionLoop;

// Hands pages out as they are decided, numbered on from those before; the
// problems set aside go on the first page. Runs of single-column text go out
// a window at a time.
class PageOutlet final : public sections::PageSink {
 public:
  PageOutlet(const PageBatchSink& sink, std::vector<LayoutDiagnostic> problems,
             const StreamWindow& window, StreamCaller caller)
      : sink_(sink), problems_(std::move(problems)), window_(window), caller_(caller) {}

  std::size_t made() const override { return made_; }

  void put(std::vector<PageLayout> pages, std::vector<PageMark> /*marks*/) override {
    if (pages.empty()) return;
    number_pages(pages, made_);
    if (made_ == 0) sections::report_on_first_page(pages, std::move(problems_));
    made_ += pages.size();
    // The sink's own parallel work must not pick up the pipeline's stages,
    // which would hand it a batch from inside its own wait.
    tbb::this_task_arena::isolate([&] { sink_(std::move(pages)); });
  }

  void plain_run(const SectionLoop& loop, std::size_t from, std::size_t to) override;

 private:
  const PageBatchSink& sink_;
  std::vector<LayoutDiagnostic> problems_;
  StreamWindow window_;
  StreamCaller caller_;
  std::size_t made_ = 0;
};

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
void stream_plain_run(const SectionLoop& loop, std::size_t from, std::size_t to,
                      const StreamWindow& window, StreamCaller caller, PageOutlet& out) {
  const TypesetEngine& engine = loop.engine;
  const core::DocumentRoot& document = loop.document;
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

  const bool rtl = loop.rtl();
  const bool odd_flag = loop.settings.sections_start_on_odd_page;
  AssemblyResume resume;
  resume.run_flow_id = flow_of(document, refs.front()).id;
  std::size_t assembled = out.made();            // pages made before the window being assembled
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
                              AssemblyRun{assembled + 1, odd_flag, &loop.attachments, rtl}, resume);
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
              tbb::make_filter<std::size_t, void>(tbb::filter_mode::serial_in_order,
                                                  [&](std::size_t w) {
                                                    if (!queue.push(std::move(made_pages[w])))
                                                      context.cancel_group_execution();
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
  while (std::optional<std::vector<PageLayout>> pages = queue.pop()) out.put(std::move(*pages), {});
  stages.join();
  if (failure) std::rethrow_exception(failure);
}

void PageOutlet::plain_run(const SectionLoop& loop, std::size_t from, std::size_t to) {
  stream_plain_run(loop, from, to, window_, caller_, *this);
}

void stream_layout_pipeline(const TypesetEngine& engine, const core::DocumentRoot& document,
                            const DocumentSettings& settings, PageOutlet& out) {
  std::vector<SectionPlan> plans;
  plans.reserve(document.sections.size());
  for (const core::SectionNode& section : document.sections)
    plans.push_back(plan_section(document, section));
  sections::PreparedSections running;
  const AttachmentMap attachments = sections::attachments_from(document, plans, 0);
  const SectionLoop loop{engine, document, plans, settings, running, attachments};
  // The threads' memos are left to the caller (release_layout_memory): the
  // last batch is still to be written when this returns, and trimming the
  // heap first would keep it waiting.
  sections::lay_out_sections(loop, 0, out);
}

}  // namespace

void typeset_document_streamed(const TypesetEngine& engine, const core::DocumentRoot& document,
                               const PageBatchSink& sink, const StreamWindow& window,
                               StreamCaller caller) {
  on_usable_settings(engine, document,
                     [&](const TypesetEngine& e, const core::DocumentRoot& d,
                         const DocumentSettings& settings, std::vector<LayoutDiagnostic> problems) {
                       PageOutlet out(sink, std::move(problems), window, caller);
                       stream_layout_pipeline(e, d, settings, out);
                     });
}

void typeset_document_streamed(const TypesetEngine& engine, const core::DocumentRoot& document,
                               const PageBatchSink& sink, StreamCaller caller) {
  typeset_document_streamed(engine, document, sink, StreamWindow{}, caller);
}

}  // namespace vmr::typeset

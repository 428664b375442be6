#include "vmr/core/parallel_list_reader.hpp"

#include <atomic>
#include <span>
#include <system_error>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace vmr::core {
namespace {

// Below this much text a list is read serially: threads would cost more
// than they save.
constexpr std::size_t kMinParallelBytes = std::size_t{1} << 18;
// About this much text per run of elements handed to a thread.
constexpr std::size_t kRunBytes = std::size_t{1} << 15;

thread_local unsigned serial_readings = 0;

struct Run {
  std::size_t begin = 0;  // offset of its first element
  std::size_t count = 0;
  std::size_t first_index = 0;
};

// One run read by the full reader from `inside` (a cursor just inside the
// list's bracket) moved to its start; it must end where `next` begins (the
// next run's first element, or the closing bracket at `end`).
template <class ElementReader>
bool read_run(const json::TextCursor& inside, const Run& run, std::size_t next, std::size_t end,
              std::span<typename ElementReader::Value> into) {
  json::TextCursor cursor = inside;
  cursor.seek(run.begin);
  bool first = true;
  for (std::size_t i = 0; i < run.count; ++i) {
    if (i > 0) {
      auto more = cursor.next_element(first);
      if (!more || !*more) return false;
    }
    first = false;
    json::TextSource element(cursor);
    auto value = ElementReader::read(element);
    if (!value) return false;
    into[i] = std::move(*value);
  }
  auto more = cursor.next_element(first);
  return more && *more == (next != end) && cursor.offset() == next;
}

}  // namespace

SerialListReading::SerialListReading() {
  ++serial_readings;
}
SerialListReading::~SerialListReading() {
  --serial_readings;
}

ParallelReadingStart::ParallelReadingStart() {
  try {
    // Work the pool's size asks its workers for; it has none to do.
    starter_ = std::thread([] {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, 64, 1), [](const auto&) {});
    });
  } catch (const std::system_error&) {
    // No thread to spare: the workers start when the lists are read.
  }
}

ParallelReadingStart::~ParallelReadingStart() {
  if (starter_.joinable()) starter_.join();
}

template <class ElementReader>
std::optional<typename ParallelList<ElementReader>::Value>
ParallelList<ElementReader>::read_in_parallel(json::TextCursor& cursor) {
  if (serial_readings > 0 || cursor.text().size() - cursor.offset() < kMinParallelBytes)
    return std::nullopt;
  json::TextCursor scan = cursor;
  if (scan.peek() != '[' || !scan.open()) return std::nullopt;
  const json::TextCursor inside = scan;
  // The bounds: the trusting skip finds a valid element's end at memchr's
  // speed, and on a faulty text ends somewhere that the runs then refuse.
  scan.trust_checked();
  std::vector<Run> runs;
  std::size_t total = 0;
  bool first = true;
  for (;;) {
    auto more = scan.next_element(first);
    if (!more) return std::nullopt;
    if (!*more) break;
    const std::size_t at = scan.offset();
    if (runs.empty() || at - runs.back().begin >= kRunBytes) runs.push_back({at, 0, total});
    ++runs.back().count;
    ++total;
    (void)scan.skip_value();
  }
  const std::size_t end = scan.offset();
  if (runs.size() < 2 || end - runs.front().begin < kMinParallelBytes) return std::nullopt;

  Value elements(total);
  std::atomic<bool> failed{false};
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, runs.size(), 1), [&](const auto& range) {
    for (std::size_t r = range.begin(); r != range.end(); ++r) {
      if (failed.load(std::memory_order_relaxed)) return;
      const std::size_t next = r + 1 < runs.size() ? runs[r + 1].begin : end;
      const auto into = std::span(elements).subspan(runs[r].first_index, runs[r].count);
      if (!read_run<ElementReader>(inside, runs[r], next, end, into))
        failed.store(true, std::memory_order_relaxed);
    }
  });
  if (failed.load()) return std::nullopt;
  // The list's own steps, as the serial reading takes them: the bracket
  // opened (a unit of the budget), the elements passed, the bracket closed.
  cursor.peek();
  (void)cursor.open();
  cursor.seek(end);
  cursor.consume_if(']');
  cursor.close();
  return elements;
}

template struct ParallelList<SectionNodeReader>;
template struct ParallelList<ParagraphNodeReader>;

}  // namespace vmr::core

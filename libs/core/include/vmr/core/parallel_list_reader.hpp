#pragma once
// The readers of a document's sections and of a flow's paragraphs. A large
// document is nearly all of these, so in a text of one such a list is read
// on several threads: the elements' bounds are found first by a skip that
// trusts the syntax, then each run of elements is read by the full reader
// on a cursor of its own, and the runs must meet end to start. A list that
// is small, or anything that does not read cleanly so, is read again from
// its start on the calling thread: the outcome is the serial reading's,
// errors and their places included, and only a faulty text pays for the
// first attempt. A book of one long flow has its paragraphs read so; a
// book of many chapters its sections (each chapter's flows then serially).
//
// Runs start at the list's nesting level, so the budget is the serial
// one's. Neither a section nor a paragraph holds a free JSON value, so the
// value-tree allowance that the serial reading shares across the text is
// never drawn on here.
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "vmr/core/document_root_json.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/sequence_readers.hpp"
#include "vmr/json/text_cursor.hpp"
#include "vmr/json/text_source.hpp"

namespace vmr::core {

template <class ElementReader>
struct ParallelList {
  using Value = std::vector<typename ElementReader::Value>;
  using Serial = json::List<ElementReader>;

  template <class S>
  static json::ReadResult<Value> read(S& src) {
    if constexpr (std::is_same_v<S, json::TextSource>) {
      if (auto read = read_in_parallel(src.cursor())) return std::move(*read);
    }
    return Serial::read(src);
  }
  static json::WriteStatus write(json::Writer& w, const Value& v) { return Serial::write(w, v); }

  // The list at the cursor read on several threads, the cursor then just
  // after it; or none, the cursor unmoved, when the serial reading is to
  // read it.
  static std::optional<Value> read_in_parallel(json::TextCursor& cursor);
};

using SectionListReader = ParallelList<SectionNodeReader>;
using ParagraphListReader = ParallelList<ParagraphNodeReader>;

// While one lives, the lists that its thread reads are read serially: the
// reference that the parallel reading is compared with.
class SerialListReading {
 public:
  SerialListReading();
  ~SerialListReading();
  SerialListReading(const SerialListReading&) = delete;
  SerialListReading& operator=(const SerialListReading&) = delete;
};

// While one lives, the pool's workers are being started on a thread of its
// own, so that a caller about to read a large text has them up by the time
// its lists are read rather than starting them then. Joined when it goes.
class ParallelReadingStart {
 public:
  ParallelReadingStart();
  ~ParallelReadingStart();
  ParallelReadingStart(const ParallelReadingStart&) = delete;
  ParallelReadingStart& operator=(const ParallelReadingStart&) = delete;

 private:
  std::thread starter_;
};

}  // namespace vmr::core

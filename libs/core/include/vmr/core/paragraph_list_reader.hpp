#pragma once
// The reader of a flow's paragraphs. A large document is nearly all
// paragraphs, so in a text of one the list is read on several threads: the
// elements' bounds are found first by a skip that trusts the syntax, then
// each run of elements is read by the full reader on a cursor of its own,
// and the runs must meet end to start. A list that is small, or anything
// that does not read cleanly so, is read again from its start on the
// calling thread: the outcome is the serial reading's, errors and their
// places included, and only a faulty text pays for the first attempt.
//
// Runs start at the list's nesting level, so the budget is the serial
// one's. A paragraph holds no free JSON value, so the value-tree allowance
// that the serial reading shares across the text is never drawn on here.
#include <optional>
#include <vector>

#include "vmr/core/paragraph.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/sequence_readers.hpp"
#include "vmr/json/text_cursor.hpp"
#include "vmr/json/text_source.hpp"

namespace vmr::core {

struct ParagraphListReader {
  using Value = std::vector<ParagraphNode>;
  using Serial = json::List<ParagraphNodeReader>;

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

// While one lives, the paragraph lists that its thread reads are read
// serially: the reference that the parallel reading is compared with.
class SerialParagraphReading {
 public:
  SerialParagraphReading();
  ~SerialParagraphReading();
  SerialParagraphReading(const SerialParagraphReading&) = delete;
  SerialParagraphReading& operator=(const SerialParagraphReading&) = delete;
};

}  // namespace vmr::core

#pragma once
// The typeset answer's pages as text: the one writer of a typeset page, run
// over the pages' record tables in the answer layout (json/writer.hpp), so
// that every object has its keys in byte order, every f32 is the shortest
// text of its value widened to f64 and a number that is not finite is null.
// A page's "break_token" and a line's "paragraph_id" are null when absent; a
// page's "column_rules", "diagnostics", "images" and "ornaments", a line's
// "colors" and "visual_runs" are left out when empty; a glyph's
// "color_index" is left out when 0, "italic", "underline", "bold" and
// "fallback" when false.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// Every glyph of each line, or only its first (what the page reads of a
// line); every other byte is the same in both forms.
enum class GlyphForm : std::uint8_t { kAll, kFirst };

// A page's answer text with its 64-bit digest (keyed per process), by which
// a later answer tells the pages its reader already holds.
struct AnswerPageText {
  std::shared_ptr<const std::string> text;  // null: none
  std::uint64_t digest = 0;
};

std::uint64_t answer_text_digest(std::string_view text);

// The text of pages already written in one form, by page index, kept beside
// the pages so that an answer over pages that did not change copies their
// text instead of writing it again. Writers of answers on other threads may
// read and add at the same time. Asking for another form forgets the texts.
class AnswerPageTexts {
 public:
  explicit AnswerPageTexts(std::size_t pages = 0) : texts_(pages) {}
  AnswerPageText find(std::size_t page, GlyphForm form) const;
  void keep(std::size_t page, GlyphForm form, AnswerPageText text);
  // Page `from` of `other` becomes page `to` here, text and form.
  void carry(const AnswerPageTexts& other, std::size_t from, std::size_t to);

 private:
  void switch_form(GlyphForm form);  // under mutex_

  mutable std::mutex mutex_;
  GlyphForm form_ = GlyphForm::kAll;
  std::vector<AnswerPageText> texts_;
};

// An answer written against an earlier one of the same reader: a page whose
// text has the digest that `since` holds at its index is written as null,
// since the reader has it already, and the digest of every page's text is
// handed back in `digests`, for a later answer to be written against this.
struct AnswerPageDigests {
  std::span<const std::uint64_t> since;  // empty: every page in full
  std::vector<std::uint64_t> digests;
};

// The pages as one JSON array; `texts`, when given, gives the pages it holds
// and keeps those written; `against`, when given, writes against an earlier
// answer.
json::WriteStatus write_answer_pages(json::Writer& w, std::span<const PageLayout> pages,
                                     GlyphForm form = GlyphForm::kAll,
                                     AnswerPageTexts* texts = nullptr,
                                     AnswerPageDigests* against = nullptr);

}  // namespace vmr::typeset

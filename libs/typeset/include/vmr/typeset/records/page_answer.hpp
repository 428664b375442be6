#pragma once
// The typeset answer's pages as text: the one writer of a typeset page, run
// over the pages' record tables in the answer layout (json/writer.hpp), so
// that every object has its keys in byte order, every f32 is the shortest
// text of its value widened to f64 and a number that is not finite is null.
// A page's "break_token" and a line's "paragraph_id" are null when absent; a
// page's "column_rules", "diagnostics", "images" and "ornaments", a line's
// "colors" and "visual_runs" are left out when empty; a glyph's
// "color_index" is left out when 0, "italic" and "underline" when false.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// Every glyph of each line, or only its first (what the page reads of a
// line); every other byte is the same in both forms.
enum class GlyphForm : std::uint8_t { kAll, kFirst };

// The text of pages already written in one form, by page index, kept beside
// the pages so that an answer over pages that did not change copies their
// text instead of writing it again. Writers of answers on other threads may
// read and add at the same time. Asking for another form forgets the texts.
class AnswerPageTexts {
 public:
  explicit AnswerPageTexts(std::size_t pages = 0) : texts_(pages) {}
  std::shared_ptr<const std::string> find(std::size_t page, GlyphForm form) const;
  void keep(std::size_t page, GlyphForm form, std::shared_ptr<const std::string> text);
  // Page `from` of `other` becomes page `to` here, text and form.
  void carry(const AnswerPageTexts& other, std::size_t from, std::size_t to);

 private:
  void switch_form(GlyphForm form);  // under mutex_

  mutable std::mutex mutex_;
  GlyphForm form_ = GlyphForm::kAll;
  std::vector<std::shared_ptr<const std::string>> texts_;
};

// The pages as one JSON array; `texts`, when given, gives the pages it holds
// and keeps those written.
json::WriteStatus write_answer_pages(json::Writer& w, std::span<const PageLayout> pages,
                                     GlyphForm form = GlyphForm::kAll,
                                     AnswerPageTexts* texts = nullptr);

}  // namespace vmr::typeset

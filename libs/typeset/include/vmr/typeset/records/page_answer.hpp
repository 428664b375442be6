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
#include <optional>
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

// A page's answer text's 64-bit digest (keyed per process), by which a
// later answer tells the pages its reader already holds.
std::uint64_t answer_text_digest(std::string_view text);

// The digest of each page's answer text as last written in one form, by
// page index, kept beside the pages so that an answer written against an
// earlier one knows the pages its reader holds without writing them again.
// Only digests are kept: a page the reader lacks is written afresh, which
// gives the same bytes, so that the pages' texts are never held beside the
// pages for as long as the pages are. Writers of answers on other threads may
// read and add at the same time. Asking for another form forgets them.
class KeptPageDigests {
 public:
  explicit KeptPageDigests(std::size_t pages = 0) : digests_(pages) {}
  std::optional<std::uint64_t> find(std::size_t page, GlyphForm form) const;
  void keep(std::size_t page, GlyphForm form, std::uint64_t digest);
  // Page `from` of `other` becomes page `to` here, digest and form.
  void carry(const KeptPageDigests& other, std::size_t from, std::size_t to);

 private:
  void switch_form(GlyphForm form);  // under mutex_

  mutable std::mutex mutex_;
  GlyphForm form_ = GlyphForm::kAll;
  std::vector<std::optional<std::uint64_t>> digests_;
};

// An answer written against an earlier one of the same reader: a page whose
// text has the digest that `since` holds at its index is written as null,
// since the reader has it already, and the digest of every page's text is
// handed back in `digests`, for a later answer to be written against this.
struct AnswerPageDigests {
  std::span<const std::uint64_t> since;  // empty: every page in full
  std::vector<std::uint64_t> digests;
};

// The pages as one JSON array; `kept`, when given, gives the digests of the
// pages it knows and keeps those of the pages written; `against`, when given,
// writes against an earlier answer.
json::WriteStatus write_answer_pages(json::Writer& w, std::span<const PageLayout> pages,
                                     GlyphForm form = GlyphForm::kAll,
                                     KeptPageDigests* kept = nullptr,
                                     AnswerPageDigests* against = nullptr);

}  // namespace vmr::typeset

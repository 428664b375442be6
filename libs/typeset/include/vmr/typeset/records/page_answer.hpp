#pragma once
// The typeset answer's pages as text: the one writer of a typeset page, run
// over the pages' record tables in the answer layout (json/writer.hpp), so
// that every object has its keys in byte order, every f32 is the shortest
// text of its value widened to f64 and a number that is not finite is null.
// A page's "break_token" and a line's "paragraph_id" are null when absent; a
// page's "column_rules", "diagnostics", "images" and "ornaments", a line's
// "colors" and "visual_runs" are left out when empty; a glyph's
// "color_index" is left out when 0, "italic" and "underline" when false.
#include <cstdint>
#include <span>

#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// Every glyph of each line, or only its first (what the page reads of a
// line); every other byte is the same in both forms.
enum class GlyphForm : std::uint8_t { kAll, kFirst };

// The pages as one JSON array.
json::WriteStatus write_answer_pages(json::Writer& w, std::span<const PageLayout> pages,
                                     GlyphForm form = GlyphForm::kAll);

}  // namespace vmr::typeset

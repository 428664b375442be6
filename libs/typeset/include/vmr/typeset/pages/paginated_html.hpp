#pragma once
// The typeset pages as one right-to-left HTML document for print preview and
// printing from a browser: a fixed stylesheet of page boxes, then one
// absolutely positioned box per page with its frames, its lines and its
// Hebrew folio. Written from the page records alone.
#include <span>
#include <string>
#include <string_view>

#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// Never fails. Sizes in millimetres.
std::string render_paginated_html(std::span<const PageLayout> pages, float page_width_mm,
                                  float page_height_mm);
// The page boxes the size of the first page, A4 when there is none.
std::string render_paginated_html(std::span<const PageLayout> pages);

// The five characters that matter in HTML text and attributes as entities.
std::string escape_html_text(std::string_view text);

// The text as the inside of a single-quoted CSS string: quotes, backslashes,
// line breaks and control characters as CSS escapes.
std::string escape_css_string(std::string_view text);

}  // namespace vmr::typeset

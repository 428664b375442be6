#pragma once
// The page and text-size settings a run can lay text out with. A page side
// outside what a PDF page can be (3 pt to 14,400 pt), a length that is not
// finite, margins that meet or cross, and a font size or line height beyond
// any page are set aside for their defaults; each of these, and a size that
// leaves no room for a line in the text area, becomes an Error diagnostic of
// the first page that names the setting.
#include <optional>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/records/page_setup.hpp"

namespace vmr::typeset {

inline constexpr float kMinPageSidePt = 3.0f;
inline constexpr float kMaxPageSidePt = 14400.0f;

// The setup with unusable lengths replaced by the defaults: the page size
// when a side is unusable, the margins when one is or when they meet or
// cross (and the page size as well when the default margins still do).
PageSetup usable_page_setup(const PageSetup& setup, std::vector<LayoutDiagnostic>& problems);

// A copy of the document whose unusable font sizes and line heights are
// replaced (a style's by the default body style's, an override's by none),
// or none when every size is usable. `text_height` is the height of the
// page's text area.
std::optional<core::DocumentRoot> usable_text_sizes(const core::DocumentRoot& document,
                                                    float text_height,
                                                    std::vector<LayoutDiagnostic>& problems);

}  // namespace vmr::typeset

#pragma once
// A paragraph whose style carries an enabled drop cap: the initial as its own
// line, the rest of the paragraph set in lines narrowed beside it. Without a
// drop cap it is plain paragraph layout.
#include <string_view>
#include <vector>

#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/drop_cap_fit.hpp"
#include "vmr/typeset/paragraph/knuth_plass.hpp"
#include "vmr/typeset/paragraph/layout_paragraph.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/shaping/run_features.hpp"

namespace vmr::typeset {

// Never fails. `typography` null means the default settings; `trace` as
// for layout_paragraph.
std::vector<LineLayout> layout_styled_paragraph(const FontStore& store, const TypographySettings* typography,
                                                const core::ParagraphNode& paragraph,
                                                const core::ParagraphStyle* style, std::string_view face_name,
                                                const LineShape& shape, float font_size, float line_height,
                                                std::vector<LineBreakTrace>* trace = nullptr);

// The shape with every line that lies beside the initial narrowed by its
// width and twice its margin (never below 20 pt), moved right when the
// initial stands at the left.
LineShape drop_cap_line_shape(const LineShape& shape, float line_height, const DropCapExclusion& exclusion,
                              bool rtl);

}  // namespace vmr::typeset

#pragma once
// Images and ornaments placed at the top of the line that reserves them, in
// the frame the line landed in: narrowed to the frame's width when wider, an
// ornament centred, an image aligned as its paragraph says.
#include "vmr/core/enums.hpp"
#include "vmr/core/paragraph.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::typeset {

// `rtl` decides where a justified image goes: the right edge when set.
ImagePlacement place_image(const core::ImageAttachment& image, core::Alignment alignment,
                           const Rect& frame, float top, bool rtl,
                           std::optional<core::Ulid> paragraph_id);

OrnamentPlacement place_ornament(const core::OrnamentRef& ornament, const Rect& frame, float top);

}  // namespace vmr::typeset

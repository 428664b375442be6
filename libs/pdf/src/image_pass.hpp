#pragma once
// The writer's image pass: every image placed on a page that is not blank,
// embedded once per asset path as an image XObject (its soft mask first),
// numbered from the writer's counter and named "Im1", "Im2", ... in the order
// first met. An image that is missing or cannot be decoded, or that does not
// fit what is left of the export's pixel budget, is left out, takes no
// number, and is tried again at its next placement.
#include <cstdint>
#include <span>

#include "page_content.hpp"
#include "vmr/pdf/asset_lookup.hpp"
#include "vmr/pdf/image_xobject.hpp"
#include "vmr/pdf/object_writer.hpp"
#include "vmr/pdf/output_condition.hpp"
#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::pdf {

// The images of the next pages; `written` and `budget` hold what earlier
// pages wrote and used.
void write_image_pass(ObjectWriter& writer, std::int32_t& next_object,
                      std::span<const typeset::PageLayout> pages, const AssetMap& image_assets,
                      bool pdfx4, OutputCondition condition, WrittenImages& written,
                      ImagePixelBudget& budget);

}  // namespace vmr::pdf

/*
 * Embeds the images of a run of pages, decoding and writing each asset path until it has succeeded
 * once.
 */
#include "image_pass.hpp"

#include <string>

#include "vmr/pdf/image_xobject.hpp"

namespace vmr::pdf {

void write_image_pass(ObjectWriter& writer, std::int32_t& next_object,
                      std::span<const typeset::PageLayout> pages, const AssetMap& image_assets,
                      bool pdfx4, OutputCondition condition, WrittenImages& written,
                      ImagePixelBudget& budget) {
  for (const typeset::PageLayout& page : pages) {
    if (page.is_blank) continue;
    for (const typeset::ImagePlacement& placement : page.images) {
      // Tested before decoding, so a repeated image costs no pixel budget.
      if (written.contains(placement.asset_path)) continue;
      const auto* bytes = find_asset(image_assets, placement.asset_path, "images/");
      if (!bytes) continue;
      const auto image = build_image_xobject(*bytes, !pdfx4, condition, &budget);
      if (!image) continue;
      const std::int32_t number = write_image_xobject(writer, *image, next_object);
      // With a soft mask at object 10 the image is 11 and the next free number 12.
      next_object += image_object_count(*image);
      // The size is read before the insertion, so the first name is "Im1".
      written.emplace(placement.asset_path,
                      ImageResource{"Im" + std::to_string(written.size() + 1), number});
    }
  }
}

}  // namespace vmr::pdf

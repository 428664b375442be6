/*
 * Fills in blank pages and image placements, working out the fields that follow from the page
 * number or the image size, and formats frame ids from the page number and the frame's flow or
 * column.
 */
#include "vmr/typeset/records/page_layout.hpp"

#include <fmt/format.h>

#include <utility>

#include "vmr/typeset/records/hebrew_numerals.hpp"

namespace vmr::typeset {
namespace {

// A point is 1/72 inch, so 600 pixels across 144 pt give 300. An extent that is zero, negative or
// NaN gives 0 and is never divided by.
float dots_per_inch(std::uint32_t pixels, float extent_pt) {
  return extent_pt > 0 ? static_cast<float>(pixels) * 72.0f / extent_pt : 0.0f;
}

}  // namespace

PageLayout make_blank_page(std::size_t page_number, float page_width, float page_height) {
  PageLayout page;
  // The index counts from zero. Page number 0 would wrap around in unsigned arithmetic, so it gets
  // index 0 too, with an empty numeral.
  page.page_index = page_number > 0 ? page_number - 1 : 0;
  page.page_number_gematria = format_hebrew_numeral(page_number);
  page.dimensions = Rect{0, 0, page_width, page_height};
  page.is_blank = true;
  return page;
}

ImagePlacement make_image_placement(std::string asset_path, Rect rect, std::uint32_t width_px,
                                    std::uint32_t height_px,
                                    std::optional<core::Ulid> paragraph_id) {
  ImagePlacement image;
  image.asset_path = std::move(asset_path);
  image.rect = rect;
  image.intrinsic_width_px = width_px;
  image.intrinsic_height_px = height_px;
  // The axes are worked out apart, so an image stretched one way gets two different values.
  image.effective_dpi_x = dots_per_inch(width_px, rect.width);
  image.effective_dpi_y = dots_per_inch(height_px, rect.height);
  image.paragraph_id = paragraph_id;
  return image;
}

std::string single_frame_id(std::size_t page_number, std::string_view flow_id) {
  return fmt::format("frame_{}_{}", page_number, flow_id);
}

// Page 3, block 0, column 1 gives "frame_3_b0_col_1"; the block number keeps equal columns of two
// blocks on a page apart.
std::string column_frame_id(std::size_t page_number, std::size_t block, std::size_t column) {
  return fmt::format("frame_{}_b{}_col_{}", page_number, block, column);
}

std::string footnote_frame_id(std::size_t page_number, std::string_view flow_id) {
  return fmt::format("frame_{}_footnote_{}", page_number, flow_id);
}

}  // namespace vmr::typeset

/*
 * Works out the rectangle of an image or ornament from its own size, the frame and the given top,
 * and fills in the placement record.
 */
#include "pages/attachment_placement.hpp"

#include <algorithm>

namespace vmr::typeset {

ImagePlacement place_image(const core::ImageAttachment& image, core::Alignment alignment,
                           const Rect& frame, float top, bool rtl,
                           std::optional<core::Ulid> paragraph_id) {
  // std::min keeps the image's width when the frame's is not a number.
  const float w = std::max(std::min(image.width_pt, frame.width), 1.0f);
  // A narrowed image keeps its proportions: 400 by 200 in a frame 300 wide becomes 300 by 150.
  // Otherwise its own height is used, at least 1.
  const float h = image.width_pt > 0 && w < image.width_pt ? w / image.width_pt * image.height_pt
                                                           : std::max(image.height_pt, 1.0f);
  // Clamped because w is at least 1 and can exceed a very narrow frame.
  const float room = std::max(frame.width - w, 0.0f);
  float dx = 0;
  switch (alignment) {
    case core::Alignment::Right:
      dx = room;
      break;
    case core::Alignment::Left:
      dx = 0;
      break;
    case core::Alignment::Center:
      dx = room * 0.5f;
      break;
    case core::Alignment::Justified:
      dx = rtl ? room : 0.0f;
      break;
  }
  return make_image_placement(image.asset_path, Rect{frame.x + dx, top, w, h},
                              image.intrinsic_width_px, image.intrinsic_height_px,
                              std::move(paragraph_id));
}

// Unlike an image, a narrowed ornament keeps its full height.
OrnamentPlacement place_ornament(const core::OrnamentRef& ornament, const Rect& frame, float top) {
  const float w = std::max(std::min(ornament.width_pt, frame.width), 1.0f);
  OrnamentPlacement placement;
  placement.ornament_id = ornament.ornament_id;
  placement.asset_path = ornament.asset_path;
  placement.rect = Rect{frame.x + std::max(frame.width - w, 0.0f) * 0.5f, top, w,
                        std::max(ornament.height_pt, 1.0f)};
  // Without a colour of its own the ornament is drawn in pure black ink.
  placement.color = ornament.color.value_or(core::Color{core::DeviceCmyk{0, 0, 0, 1}});
  return placement;
}

}  // namespace vmr::typeset

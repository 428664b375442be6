#pragma once
// The straight strokes of a page in plain DeviceCMYK: crop and registration
// marks outside the trim box, the short rule above each note frame and the
// rules between columns. Each sets the line width and stroke colour it needs
// and leaves them set; none touches the fill colour.
#include <array>
#include <optional>
#include <span>
#include <string>

#include "vmr/typeset/records/page_layout.hpp"

namespace vmr::pdf {

// x0, y0, x1, y1 in PDF user space.
using Box = std::array<float, 4>;

void draw_crop_marks(const Box& trim, std::string& out);
void draw_registration_marks(const Box& trim, std::string& out);

// The next note frame at or after `from` (its index), or nullopt.
std::optional<std::size_t> find_note_frame(std::span<const typeset::FrameLayout> frames,
                                           std::size_t from);

void draw_note_separator_rules(const typeset::PageLayout& page, float ox, float oy, float height,
                               std::string& out);
void draw_column_rules(const typeset::PageLayout& page, float ox, float oy, float height,
                       std::string& out);

}  // namespace vmr::pdf

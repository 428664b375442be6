#pragma once
// Faces of the machine's own fonts, asked for through fontconfig when no face
// of a chain has a character. Each character is asked about once per process
// and its answer kept, so that a machine sets the same text in the same faces
// every time; a face found is loaded once and shared. Only TrueType faces
// that may be embedded are taken, as the PDF writer needs.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/typeset/fonts/font_face.hpp"

namespace vmr::typeset {

// The index of the system face that sets a character (stable for the
// process), or nullopt when none does or the lookup is switched off.
// Safe to call from many threads.
std::optional<std::size_t> system_face_for(char32_t cp);

// The face behind an index system_face_for gave.
SharedFace system_face(std::size_t index);

// A system face loaded so far, by its face name.
SharedFace find_system_face(std::string_view name);

// On by default; off, no system font is asked (tests of what the built-in
// faces alone give).
void set_system_faces_enabled(bool enabled);
bool system_faces_enabled();

}  // namespace vmr::typeset

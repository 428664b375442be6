#pragma once
// The pieces of the user font commands that the benchmark and the tests
// reach without the dispatcher.
#include <filesystem>
#include <string>
#include <string_view>

namespace vmr::app {

// The installed file's name for a source file name (valid UTF-8): each
// character but an ASCII letter, digit, "_", "-" or "." becomes one "_", and
// ".ttf" is added unless the name ends with ".ttf" or ".otf" in any case.
std::string install_font_name(std::string_view source_name);

// The listing of the user fonts folder as its JSON answer: every accepted
// font file directly in it, in the byte order of the names.
std::string list_user_fonts_answer(const std::filesystem::path& fonts_dir);

}  // namespace vmr::app

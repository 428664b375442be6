#pragma once
// The built-in sample document: the opening of tractate Berakhot in pointed
// Hebrew, one section with one main flow, as many paragraphs as asked for
// (the five sample texts in turn). Reads no file.
#include <cstddef>

#include "vmr/engine/shared_document.hpp"

namespace vmr::engine {

SharedDocument build_sample_document(std::size_t paragraph_count);

}  // namespace vmr::engine

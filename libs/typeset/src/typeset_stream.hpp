#pragma once
// The streamed road with the size of its window of single-column text as a
// parameter, so that a small window can cross every page boundary.
#include <cstddef>

#include "vmr/core/document.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

// How much running text is laid out and paginated at a time: a window ends
// after `paragraphs` paragraphs, or once it holds `text_bytes` of text;
// it always holds one paragraph at least.
struct StreamWindow {
  std::size_t paragraphs = 256;
  std::size_t text_bytes = 128 * 1024;
};

void typeset_document_streamed(const TypesetEngine& engine, const core::DocumentRoot& document,
                               const PageBatchSink& sink, const StreamWindow& window,
                               StreamCaller caller = StreamCaller::Any);

}  // namespace vmr::typeset

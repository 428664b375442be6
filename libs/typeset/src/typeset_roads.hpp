#pragma once
// What the roads share before their sections: the settings a run can lay
// text out with, read once.
#include <optional>
#include <utility>
#include <vector>

#include "records/document_settings.hpp"
#include "vmr/core/document.hpp"
#include "vmr/typeset/records/page_layout.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {

// The document's settings, the page setup they give on the engine, and the
// document with its unusable text sizes replaced (none when every size is
// usable). Settings that leave no room for a line, or that a PDF cannot
// hold, are set aside for their defaults and become `problems`, to report on
// the first page, so the text is never dropped without a word.
struct UsableRun {
  DocumentSettings settings;
  PageSetup setup;
  std::optional<core::DocumentRoot> sizes;
  std::vector<LayoutDiagnostic> problems;
};

UsableRun usable_run(const TypesetEngine& engine, const core::DocumentRoot& document);

// Calls `run(engine, document, settings, problems)` with the engine and the
// document the run lays out: the engine itself when the settings change
// nothing, else a temporary one dropped afterwards.
template <typename Run>
void on_usable_settings(const TypesetEngine& engine, const core::DocumentRoot& document, Run run) {
  UsableRun usable = usable_run(engine, document);
  const core::DocumentRoot& laid_out = usable.sizes ? *usable.sizes : document;
  if (usable.setup == engine.page_setup()) {
    run(engine, laid_out, usable.settings, std::move(usable.problems));
  } else {
    TypesetEngine temporary(std::move(usable.setup), engine.font_store());
    temporary.set_keeps_layouts(engine.keeps_layouts());
    run(temporary, laid_out, usable.settings, std::move(usable.problems));
  }
}

}  // namespace vmr::typeset

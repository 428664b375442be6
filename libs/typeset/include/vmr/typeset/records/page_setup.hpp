#pragma once
// The geometry of every page of a document (page size and the four margins,
// in points) and the typography settings that shaping applies to every run,
// read from the document's own settings.
#include "vmr/core/document.hpp"
#include "vmr/typeset/shaping/run_features.hpp"

namespace vmr::typeset {

struct PageSetup {
  float page_width_pt = 595.28f;     // A4: 210 mm
  float page_height_pt = 841.89f;    // A4: 297 mm
  float margin_top_pt = 70.87f;      // 25 mm
  float margin_bottom_pt = 56.69f;   // 20 mm
  float margin_inside_pt = 85.04f;   // 30 mm, the binding side
  float margin_outside_pt = 56.69f;  // 20 mm
  TypographySettings typography;

  // Lengths compare as floats, so a NaN length never equals anything and a
  // setup holding one is never reused.
  friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

// From `metadata.document_settings` when it is a JSON object, each length by
// its own chain of millimetre and point keys; the typography settings keep
// their defaults. Never fails: what it cannot use falls back to A4.
PageSetup read_page_setup(const core::DocumentRoot& document);

}  // namespace vmr::typeset

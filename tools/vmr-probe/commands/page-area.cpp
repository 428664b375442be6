// page-area [--mirror] [SETTINGS_JSON]: the printable area of a page for the
// document settings given (A4 when none); --mirror asks for an even page,
// whose outside margin is at the left.
#include <iostream>
#include <optional>
#include <string>

#include "probe.hpp"
#include "vmr/json/number_format.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/scalar_readers.hpp"
#include "vmr/typeset/pages/page_area.hpp"
#include "vmr/typeset/records/page_setup.hpp"

namespace {

int run_page_area(vmr::probe::Args args) {
  bool mirror = false;
  std::optional<std::string_view> settings_text;
  for (const std::string_view arg : args) {
    if (arg == "--mirror" && !mirror) {
      mirror = true;
    } else if (!settings_text && !arg.starts_with("--")) {
      settings_text = arg;
    } else {
      return vmr::probe::usage_error("page-area takes [--mirror] [SETTINGS_JSON]");
    }
  }
  vmr::core::DocumentRoot document;
  if (settings_text) {
    auto settings = vmr::json::read_text<vmr::json::JsonValue>(*settings_text);
    if (!settings) return vmr::probe::service_error(settings.error().display());
    document.metadata.document_settings = std::move(*settings);
  }
  const vmr::typeset::Rect area =
      vmr::typeset::page_content_area(vmr::typeset::read_page_setup(document), mirror);
  using vmr::json::format_f32;
  std::cout << "x " << format_f32(area.x).view() << " y " << format_f32(area.y).view() << " width "
            << format_f32(area.width).view() << " height " << format_f32(area.height).view()
            << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("page-area", "[--mirror] [SETTINGS_JSON]", run_page_area);

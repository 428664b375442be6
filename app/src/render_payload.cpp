/*
 * Ties the members of a render payload to their JSON keys through one table, built on first use.
 */
#include "vmr/app/render_payload.hpp"

namespace vmr::app {

using json::optional;

// Each key is optional, so this table alone does not refuse a payload that has neither inputPath
// nor document.
const json::RecordDescriptor<RenderPayload>& render_payload_descriptor() {
  using R = RenderPayload;
  static const json::RecordDescriptor<R> d("struct RenderPayload",
                                           {
                                               optional<&R::input_path>("inputPath"),
                                               optional<&R::document>("document"),
                                               optional<&R::output_path>("outputPath"),
                                               optional<&R::options>("options"),
                                               optional<&R::assets_from>("assetsFrom"),
                                           });
  return d;
}

}  // namespace vmr::app

// The front end's document form from any bytes: read, converted and written
// without a crash; whatever reads converts into a document that writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vmr/core/document_json.hpp"
#include "vmr/core/front_end_state_reader.hpp"
#include "well_formed_spans.hpp"

using namespace vmr::core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto state = read_front_end_state_text(input);
  if (!state) return 0;
  const DocumentRoot document = document_from_multi_flow_state(std::move(*state));
  for (const Flow& flow : document.sections.at(0).flows)
    for (const ParagraphNode& p : flow.paragraphs) check_well_formed(p.spans, char_count(p.text));
  std::string out;
  require(write_document_json(out, document).has_value());
  return 0;
}

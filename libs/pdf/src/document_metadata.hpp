#pragma once
// The document-level objects that make a file PDF/X: the Info dictionary with
// its version keys, the output profile stream, the XMP packet (PDF/X-4 only)
// and the output intent of the catalog.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vmr/pdf/object_writer.hpp"
#include "vmr/pdf/output_condition.hpp"

namespace vmr::pdf {

inline constexpr std::string_view kCreatorText = "Velmora Native Pre-Press Engine 2026";
inline constexpr std::int32_t kInfoObject = 3;

struct DocumentTexts {
  std::string title;  // the effective title
  std::string author;
  std::string creation;      // the creation text
  std::string modification;  // the modification text
};

using FileId = std::array<std::uint8_t, 16>;

void write_info_dictionary(ObjectWriter& writer, const DocumentTexts& texts, bool pdfx4);
// The output profile's stream: its data (deflated with `compress`), made
// apart from its writing so that it can be made while the pages are.
struct OutputProfileStream {
  std::string payload;
  bool deflated = false;
};
OutputProfileStream output_profile_stream(OutputCondition condition, bool compress);
void write_output_profile(ObjectWriter& writer, std::int32_t number,
                          const OutputProfileStream& profile);
// "uuid:" and the identifier as 8-4-4-4-12 lower-case hexadecimal digits.
std::string xmp_document_id(const FileId& id);
std::string xmp_packet(const DocumentTexts& texts, const FileId& id);
std::string output_intent(std::int32_t profile_object, OutputCondition condition);

}  // namespace vmr::pdf

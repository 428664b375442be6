#pragma once
// Whether a user's font file can be embedded in PDF/X as a TrueType program,
// answered as the report the font commands pass to the front end: the file's
// check record, or a refusal code with its sentence (and the record when the
// file could be measured, as for the two licence refusals).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/typeset/fonts/font_analysis.hpp"
#include "vmr/typeset/fonts/font_probe.hpp"

namespace vmr::pdf {

struct FontReport {
  bool valid = false;
  std::string error;    // the refusal code; empty when valid
  std::string message;  // the refusal's sentence; empty when valid
  std::optional<typeset::FontAnalysis> report;
};

// "RejectWoff", "RejectCff", "InvalidFontBinary", "RestrictedLicense",
// "BitmapOnlyEmbedding".
std::string_view font_refusal_code(typeset::FontProbeErrorKind kind);

FontReport check_pdfx_font_embedding(std::span<const std::uint8_t> bytes,
                                     std::string_view fallback_name);

// The family name a file offers when the font names none: its stem, or
// "CustomFont" when it has no file name or the stem is not UTF-8.
std::string font_fallback_name(const std::filesystem::path& path);

// Reads the file as the font store does (a regular file of bounded size);
// the error is the text of why it was not read.
std::expected<FontReport, std::string> load_custom_font_file(const std::filesystem::path& path);

// The report's two records: {"valid": true, "report"} when accepted,
// {"valid": false, "error", "message", "report"} when refused; a report
// that could not be measured is null.
const json::RecordDescriptor<FontReport>& accepted_font_descriptor();
const json::RecordDescriptor<FontReport>& refused_font_descriptor();
using AcceptedFontReader = json::RecordOf<FontReport, &accepted_font_descriptor>;
using RefusedFontReader = json::RecordOf<FontReport, &refused_font_descriptor>;

json::WriteStatus write_font_report(json::Writer& writer, const FontReport& report);

}  // namespace vmr::pdf

/*
 * Checks whether a font file may be embedded in a PDF and turns the verdict into a FontReport that
 * can be written as JSON. A path is read into bytes, the bytes are inspected, and a refusal
 * becomes a short code with a readable message. The two record descriptors list the fields of
 * accepted and refused reports, and `valid` alone picks which form is written.
 */
#include "vmr/pdf/font_check.hpp"

#include "vmr/base/utf8.hpp"
#include "vmr/typeset/fonts/font_analysis_json.hpp"
#include "vmr/typeset/fonts/font_file.hpp"

namespace vmr::pdf {

using typeset::FontProbeErrorKind;

std::string_view font_refusal_code(FontProbeErrorKind kind) {
  switch (kind) {
    case FontProbeErrorKind::WebFont:
      return "RejectWoff";
    case FontProbeErrorKind::CffOutlines:
      return "RejectCff";
    case FontProbeErrorKind::Message:
      return "InvalidFontBinary";
    case FontProbeErrorKind::RestrictedEmbedding:
      return "RestrictedLicense";
    case FontProbeErrorKind::BitmapOnlyEmbedding:
      return "BitmapOnlyEmbedding";
  }
  // Reached only by a value that matches no case above; it gets the same code as Message.
  return "InvalidFontBinary";
}

// A refused font is an ordinary return value here, with its code and message filled in; the
// second, laxer probe may still add measurements to it.
FontReport check_pdfx_font_embedding(std::span<const std::uint8_t> bytes,
                                     std::string_view fallback_name) {
  FontReport out;
  auto inspected = typeset::inspect_font_file(bytes, fallback_name);
  if (inspected) {
    out.valid = true;
    out.report = std::move(inspected->analysis);
    return out;
  }
  out.error = std::string(font_refusal_code(inspected.error().kind));
  out.message = inspected.error().display();
  // Only the licence refusals leave a file that can be measured.
  if (auto probed = typeset::probe_font_file(bytes, fallback_name))
    out.report = std::move(probed->analysis);
  return out;
}

// Only the last extension is dropped: "fonts/Serif.Bold.ttf" gives "Serif.Bold". A path ending in
// a separator has no file name and gets the custom name.
std::string font_fallback_name(const std::filesystem::path& path) {
  if (!path.has_filename()) return std::string(typeset::kCustomFontName);
  // stem() keeps ".ttf" and ".." whole, as a name that is all extension.
  std::string stem = path.stem().string();
  if (!utf8::is_valid(stem)) return std::string(typeset::kCustomFontName);
  return stem;
}

// The unexpected string means that the file could not be read. A file that was read but refused
// comes back as a report, so callers must look at `valid` too.
std::expected<FontReport, std::string> load_custom_font_file(const std::filesystem::path& path) {
  auto bytes = typeset::read_font_file(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return check_pdfx_font_embedding(*bytes, font_fallback_name(path));
}

const json::RecordDescriptor<FontReport>& accepted_font_descriptor() {
  using R = FontReport;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // good.
  static const json::RecordDescriptor<R> d(
      "struct FontReport", {
                               json::required<&R::valid>("valid"),
                               json::optional<&R::report>("report").null_when_absent(),
                           });
  return d;
}

const json::RecordDescriptor<FontReport>& refused_font_descriptor() {
  using R = FontReport;
  static const json::RecordDescriptor<R> d(
      "struct FontReport", {
                               json::required<&R::valid>("valid"),
                               json::required<&R::error>("error"),
                               json::required<&R::message>("message"),
                               json::optional<&R::report>("report").null_when_absent(),
                           });
  return d;
}

json::WriteStatus write_font_report(json::Writer& w, const FontReport& r) {
  return r.valid ? AcceptedFontReader::write(w, r) : RefusedFontReader::write(w, r);
}

}  // namespace vmr::pdf

/*
 * Builds the objects that declare a document as PDF/X. The Info dictionary and the output profile
 * go straight to the ObjectWriter, while the XMP packet and the output intent come back as text
 * for the caller to place. Dictionary and packet take title, author and dates from the same
 * DocumentTexts, so the two descriptions agree.
 */
#include "document_metadata.hpp"

#include <fmt/format.h>

#include "flate_stream.hpp"
#include "vmr/pdf/icc_profile.hpp"
#include "vmr/pdf/pdf_date.hpp"

namespace vmr::pdf {

void write_info_dictionary(ObjectWriter& writer, const DocumentTexts& texts, bool pdfx4) {
  Dict info;
  info.text("Title", texts.title).text("Author", texts.author).text("Creator", kCreatorText);
  info.name("Trapped", "False");
  // A text that does not parse as a date leaves its key out of the dictionary instead of writing a
  // malformed value.
  if (const auto date = parse_pdf_date(texts.creation))
    info.text("CreationDate", format_pdf_date(*date));
  if (const auto date = parse_pdf_date(texts.modification))
    info.text("ModDate", format_pdf_date(*date));
  // The document writer uses the same flag for the file header and for the XMP packet, so the
  // value passed here has to match the one used there.
  if (pdfx4) {
    info.text("GTS_PDFXVersion", "PDF/X-4");
  } else {
    info.text("GTS_PDFXVersion", "PDF/X-1:2001").text("GTS_PDFXConformance", "PDF/X-1a:2001");
  }
  writer.object(kInfoObject, info.str());
}

OutputProfileStream output_profile_stream(OutputCondition condition, bool compress) {
  const std::vector<std::uint8_t> profile = write_icc_output_profile(condition);
  // A view of the profile's bytes, valid only while the vector lives; both branches below return a
  // string of their own.
  const std::string_view data(reinterpret_cast<const char*>(profile.data()), profile.size());
  return {compress ? deflate_zlib(data) : std::string(data), compress};
}

void write_output_profile(ObjectWriter& writer, std::int32_t number,
                          const OutputProfileStream& profile) {
  // N is the number of colour components, four for a CMYK profile.
  write_stream_payload(writer, number, profile.payload, profile.deflated, Dict().integer("N", 4));
}

std::string xmp_document_id(const FileId& id) {
  std::string hex;
  for (const std::uint8_t b : id) hex += fmt::format("{:02x}", b);
  // Sixteen bytes give 32 digits, so the last group, from digit 20 to the end, has 12.
  return fmt::format("uuid:{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                     hex.substr(16, 4), hex.substr(20));
}

std::string xmp_packet(const DocumentTexts& texts, const FileId& id) {
  // The dates come from outside (a package's manifest), so they are escaped
  // like every other text of the packet.
  const std::string created = xml_escape(to_xmp_date(texts.creation));
  const std::string modified = xml_escape(to_xmp_date(texts.modification));
  // The placeholders are filled by position, so a new element needs its argument at the same place
  // in the list. The modification date is passed twice, for ModifyDate and MetadataDate.
  return fmt::format(
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
      "    xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\"\n"
      "    xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\"\n"
      "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n"
      "   <dc:format>application/pdf</dc:format>\n"
      "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">{}</rdf:li></rdf:Alt></dc:title>\n"
      "   <dc:creator><rdf:Seq><rdf:li>{}</rdf:li></rdf:Seq></dc:creator>\n"
      "   <xmp:CreatorTool>{}</xmp:CreatorTool>\n"
      "   <xmp:CreateDate>{}</xmp:CreateDate>\n"
      "   <xmp:ModifyDate>{}</xmp:ModifyDate>\n"
      "   <xmp:MetadataDate>{}</xmp:MetadataDate>\n"
      "   <pdf:Trapped>False</pdf:Trapped>\n"
      "   <pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>\n"
      "   <xmpMM:DocumentID>{}</xmpMM:DocumentID>\n"
      "   <xmpMM:VersionID>1</xmpMM:VersionID>\n"
      "   <xmpMM:RenditionClass>default</xmpMM:RenditionClass>\n"
      "  </rdf:Description>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"r\"?>",
      xml_escape(texts.title), xml_escape(texts.author), xml_escape(kCreatorText), created,
      modified, modified, xmp_document_id(id));
}

// Returns a bare dictionary that the caller embeds in the catalog's array; profile_object must be
// the number under which the profile stream is written.
std::string output_intent(std::int32_t profile_object, OutputCondition condition) {
  return Dict()
      .name("Type", "OutputIntent")
      .name("S", "GTS_PDFX")
      .text("OutputConditionIdentifier", "Custom")
      .text("Info", approximation_text(condition))
      .reference("DestOutputProfile", profile_object)
      .str();
}

}  // namespace vmr::pdf

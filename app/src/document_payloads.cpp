/*
 * Describes the JSON payloads of the typeset, preflight and save commands. The document field of
 * the typeset and save payloads goes through DocumentTextArg, which yields document text whether
 * the page sent a string or a JSON value. It has one reader for raw text and one for a parsed
 * tree, matching the two forms in which arguments can arrive.
 */
#include "vmr/app/document_payloads.hpp"

#include "vmr/app/command_answers.hpp"

namespace vmr::app {

using json::optional;
using json::required;

json::ReadResult<std::string> DocumentTextArg::read(json::TextSource& src) {
  json::TextCursor& cursor = src.cursor();
  // A string is decoded, so its content becomes the document text.
  if (cursor.peek() == '"') return json::String::read(src);
  const std::size_t start = cursor.offset();
  if (auto st = cursor.skip_value(); !st) return json::read_failure(std::move(st.error()));
  // Any other value is copied as it was written, spaces included: {"a": 1} stays {"a": 1}, while
  // the tree reader prints it afresh in compact form.
  return std::string(cursor.text().substr(start, cursor.offset() - start));
}

json::ReadResult<std::string> DocumentTextArg::read(json::TreeSource& src) {
  return document_arg_to_json_text(src.node());
}

const json::RecordDescriptor<TypesetPayload>& typeset_payload_descriptor() {
  using R = TypesetPayload;
  static const json::RecordDescriptor<R> d("struct TypesetPayload",
                                           {
                                               optional<&R::document, json::Optional<DocumentTextArg>>("document"),
                                               optional<&R::input_path>("inputPath"),
                                               optional<&R::assets_from>("assetsFrom"),
                                               optional<&R::with_preflight>("withPreflight"),
                                           });
  return d;
}

const json::RecordDescriptor<PreflightPayload>& preflight_payload_descriptor() {
  using R = PreflightPayload;
  // The document here uses the default reader of its member, not DocumentTextArg as in the typeset
  // and save payloads.
  static const json::RecordDescriptor<R> d("struct PreflightPayload",
                                           {
                                               optional<&R::document>("document"),
                                               optional<&R::input_path>("inputPath"),
                                               optional<&R::assets_from>("assetsFrom"),
                                               optional<&R::standard>("standard"),
                                               optional<&R::bleed>("bleed"),
                                           });
  return d;
}

const json::RecordDescriptor<SaveDocumentPayload>& save_document_payload_descriptor() {
  using R = SaveDocumentPayload;
  // Unlike the other two payloads, saving cannot do without a document and a target path, so a
  // missing one is a read error.
  static const json::RecordDescriptor<R> d("struct SaveDocumentPayload",
                                           {
                                               required<&R::document, DocumentTextArg>("document"),
                                               required<&R::file_path>("filePath"),
                                               optional<&R::assets_from>("assetsFrom"),
                                           });
  return d;
}

}  // namespace vmr::app

// vmr-probe native-plugin ID < DOCUMENT: runs the registered plugin's
// execute on the document in a fresh session and prints the transaction
// it applied, compact: {"label","ops":[{"kind","paragraph_id","offset",
// "text","spans"}]}.
#include <iostream>
#include <variant>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/engine/workspace_session.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/sequence_readers.hpp"

namespace {

namespace core = vmr::core;
namespace json = vmr::json;

// The text operations the plugins make, with their kind named.
struct TextOpLine {
  // Holds the name that text_op_line gives the operation's type, such as "DeleteText", since the
  // variant itself carries no printable name.
  std::string kind;
  core::Ulid paragraph_id;
  std::size_t offset = 0;
  std::string text;
  std::vector<core::TextSpan> spans;
};

// The descriptor sits behind a function so that RecordOf below can take the function's address as
// a template argument. The static inside is built on the first call, and later calls return the
// same object.
const json::RecordDescriptor<TextOpLine>& text_op_line_descriptor() {
  using R = TextOpLine;
  static const json::RecordDescriptor<R> d("struct TextOpLine",
                                           {
                                               json::required<&R::kind>("kind"),
                                               json::required<&R::paragraph_id>("paragraph_id"),
                                               json::required<&R::offset>("offset"),
                                               json::required<&R::text>("text"),
                                               json::required<&R::spans>("spans"),
                                           });
  return d;
}
using TextOpLineReader = json::RecordOf<TextOpLine, &text_op_line_descriptor>;

struct TransactionLine {
  std::string label;
  // Kept in the order of the transaction's own operations, as the loop in run_native_plugin
  // appends them.
  std::vector<TextOpLine> ops;
};

// The ops entry names its reader explicitly: each element goes through TextOpLineReader, so the
// nested objects take their keys from the descriptor above.
const json::RecordDescriptor<TransactionLine>& transaction_line_descriptor() {
  using R = TransactionLine;
  static const json::RecordDescriptor<R> d(
      "struct TransactionLine", {
                                    json::required<&R::label>("label"),
                                    json::required<&R::ops, json::List<TextOpLineReader>>("ops"),
                                });
  return d;
}
using TransactionLineReader = json::RecordOf<TransactionLine, &transaction_line_descriptor>;

// None for an operation that is not a text insert or delete.
std::optional<TextOpLine> text_op_line(const core::TransactionOp& op) {
  // get_if gives null when the variant holds another type, so the cases are tried in turn and an
  // operation matching neither falls through to nullopt. The fields are copied out because the
  // operation is const and stays with the applied transaction.
  if (const auto* d = std::get_if<core::DeleteText>(&op))
    return TextOpLine{"DeleteText", d->paragraph_id, d->offset, d->text, d->spans};
  if (const auto* i = std::get_if<core::InsertFormattedText>(&op))
    return TextOpLine{"InsertFormattedText", i->paragraph_id, i->offset, i->text, i->spans};
  return std::nullopt;
}

int run_native_plugin(vmr::probe::Args args) {
  if (args.size() != 1)
    return vmr::probe::usage_error("native-plugin takes a plugin ID and reads a document on stdin");
  auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  const vmr::engine::WorkspaceSession session = vmr::engine::new_workspace_session();
  // The ID goes to execute as it was typed; a failure comes back as an error whose text is printed
  // in place of a transaction.
  auto applied = session.plugins.execute(args[0], *document);
  if (!applied) return vmr::probe::service_error(applied.error().display());
  TransactionLine line{applied->label, {}};
  for (const core::TransactionOp& op : applied->ops) {
    auto text_op = text_op_line(op);
    // One unsupported operation refuses the whole transaction instead of being left out, so a
    // printed list is always complete. Nothing has reached stdout at this point.
    if (!text_op)
      return vmr::probe::service_error(
          "the transaction holds an operation this probe does not print");
    line.ops.push_back(std::move(*text_op));
  }
  // The JSON is built in a string first, so a write fault part of the way through leaves no broken
  // line on stdout.
  std::string out;
  json::Writer writer(out, json::Layout::kCompact);
  if (auto written = TransactionLineReader::write(writer, line); !written)
    return vmr::probe::write_fault_error(written.error());
  std::cout << out << '\n';
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("native-plugin", "ID < DOCUMENT", run_native_plugin);

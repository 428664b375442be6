#pragma once
// Small answers and arguments shared by the commands: the success answer,
// an answer written through its record table (in the table's order or in
// the byte order of its keys), and the document argument of the render,
// typeset, preflight and save commands.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "vmr/json/tree_writer.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

// {"success":true} or {"success":false}, no white space.
std::string write_success_body(bool success);

// A write fault as a command's failure text: the value's path and the reason.
std::string write_fault_text(const json::WriteFault& fault);

// A typed answer record, written member by member in its table's order.
template <class Reader>
std::expected<std::string, std::string> answer_record(const typename Reader::Value& record) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  if (auto written = Reader::write(w, record); !written)
    return std::unexpected(write_fault_text(written.error()));
  return out;
}

// The same where the answer has a stand-in for a record that cannot be
// written whole: `fallback` then takes its place. Tables of texts, booleans
// and integers never fault.
template <class Reader>
std::string answer_record_or(const typename Reader::Value& record, std::string_view fallback) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  if (!Reader::write(w, record)) return std::string(fallback);
  return out;
}

// A typed answer record with its keys in byte order, nested records and
// free values included: the compact text of its value tree.
template <class Reader>
std::expected<std::string, std::string> sorted_answer_record(const typename Reader::Value& record) {
  auto tree = json::write_tree<Reader>(record);
  if (!tree) return std::unexpected(write_fault_text(tree.error()));
  return json::compact_text(*tree);
}

// The document's JSON text: a string's content unchanged and unparsed,
// any other value as compact JSON text (which cannot fail).
std::string document_arg_to_json_text(const nlohmann::json& document);

}  // namespace vmr::app

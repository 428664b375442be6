#pragma once
// The `change` argument of vmr_typeset_document: what differs between the
// document the host typeset last in this session and the page's document
// now, so that a keystroke sends a paragraph rather than the whole book.
//
//   {"revision": N,              the answer revision of that last run
//    "document": "ULID",         the root's id, the held one's
//    "head": ROOT,               optional: the root with every flow's
//                                paragraphs left out, when anything but
//                                the paragraphs changed; its flows take
//                                their paragraphs from the held flow of the
//                                same id (none for a new flow)
//    "flows": [{"flow": ID,      a flow of the (new) head
//               "edits": [{"at": I, "removed": K, "paragraphs": [NODE...]}]}]}
//
// Each edit replaces the K paragraphs from position I of the held flow
// with the nodes given; positions count in the held flow, the edits of a
// flow come in rising order and do not overlap. A paragraph moved goes out
// of one edit and into another, in one flow or two. The paragraphs of an
// edited flow take the order keys of their positions again, those that the
// page gives a flow it sends whole: "a" and the position in base 36, at
// least five digits.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {

struct ParagraphEdit {
  std::size_t at = 0;
  std::size_t removed = 0;
  std::vector<core::ParagraphNode> paragraphs;
  friend bool operator==(const ParagraphEdit&, const ParagraphEdit&) = default;
};

struct FlowEdits {
  std::string flow;
  std::vector<ParagraphEdit> edits;
  friend bool operator==(const FlowEdits&, const FlowEdits&) = default;
};

struct TypesetChange {
  std::uint64_t revision = 0;
  core::Ulid document;
  std::optional<core::DocumentRoot> head;
  std::vector<FlowEdits> flows;
  friend bool operator==(const TypesetChange&, const TypesetChange&) = default;
};

const json::RecordDescriptor<ParagraphEdit>& paragraph_edit_descriptor();
const json::RecordDescriptor<FlowEdits>& flow_edits_descriptor();
const json::RecordDescriptor<TypesetChange>& typeset_change_descriptor();

using ParagraphEditReader = json::RecordOf<ParagraphEdit, &paragraph_edit_descriptor>;
using FlowEditsReader = json::RecordOf<FlowEdits, &flow_edits_descriptor>;
using TypesetChangeReader = json::RecordOf<TypesetChange, &typeset_change_descriptor>;

// The answer to a change that does not meet the document the session holds
// (a revision not the last held, another document, a session cleared or
// given another document since): the page sends the whole document instead.
// A save or a typeset without a revision in between leaves the last
// revision's document held: the change is defined against it.
inline constexpr std::string_view kTypesetChangeMismatch =
    "The typeset change does not apply to the document this session holds";

// The order key of a paragraph's position in its flow.
std::string position_order_key(std::size_t position);

// The held document with the change applied; the mismatch text for another
// document, or a text that names the edit that does not fit.
std::expected<core::DocumentRoot, std::string> apply_typeset_change(const core::DocumentRoot& held,
                                                                    TypesetChange change);

}  // namespace vmr::app

template <>
struct vmr::json::DefaultReader<vmr::app::ParagraphEdit> {
  using type = vmr::app::ParagraphEditReader;
};
template <>
struct vmr::json::DefaultReader<vmr::app::FlowEdits> {
  using type = vmr::app::FlowEditsReader;
};

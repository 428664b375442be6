/*
 * Turns a held document and a received change into the next document, leaving the held one
 * untouched. Ids are compared first; then the base is either a copy of the held document or the
 * change's own head, refilled with the held paragraphs. The edits then run over that base flow by
 * flow. The first failure comes back as text and the half-edited base is dropped. The record
 * descriptors at the top tell the JSON layer which members a change has to carry.
 */
#include "vmr/app/typeset_change.hpp"

#include <utility>

#include <fmt/format.h>

#include "vmr/core/document_root_json.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/core/ulid_json.hpp"

namespace vmr::app {

using json::defaulted;
using json::optional;
using json::required;

const json::RecordDescriptor<ParagraphEdit>& paragraph_edit_descriptor() {
  using R = ParagraphEdit;
  static const json::RecordDescriptor<R> d("struct ParagraphEdit",
                                           {
                                               required<&R::at>("at"),
                                               required<&R::removed>("removed"),
                                               defaulted<&R::paragraphs>("paragraphs"),
                                           });
  return d;
}

const json::RecordDescriptor<FlowEdits>& flow_edits_descriptor() {
  using R = FlowEdits;
  static const json::RecordDescriptor<R> d("struct FlowEdits", {
                                                                   required<&R::flow>("flow"),
                                                                   required<&R::edits>("edits"),
                                                               });
  return d;
}

const json::RecordDescriptor<TypesetChange>& typeset_change_descriptor() {
  using R = TypesetChange;
  static const json::RecordDescriptor<R> d("struct TypesetChange",
                                           {
                                               required<&R::revision>("revision"),
                                               required<&R::document>("document"),
                                               optional<&R::head>("head"),
                                               defaulted<&R::flows>("flows"),
                                           });
  return d;
}

// Writes the position in base 36, padded to five digits after an "a": 0 gives "a00000", 35 gives
// "a0000z" and 36 gives "a00010". The digits ascend in byte order and the width is fixed, so
// comparing keys as strings gives the order of the positions, for positions below 36^5
// (60,466,176).
std::string position_order_key(std::size_t position) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[position % 36]);
    position /= 36;
  } while (position > 0);
  if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
  return "a" + digits;
}

namespace {

// The first match in section order wins. The pointer leads into root, so it lasts only as long as
// root's sections and flows stay in place.
const core::Flow* find_flow(const core::DocumentRoot& root, std::string_view id) {
  for (const auto& section : root.sections)
    for (const auto& flow : section.flows)
      if (flow.id == id) return &flow;
  return nullptr;
}

core::Flow* find_flow(core::DocumentRoot& root, std::string_view id) {
  return const_cast<core::Flow*>(find_flow(std::as_const(root), id));
}

// The head's flows, each with the held flow's paragraphs of its id.
std::expected<core::DocumentRoot, std::string> with_held_paragraphs(const core::DocumentRoot& held,
                                                                    core::DocumentRoot head) {
  for (auto& section : head.sections)
    for (auto& flow : section.flows) {
      // Paragraphs inside the head are refused, since the next step would overwrite them with the
      // held ones.
      if (!flow.paragraphs.empty())
        return std::unexpected(
            fmt::format("The change's head carries paragraphs in flow {}", flow.id));
      // A flow the held document lacks stays empty; an edit at 0 removing 0 can still fill it.
      if (const core::Flow* before = find_flow(held, flow.id)) flow.paragraphs = before->paragraphs;
    }
  return head;
}

// Positions count in the list as it was before any edit. With A B C D E held, {at 1, removed 2, X}
// and {at 4, removed 0, Y} give A X D Y E. All edits are checked before the first paragraph is
// moved, so a refused list leaves the flow whole.
std::expected<void, std::string> apply_edits(core::Flow& flow, std::vector<ParagraphEdit> edits) {
  std::vector<core::ParagraphNode>& held = flow.paragraphs;
  std::size_t next = 0;  // the first held position no edit has passed
  for (const ParagraphEdit& edit : edits) {
    // Edits must ascend without overlapping. The removed count is tested first so that the
    // subtraction cannot wrap, and at + removed is not summed before it is known to fit.
    if (edit.at < next || edit.removed > held.size() || edit.at > held.size() - edit.removed)
      return std::unexpected(
          fmt::format("The change's edit at {} removing {} does not fit flow {} of {} paragraphs",
                      edit.at, edit.removed, flow.id, held.size()));
    next = edit.at + edit.removed;
  }
  std::vector<core::ParagraphNode> out;
  std::size_t added = 0, removed = 0;
  for (const ParagraphEdit& edit : edits) {
    added += edit.paragraphs.size();
    removed += edit.removed;
  }
  out.reserve(held.size() - removed + added);
  std::size_t from = 0;
  for (ParagraphEdit& edit : edits) {
    for (; from < edit.at; ++from) out.push_back(std::move(held[from]));
    from += edit.removed;
    for (auto& paragraph : edit.paragraphs) out.push_back(std::move(paragraph));
  }
  for (; from < held.size(); ++from) out.push_back(std::move(held[from]));
  // Kept paragraphs are renumbered too, because an insertion or removal before them shifts their
  // position.
  for (std::size_t i = 0; i < out.size(); ++i) out[i].index = position_order_key(i);
  held = std::move(out);
  return {};
}

}  // namespace

std::expected<core::DocumentRoot, std::string> apply_typeset_change(const core::DocumentRoot& held,
                                                                    TypesetChange change) {
  if (change.document != held.id || (change.head && change.head->id != held.id))
    return std::unexpected(std::string(kTypesetChangeMismatch));
  core::DocumentRoot next;
  if (change.head) {
    auto joined = with_held_paragraphs(held, std::move(*change.head));
    if (!joined) return std::unexpected(std::move(joined.error()));
    next = std::move(*joined);
  } else {
    next = held;
  }
  // A flow listed twice has its second edits measured against the result of the first.
  for (FlowEdits& edits : change.flows) {
    core::Flow* flow = find_flow(next, edits.flow);
    if (!flow)
      return std::unexpected(
          fmt::format("The change edits flow {}, which the document does not have", edits.flow));
    if (auto applied = apply_edits(*flow, std::move(edits.edits)); !applied)
      return std::unexpected(std::move(applied.error()));
  }
  return next;
}

}  // namespace vmr::app

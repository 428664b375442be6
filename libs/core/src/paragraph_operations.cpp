/*
 * Applies insert, delete, split and merge operations to the paragraphs of a document. Each apply
 * function first finds its flow or paragraph and makes its checks, then changes the document, so a
 * refused operation leaves it as it was. On success it returns the opposite operation, insert for
 * delete and split for merge, filled with what is needed to go back. Text offsets count code
 * points and are turned into byte offsets only where the string is cut.
 */
#include "vmr/core/paragraph_operations.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "transaction_support.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/span_list.hpp"

namespace vmr::core {
namespace {

// Looks through the whole document, not just the target flow, because ids must be unique across
// sections. The cost grows with the number of paragraphs.
bool paragraph_id_exists(const DocumentRoot& document, const Ulid& id) {
  for (const SectionNode& section : document.sections) {
    for (const Flow& flow : section.flows) {
      for (const ParagraphNode& paragraph : flow.paragraphs) {
        if (paragraph.id == id) return true;
      }
    }
  }
  return false;
}

DocumentOpError already_exists(const Ulid& id) {
  return invalid_transaction(fmt::format("paragraph {} already exists", format_ulid(id)));
}

bool index_less(const ParagraphNode& a, const ParagraphNode& b) {
  return a.index < b.index;
}

// The flow and the position in it of the paragraph with the id.
struct Located {
  // Points into the document's own vectors, so it holds only until a section or flow is added,
  // removed or moved.
  Flow* flow;
  std::size_t position;
};
DocResult<Located> locate(DocumentRoot& document, const Ulid& section_id, std::string_view flow_id,
                          const Ulid& paragraph_id) {
  // The id is sought only in the named flow; a paragraph that sits in another flow counts as not
  // found.
  auto flow = find_flow_mut(document.sections, section_id, flow_id);
  if (!flow) return std::unexpected(std::move(flow.error()));
  auto& paragraphs = (*flow)->paragraphs;
  const auto it = std::find_if(paragraphs.begin(), paragraphs.end(),
                               [&](const ParagraphNode& p) { return p.id == paragraph_id; });
  if (it == paragraphs.end()) return std::unexpected(node_not_found(paragraph_id));
  return Located{*flow, static_cast<std::size_t>(it - paragraphs.begin())};
}

}  // namespace

// Finds the section first and the flow within it, so the error tells which of the two is missing.
// The pointer refers to an element of section->flows and dangles once that vector reallocates or
// shifts.
DocResult<Flow*> find_flow_mut(std::vector<SectionNode>& sections, const Ulid& section_id,
                               std::string_view flow_id) {
  const auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const SectionNode& s) { return s.id == section_id; });
  if (section == sections.end()) return std::unexpected(node_not_found(section_id));
  const auto flow = std::find_if(section->flows.begin(), section->flows.end(),
                                 [&](const Flow& f) { return f.id == flow_id; });
  if (flow == section->flows.end())
    return std::unexpected(
        DocumentOpError{DocumentOpErrorKind::FlowNotFound, std::string(flow_id)});
  return &*flow;
}

void insert_paragraph_ordered(Flow& flow, ParagraphNode paragraph) {
  auto& paragraphs = flow.paragraphs;
  // Binary search needs sorted input, and a loaded flow may not be. Both paths put the newcomer
  // after paragraphs of equal index: into indices 0, 1, 1, 2 a new 1 goes to position 3. No index
  // is renumbered.
  if (std::is_sorted(paragraphs.begin(), paragraphs.end(), index_less)) {
    const auto at = std::upper_bound(paragraphs.begin(), paragraphs.end(), paragraph, index_less);
    paragraphs.insert(at, std::move(paragraph));
    return;
  }
  paragraphs.push_back(std::move(paragraph));
  std::stable_sort(paragraphs.begin(), paragraphs.end(), index_less);
}

DocResult<TransactionOp> apply_insert_paragraph(const InsertParagraph& op, DocumentRoot& document) {
  if (paragraph_id_exists(document, op.paragraph.id))
    return std::unexpected(already_exists(op.paragraph.id));
  auto flow = find_flow_mut(document.sections, op.section_id, op.flow_id);
  if (!flow) return std::unexpected(std::move(flow.error()));
  insert_paragraph_ordered(**flow, op.paragraph);
  return DeleteParagraph{op.section_id, op.flow_id, op.paragraph};
}

DocResult<TransactionOp> apply_delete_paragraph(const DeleteParagraph& op, DocumentRoot& document) {
  auto at = locate(document, op.section_id, op.flow_id, op.paragraph.id);
  if (!at) return std::unexpected(std::move(at.error()));
  auto& paragraphs = at->flow->paragraphs;
  // The undo carries the paragraph as it stood in the document, not the copy in op, of which only
  // the id was used. It has to be moved out before erase destroys the element.
  ParagraphNode removed = std::move(paragraphs[at->position]);
  paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(at->position));
  return InsertParagraph{op.section_id, op.flow_id, std::move(removed)};
}

DocResult<TransactionOp> apply_split_paragraph(const SplitParagraph& op, DocumentRoot& document) {
  auto at = locate(document, op.section_id, op.flow_id, op.paragraph_id);
  if (!at) return std::unexpected(std::move(at.error()));
  // Two paragraphs of one id would make every later look-up by id ambiguous.
  if (paragraph_id_exists(document, op.new_paragraph.id))
    return std::unexpected(already_exists(op.new_paragraph.id));
  auto& paragraphs = at->flow->paragraphs;
  ParagraphNode& first = paragraphs[at->position];
  const std::size_t length = char_count(first.text);
  // An offset past the end is clamped, which gives an empty tail. p counts code points and cut
  // counts bytes: in "éa" a p of 1 is a cut of 2 in UTF-8.
  const std::size_t p = std::min(op.offset, length);
  const std::size_t cut = utf8::byte_offset(first.text, p).value_or(first.text.size());
  // The new paragraph keeps its id, style and other fields from op, but its text and spans are
  // replaced. Both must be taken from first before first is shortened. With text "abcdef", p = 4
  // and a span 2 to 6, tail gets 0 to 2 and first keeps 2 to 4.
  ParagraphNode tail = op.new_paragraph;
  tail.text = first.text.substr(cut);
  tail.spans = slice_spans(first.spans, p, length);
  first.text.resize(cut);
  first.spans = remove_span_range(first.spans, p, length, length);
  // Placed by position, straight after the first half, whatever index it carries. The insert may
  // reallocate, so the reference first must not be used after this.
  paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(at->position + 1), tail);
  return MergeParagraphs{op.section_id, op.flow_id, op.paragraph_id, std::move(tail)};
}

DocResult<TransactionOp> apply_merge_paragraphs(const MergeParagraphs& op, DocumentRoot& document) {
  auto at = locate(document, op.section_id, op.flow_id, op.paragraph_id);
  if (!at) return std::unexpected(std::move(at.error()));
  auto& paragraphs = at->flow->paragraphs;
  if (at->position + 1 == paragraphs.size())
    return std::unexpected(invalid_transaction(
        fmt::format("no subsequent paragraph to merge into {}", format_ulid(op.paragraph_id))));
  const ParagraphNode& next = paragraphs[at->position + 1];
  // Only the id of op.next_paragraph is compared; the text merged, and the paragraph put in the
  // undo, come from the document.
  if (next.id != op.next_paragraph.id)
    return std::unexpected(
        invalid_transaction(fmt::format("subsequent paragraph {} does not match expected {}",
                                        format_ulid(next.id), format_ulid(op.next_paragraph.id))));
  ParagraphNode removed = std::move(paragraphs[at->position + 1]);
  paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(at->position + 1));
  ParagraphNode& first = paragraphs[at->position];
  // The join point, taken before the text is appended. It moves the second paragraph's spans and
  // becomes the offset of the returned split: with j = 4 a span 0 to 2 becomes 4 to 6. The shift
  // stops at SIZE_MAX so that a huge offset cannot wrap to the start.
  const std::size_t j = char_count(first.text);
  first.text += removed.text;
  std::vector<TextSpan> spans = first.spans;
  const auto shift = [j](std::size_t q) { return q > SIZE_MAX - j ? SIZE_MAX : q + j; };
  for (const TextSpan& s : removed.spans) spans.push_back({shift(s.start), shift(s.end), s.format});
  first.spans = normalize_spans(std::move(spans), char_count(first.text));
  return SplitParagraph{op.section_id, op.flow_id, op.paragraph_id, j, std::move(removed)};
}

}  // namespace vmr::core

/*
 * Applies edits to a document tree and returns for each the edit that undoes it. apply_transaction
 * runs the operations in order through apply_operation, which picks a function by the type held in
 * the variant. The functions defined here find the paragraph first and change nothing if it is
 * missing. Positions count scalar values, not bytes, and are clamped to the paragraph; the inverse
 * carries the clamped ones. If an operation fails, those before it are undone in reverse order.
 */
#include "vmr/core/transaction.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "transaction_support.hpp"
#include "vmr/base/log.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/hebrew_normalize.hpp"
#include "vmr/core/span_list.hpp"

namespace vmr::core {
namespace {

constexpr std::string_view kUndoPrefix = "Undo: ";

// Strings are edited by byte, positions count scalar values: a Hebrew letter takes two bytes in
// UTF-8, so position 1 between two such letters is byte 2. A position that has no offset falls
// back to the end.
std::size_t byte_at(std::string_view text, std::size_t chars) {
  return utf8::byte_offset(text, chars).value_or(text.size());
}

template <class Op>
DocResult<TransactionOp> insert_text(const Op& op, std::span<const TextSpan> spans,
                                     DocumentRoot& document) {
  ParagraphNode* paragraph = find_paragraph_mut(document, op.paragraph_id);
  if (!paragraph) return std::unexpected(node_not_found(op.paragraph_id));
  // Normalise before counting, since it may change the number of scalar values, and n must
  // describe the text actually stored.
  std::string text = normalize_hebrew_text(op.text);
  const std::size_t n = char_count(text);
  // Taken before the insertion, because the span shift below is given the old length although the
  // text has already grown.
  const std::size_t length = char_count(paragraph->text);
  // Offset 10 in a paragraph of 4 becomes 4, an append, and the inverse deletes at 4.
  const std::size_t p = std::min(op.offset, length);
  paragraph->text.insert(byte_at(paragraph->text, p), text);
  paragraph->spans = shift_spans_for_insert(paragraph->spans, p, n, spans, length);
  // Carries the normalised text, because delete_text compares it with what stands in the
  // paragraph.
  return DeleteText{op.paragraph_id, p, std::move(text), {spans.begin(), spans.end()}};
}

// Where `expected` (of `chars` scalar values) stands in the paragraph, as the
// operation asks for it: the start, or none when the text there differs.
std::optional<std::size_t> locate_deletion(std::string_view text, std::size_t length,
                                           std::size_t offset, std::string_view expected,
                                           std::size_t chars) {
  // Also keeps the unsigned subtraction below from wrapping.
  if (length < chars) return std::nullopt;
  // Pulls the start back until the whole text fits: with length 10 and 3 characters to delete,
  // offset 9 becomes 7.
  const std::size_t s = std::min(offset, length - chars);
  const std::size_t b = byte_at(text, s);
  if (text.substr(b, expected.size()) != expected) return std::nullopt;
  return s;
}

DocResult<TransactionOp> delete_text(const DeleteText& op, DocumentRoot& document) {
  ParagraphNode* paragraph = find_paragraph_mut(document, op.paragraph_id);
  if (!paragraph) return std::unexpected(node_not_found(op.paragraph_id));
  const std::size_t length = char_count(paragraph->text);
  // The text as given first, so that a paragraph kept in another mark order
  // (standard NFC, say) still matches; then the normalised text.
  std::string removed = op.text;
  std::size_t g = char_count(removed);
  std::optional<std::size_t> start =
      locate_deletion(paragraph->text, length, op.offset, removed, g);
  if (!start) {
    removed = normalize_hebrew_text(op.text);
    g = char_count(removed);
    // locate_deletion answers none both for a text too long and for a mismatch; this tells the two
    // apart and keeps length - g below from wrapping.
    if (length < g)
      return std::unexpected(invalid_transaction(
          fmt::format("cannot delete {} characters from a paragraph of {}", g, length)));
    start = locate_deletion(paragraph->text, length, op.offset, removed, g);
    if (!start)
      return std::unexpected(invalid_transaction(
          fmt::format("text at offset {} of paragraph {} does not match the text to delete",
                      std::min(op.offset, length - g), format_ulid(op.paragraph_id))));
  }
  const std::size_t s = *start;
  // Sliced before the removal, while the positions still refer to the old spans.
  std::vector<TextSpan> removed_spans = slice_spans(paragraph->spans, s, s + g);
  // Counts the bytes of the form that matched, which may differ in length from op.text.
  paragraph->text.erase(byte_at(paragraph->text, s), removed.size());
  paragraph->spans = remove_span_range(paragraph->spans, s, s + g, length);
  return InsertFormattedText{op.paragraph_id, s, std::move(removed), std::move(removed_spans)};
}

// Clamps [start, end) to the paragraph and returns the formatting it had there.
struct Range {
  std::size_t start;
  std::size_t end;
};
// Each end is clamped by itself, so 8 to 12 in a paragraph of 5 becomes the empty range 5 to 5.
Range clamp_range(const ParagraphNode& paragraph, std::size_t start, std::size_t end) {
  const std::size_t length = char_count(paragraph.text);
  return {std::min(start, length), std::min(end, length)};
}

DocResult<TransactionOp> apply_format(const ApplyFormat& op, DocumentRoot& document) {
  ParagraphNode* paragraph = find_paragraph_mut(document, op.paragraph_id);
  if (!paragraph) return std::unexpected(node_not_found(op.paragraph_id));
  const Range r = clamp_range(*paragraph, op.start, op.end);
  // Must come before the change. The inverse is a ReplaceSpans because a format alone cannot say
  // what mixture of formats it covered.
  std::vector<TextSpan> old = slice_spans(paragraph->spans, r.start, r.end);
  apply_format_to_range(*paragraph, r.start, r.end, op.format);
  return ReplaceSpans{op.paragraph_id, r.start, r.end, std::move(old),
                      slice_spans(paragraph->spans, r.start, r.end)};
}

DocResult<TransactionOp> replace_spans(const ReplaceSpans& op, DocumentRoot& document) {
  ParagraphNode* paragraph = find_paragraph_mut(document, op.paragraph_id);
  if (!paragraph) return std::unexpected(node_not_found(op.paragraph_id));
  const Range r = clamp_range(*paragraph, op.start, op.end);
  std::vector<TextSpan> old = slice_spans(paragraph->spans, r.start, r.end);
  replace_paragraph_spans(*paragraph, r.start, r.end, op.spans);
  // The two span lists trade places: what was there becomes what the inverse puts back. The last
  // member is not read here; the old spans come from the document.
  return ReplaceSpans{op.paragraph_id, r.start, r.end, std::move(old), op.spans};
}

DocResult<TransactionOp> set_paragraph_style(const SetParagraphStyle& op, DocumentRoot& document) {
  ParagraphNode* paragraph = find_paragraph_mut(document, op.paragraph_id);
  if (!paragraph) return std::unexpected(node_not_found(op.paragraph_id));
  // The id is stored without a lookup; resolve_paragraph_style uses the default body style for one
  // it cannot find.
  std::string old = std::exchange(paragraph->style_id, op.style_id);
  return SetParagraphStyle{op.paragraph_id, std::move(old), op.style_id};
}

DocResult<TransactionOp> set_style_patches(const SetStylePatches& op, DocumentRoot& document) {
  ParagraphNode* paragraph = find_paragraph_mut(document, op.paragraph_id);
  if (!paragraph) return std::unexpected(node_not_found(op.paragraph_id));
  // Replaces the whole list of patches rather than adding to it.
  std::vector<StylePatch> old = std::exchange(paragraph->style_patches, op.style_patches);
  return SetStylePatches{op.paragraph_id, std::move(old), op.style_patches};
}

// Toggles the prefix so that it does not pile up: "Typing" becomes "Undo: Typing", and undoing
// that gives "Typing" again.
std::string inverse_label(const std::string& label) {
  if (label.starts_with(kUndoPrefix)) return label.substr(kUndoPrefix.size());
  return std::string(kUndoPrefix) + label;
}

}  // namespace

// Points into the document's own storage, so do not hold the result across an operation that adds
// or removes paragraphs.
ParagraphNode* find_paragraph_mut(DocumentRoot& document, const Ulid& id) {
  for (SectionNode& section : document.sections) {
    for (Flow& flow : section.flows) {
      for (ParagraphNode& paragraph : flow.paragraphs) {
        if (paragraph.id == id) return &paragraph;
      }
    }
  }
  return nullptr;
}

DocumentOpError node_not_found(const Ulid& id) {
  return {DocumentOpErrorKind::NodeNotFound, format_ulid(id)};
}

DocumentOpError invalid_transaction(std::string message) {
  return {DocumentOpErrorKind::InvalidTransaction, std::move(message)};
}

DocResult<TransactionOp> apply_operation(const TransactionOp& op, DocumentRoot& document) {
  // std::visit needs an overload for each type in the variant, so a new operation must be given
  // one here.
  struct Visitor {
    DocumentRoot& d;
    DocResult<TransactionOp> operator()(const InsertText& o) const { return insert_text(o, {}, d); }
    DocResult<TransactionOp> operator()(const InsertFormattedText& o) const {
      return insert_text(o, o.spans, d);
    }
    DocResult<TransactionOp> operator()(const DeleteText& o) const { return delete_text(o, d); }
    DocResult<TransactionOp> operator()(const InsertParagraph& o) const {
      return apply_insert_paragraph(o, d);
    }
    DocResult<TransactionOp> operator()(const DeleteParagraph& o) const {
      return apply_delete_paragraph(o, d);
    }
    DocResult<TransactionOp> operator()(const ApplyFormat& o) const { return apply_format(o, d); }
    DocResult<TransactionOp> operator()(const ReplaceSpans& o) const { return replace_spans(o, d); }
    DocResult<TransactionOp> operator()(const SetParagraphStyle& o) const {
      return set_paragraph_style(o, d);
    }
    DocResult<TransactionOp> operator()(const SetStylePatches& o) const {
      return set_style_patches(o, d);
    }
    DocResult<TransactionOp> operator()(const SplitParagraph& o) const {
      return apply_split_paragraph(o, d);
    }
    DocResult<TransactionOp> operator()(const MergeParagraphs& o) const {
      return apply_merge_paragraphs(o, d);
    }
  };
  return std::visit(Visitor{document}, op);
}

DocResult<Transaction> apply_transaction(const Transaction& transaction, DocumentRoot& document) {
  std::vector<TransactionOp> inverses;
  inverses.reserve(transaction.ops.size());
  for (const TransactionOp& op : transaction.ops) {
    auto inverse = apply_operation(op, document);
    if (!inverse) {
      // Newest first, because each inverse holds positions that are valid just after its own
      // operation.
      for (auto it = inverses.rbegin(); it != inverses.rend(); ++it) {
        // A failed undo is logged and the remaining ones are still tried; the caller gets the
        // error that started the rollback.
        if (auto undone = apply_operation(*it, document); !undone) {
          vmr::log::write(vmr::log::Level::Error, "vmr_core::transaction",
                          fmt::format("rollback of '{}' failed: {}", transaction.label,
                                      undone.error().display()));
        }
      }
      return std::unexpected(std::move(inverse.error()));
    }
    inverses.push_back(std::move(*inverse));
  }
  // Inserting "ab" at 0 and then "c" at 2 must be undone by deleting "c" first and "ab" second.
  std::reverse(inverses.begin(), inverses.end());
  return Transaction{inverse_label(transaction.label), std::move(inverses)};
}

}  // namespace vmr::core

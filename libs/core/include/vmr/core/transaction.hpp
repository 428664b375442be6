#pragma once
// Transactions: labelled lists of reversible edits of a document. Every
// operation checks its input before it changes anything and returns the
// operation that undoes it; a transaction applies all of its operations or,
// when one fails, undoes those already applied and changes nothing.
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/core/document_error.hpp"

namespace vmr::core {

// Offsets count Unicode scalar values. Fields named previous_* (and the spans
// of DeleteText) describe what the operation replaces; inverses fill them and
// applying never reads them.
struct InsertText {
  Ulid paragraph_id;
  std::size_t offset = 0;
  std::string text;
  friend bool operator==(const InsertText&, const InsertText&) = default;
};
struct InsertFormattedText {
  Ulid paragraph_id;
  std::size_t offset = 0;
  std::string text;
  std::vector<TextSpan> spans;  // relative to the start of text
  friend bool operator==(const InsertFormattedText&, const InsertFormattedText&) = default;
};
struct DeleteText {
  Ulid paragraph_id;
  std::size_t offset = 0;
  std::string text;  // the text expected at the offset
  std::vector<TextSpan> spans;
  friend bool operator==(const DeleteText&, const DeleteText&) = default;
};
struct InsertParagraph {
  Ulid section_id;
  std::string flow_id;
  ParagraphNode paragraph;
  friend bool operator==(const InsertParagraph&, const InsertParagraph&) = default;
};
struct DeleteParagraph {
  Ulid section_id;
  std::string flow_id;
  ParagraphNode paragraph;  // only its id is read
  friend bool operator==(const DeleteParagraph&, const DeleteParagraph&) = default;
};
struct ApplyFormat {
  Ulid paragraph_id;
  std::size_t start = 0;
  std::size_t end = 0;
  CharacterFormat format;
  std::vector<TextSpan> previous_spans;
  friend bool operator==(const ApplyFormat&, const ApplyFormat&) = default;
};
struct ReplaceSpans {
  Ulid paragraph_id;
  std::size_t start = 0;
  std::size_t end = 0;
  std::vector<TextSpan> spans;  // relative to start
  std::vector<TextSpan> previous_spans;
  friend bool operator==(const ReplaceSpans&, const ReplaceSpans&) = default;
};
struct SetParagraphStyle {
  Ulid paragraph_id;
  std::string style_id;
  std::string previous_style_id;
  friend bool operator==(const SetParagraphStyle&, const SetParagraphStyle&) = default;
};
struct SetStylePatches {
  Ulid paragraph_id;
  std::vector<StylePatch> style_patches;
  std::vector<StylePatch> previous_style_patches;
  friend bool operator==(const SetStylePatches&, const SetStylePatches&) = default;
};
struct SplitParagraph {
  Ulid section_id;
  std::string flow_id;
  Ulid paragraph_id;
  std::size_t offset = 0;
  ParagraphNode new_paragraph;  // takes the tail's text and spans
  friend bool operator==(const SplitParagraph&, const SplitParagraph&) = default;
};
struct MergeParagraphs {
  Ulid section_id;
  std::string flow_id;
  Ulid paragraph_id;
  ParagraphNode next_paragraph;  // only its id is read
  friend bool operator==(const MergeParagraphs&, const MergeParagraphs&) = default;
};

using TransactionOp = std::variant<InsertText, InsertFormattedText, DeleteText, InsertParagraph,
                                   DeleteParagraph, ApplyFormat, ReplaceSpans, SetParagraphStyle,
                                   SetStylePatches, SplitParagraph, MergeParagraphs>;

struct Transaction {
  std::string label;
  std::vector<TransactionOp> ops;
  friend bool operator==(const Transaction&, const Transaction&) = default;
};

// Returns the inverse operation, or fails having changed nothing.
DocResult<TransactionOp> apply_operation(const TransactionOp& op, DocumentRoot& document);

// Returns the inverse transaction ("Undo: " put before the label, or taken
// off it), whose first operation undoes the last one applied. On failure the
// operations already applied are undone, newest first; an undo step that
// fails is logged and the others still run.
DocResult<Transaction> apply_transaction(const Transaction& transaction, DocumentRoot& document);

}  // namespace vmr::core

#pragma once
// What the text operations and the paragraph operations of a transaction share.
#include <string>

#include "vmr/core/transaction.hpp"

namespace vmr::core {

// The first paragraph with the id, sections, flows and paragraphs in order.
ParagraphNode* find_paragraph_mut(DocumentRoot& document, const Ulid& id);

DocumentOpError node_not_found(const Ulid& id);
DocumentOpError invalid_transaction(std::string message);

DocResult<TransactionOp> apply_insert_paragraph(const InsertParagraph& op, DocumentRoot& document);
DocResult<TransactionOp> apply_delete_paragraph(const DeleteParagraph& op, DocumentRoot& document);
DocResult<TransactionOp> apply_split_paragraph(const SplitParagraph& op, DocumentRoot& document);
DocResult<TransactionOp> apply_merge_paragraphs(const MergeParagraphs& op, DocumentRoot& document);

}  // namespace vmr::core

/*
 * Remembers the digest lists of recent answers by revision, and separately one held document. A
 * caller takes a number from next_revision and passes it to add, which drops the oldest entries
 * beyond kKept. hold replaces the previous document, and dropping entries does not affect it.
 */
#include "vmr/app/answer_revisions.hpp"

#include <utility>

namespace vmr::app {

PageDigestList AnswerRevisions::find(std::uint64_t revision,
                                     const std::optional<core::Ulid>& document) const {
  // The first entry with this revision decides: if its document differs, the search ends with
  // null.
  for (const Entry& entry : entries_)
    if (entry.revision == revision) return entry.document == document ? entry.digests : nullptr;
  return nullptr;
}

std::uint64_t AnswerRevisions::next_revision() {
  return ++last_;
}

void AnswerRevisions::add(std::uint64_t revision, std::optional<core::Ulid> document,
                          std::vector<std::uint64_t> digests) {
  entries_.push_back(Entry{revision, std::move(document),
                           std::make_shared<const std::vector<std::uint64_t>>(std::move(digests))});
  while (entries_.size() > kKept) entries_.pop_front();
}

void AnswerRevisions::hold(std::uint64_t revision, engine::SharedDocument document) {
  held_revision_ = revision;
  held_document_ = std::move(document);
}

engine::SharedDocument AnswerRevisions::held(std::uint64_t revision,
                                             const engine::SharedDocument& current) const {
  // Revision 0 never matches, even while held_revision_ is 0. The ids must agree, but the held
  // object is returned, not current.
  if (revision == 0 || revision != held_revision_ || !held_document_ || !current ||
      current->id != held_document_->id)
    return nullptr;
  return held_document_;
}

}  // namespace vmr::app

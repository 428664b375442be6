#include "vmr/app/answer_revisions.hpp"

#include <utility>

namespace vmr::app {

PageDigestList AnswerRevisions::find(std::uint64_t revision,
                                     const std::optional<core::Ulid>& document) const {
  for (const Entry& entry : entries_)
    if (entry.revision == revision) return entry.document == document ? entry.digests : nullptr;
  return nullptr;
}

std::uint64_t AnswerRevisions::add(std::optional<core::Ulid> document,
                                   std::vector<std::uint64_t> digests) {
  entries_.push_back(Entry{++last_, std::move(document),
                           std::make_shared<const std::vector<std::uint64_t>>(std::move(digests))});
  while (entries_.size() > kKept) entries_.pop_front();
  return last_;
}

}  // namespace vmr::app

#pragma once
// The page digests of the last few typeset answers that carried a revision
// number, so that a next answer to the reader that holds one of them writes
// as null the pages it holds already.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "vmr/core/ids.hpp"

namespace vmr::app {

using PageDigestList = std::shared_ptr<const std::vector<std::uint64_t>>;

class AnswerRevisions {
 public:
  static constexpr std::size_t kKept = 8;

  // The digests of `revision`, when it is still kept and was an answer for
  // the document `document`; null otherwise.
  PageDigestList find(std::uint64_t revision, const std::optional<core::Ulid>& document) const;
  // The next revision number, given to these digests; the oldest beyond
  // kKept are forgotten.
  std::uint64_t add(std::optional<core::Ulid> document, std::vector<std::uint64_t> digests);

 private:
  struct Entry {
    std::uint64_t revision = 0;
    std::optional<core::Ulid> document;
    PageDigestList digests;
  };
  std::uint64_t last_ = 0;
  std::deque<Entry> entries_;
};

}  // namespace vmr::app

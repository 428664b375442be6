#pragma once
// The page digests of the last few typeset answers that carried a revision
// number, so that a next answer to the reader that holds one of them writes
// as null the pages it holds already; and which revision's document the
// session holds, so that a next request may send only what changed.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "vmr/core/ids.hpp"
#include "vmr/engine/shared_document.hpp"

namespace vmr::app {

using PageDigestList = std::shared_ptr<const std::vector<std::uint64_t>>;

class AnswerRevisions {
 public:
  static constexpr std::size_t kKept = 8;

  // The digests of `revision`, when it is still kept and was an answer for
  // the document `document`; null otherwise.
  PageDigestList find(std::uint64_t revision, const std::optional<core::Ulid>& document) const;
  // The next revision number. Numbers are taken under the session's lock,
  // so that they rise in the order the session typeset.
  std::uint64_t next_revision();
  // The digests of a revision taken by next_revision; the oldest beyond
  // kKept are forgotten.
  void add(std::uint64_t revision, std::optional<core::Ulid> document,
           std::vector<std::uint64_t> digests);

  // The session typeset `document` as `revision`; the document is kept
  // until the next revision is held.
  void hold(std::uint64_t revision, engine::SharedDocument document);
  // The document typeset as `revision`, while that is the last revision
  // held and the session's document now (`current`) is still that
  // document: typeset, saved or opened again under its id, but not another
  // document opened or the session cleared. Null otherwise.
  engine::SharedDocument held(std::uint64_t revision, const engine::SharedDocument& current) const;

 private:
  struct Entry {
    std::uint64_t revision = 0;
    std::optional<core::Ulid> document;
    PageDigestList digests;
  };
  std::uint64_t last_ = 0;
  std::deque<Entry> entries_;
  std::uint64_t held_revision_ = 0;
  engine::SharedDocument held_document_;
};

}  // namespace vmr::app

#pragma once
// Writes a whole file so that a reader sees either the old content or the new
// one: the bytes go to a fresh temporary file in the target's folder, which is
// flushed to the disk and renamed over the target.
#include <filesystem>
#include <memory>
#include <string_view>

#include "vmr/engine/engine_error.hpp"

namespace vmr::engine {

// Creates the target's missing parent folders. A target that is a symbolic
// link is written through: the file at the end of the link is replaced and
// the link kept. A file replaced keeps its permission bits; one this process
// may not write is refused (EACCES) and kept. The temporary file is named
// ".<name>.tmp.<pid>.<nanoseconds>" ("output" for a name that is missing or
// not UTF-8) and is created exclusively without following links, so a planted
// file or link is never truncated or followed. On failure the temporary file
// is removed and the target is untouched; the error is kIo. After a success,
// temporary files of the same target left by killed writers are removed.
EngineResult<void> write_file_atomically(const std::filesystem::path& target,
                                         std::string_view bytes);

// The same for a file written piece by piece as it is made: open creates the
// temporary file (with the rules above), write appends to it, commit flushes
// and renames it over the target. A writer dropped without a commit, or one
// whose write failed, removes its temporary file and leaves the target as it
// was.
class AtomicFileWriter {
 public:
  static EngineResult<AtomicFileWriter> open(const std::filesystem::path& target);
  AtomicFileWriter(AtomicFileWriter&&) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&&) noexcept;
  ~AtomicFileWriter();

  // False once a write has failed; later writes are ignored and commit
  // reports the failure.
  bool write(std::string_view bytes);
  EngineResult<void> commit();

 private:
  struct State;
  explicit AtomicFileWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace vmr::engine

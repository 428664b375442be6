#include "vmr/engine/open_document.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "vmr/base/utf8.hpp"
#include "vmr/base/white_space.hpp"
#include "vmr/engine/document_text_reader.hpp"
#include "vmr/engine/sample_document.hpp"

namespace vmr::engine {
namespace {

EngineResult<OpenedDocument> from_text(std::string_view text) {
  auto read = read_multi_flow_state(text);
  if (!read) return std::unexpected(read.error());
  return OpenedDocument{std::move(read->second), std::move(read->first), std::nullopt};
}

// The whole file as UTF-8 text, read through the host's bound on a
// document text, so that no file (or device) can make the read endless; a
// regular file beyond it is refused before any of it is read.
EngineResult<std::string> read_text_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error(errno));
  const auto too_large = [&] {
    ::close(fd);
    return fail(EngineErrorKind::kIo, fmt::format("{}: {}", kDocumentTooLarge, path));
  };
  constexpr std::size_t limit = kMaxDocumentTextBytes;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > limit) return too_large();
  std::string text;
  if (regular) text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      ::close(fd);
      return std::unexpected(io_error(error_number));
    }
    if (n == 0) break;
    if (text.size() + static_cast<std::size_t>(n) > limit) return too_large();
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!utf8::is_valid(text))
    return fail(EngineErrorKind::kIo, fmt::format("Input file is not valid UTF-8: {}", path));
  return text;
}

bool begins_with_brace(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded d = utf8::decode(text, pos);
    if (!utf8::is_white_space(d.code_point)) return d.code_point == '{';
    pos += d.length;
  }
  return false;
}

}  // namespace

EngineResult<OpenedDocument> open_package_or_document(std::string_view path,
                                                      std::size_t sample_paragraphs,
                                                      const PackageLimits& limits) {
  if (path == kSampleDocumentPath)
    return OpenedDocument{new_package_manifest(), build_sample_document(sample_paragraphs),
                          std::nullopt};

  const std::string file(path);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0)
    return fail(EngineErrorKind::kIo, fmt::format("Input file does not exist: {}", path));

  if (path.ends_with(".json")) {
    auto text = read_text_file(file);
    if (!text) return std::unexpected(text.error());
    return from_text(*text);
  }

  auto package = read_package_archive(file, limits);
  if (package) {
    VmrManifest manifest = package->package.manifest;
    return OpenedDocument{std::move(manifest), std::move(package->document),
                          std::move(package->package)};
  }
  auto text = read_text_file(file);
  if (text && begins_with_brace(*text)) return from_text(*text);
  return fail(EngineErrorKind::kStorage, fmt::format("Failed to open package or document ({}): {}",
                                                     path, package.error().display()));
}

}  // namespace vmr::engine

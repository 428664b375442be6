/*
 * Turns an input path into a document with its manifest: the sample name builds one in memory, a
 * .json name is read as text, and anything else is tried as a package first and as JSON text
 * second. Only the package road fills the third field of the result; the others leave it empty.
 * Both text roads share one bounded read that also checks the UTF-8.
 */
#include "vmr/engine/open_document.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/base/white_space.hpp"
#include "vmr/engine/document_text_reader.hpp"
#include "vmr/engine/sample_document.hpp"

namespace vmr::engine {
namespace {

EngineResult<OpenedDocument> from_text(std::string_view text) {
  auto read = read_document_with_manifest(text);
  if (!read) return std::unexpected(read.error());
  return OpenedDocument{std::move(read->second), std::move(read->first), std::nullopt};
}

// The whole file as UTF-8 text, read through the host's bound on a
// document text, so that no file (or device) can make the read endless; a
// regular file beyond it is refused before any of it is read.
EngineResult<std::string> read_text_file(const std::string& path) {
  auto read = base::read_regular_file(path, kMaxDocumentTextBytes);
  using Kind = base::ReadFileError::Kind;
  if (!read && read.error().kind == Kind::kTooLarge)
    return fail(EngineErrorKind::kIo, fmt::format("{}: {}", kDocumentTooLarge, path));
  // A FIFO or device in a document's place is refused unread, at once.
  if (!read && read.error().kind == Kind::kNotRegularFile && read.error().error_number == 0)
    return fail(EngineErrorKind::kIo, fmt::format("Input file is not a regular file: {}", path));
  if (!read) return std::unexpected(io_error(base::error_number_of(read.error())));
  std::string text = std::move(*read);
  if (!utf8::is_valid(text))
    return fail(EngineErrorKind::kIo, fmt::format("Input file is not valid UTF-8: {}", path));
  return text;
}

// Looks past leading white space for an opening brace: a newline and then { gives true, while [
// and an empty or blank text give false. It only picks the road; whether the text parses is
// settled later.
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

  // The match is case-sensitive, and such a file is never tried as a package, so its read or parse
  // error is returned as it is.
  if (path.ends_with(".json")) {
    auto text = read_text_file(file);
    if (!text) return std::unexpected(text.error());
    return from_text(*text);
  }

  auto package = read_package_archive(file, limits);
  if (package) {
    // Copied, not moved, because the package handed on below keeps its own manifest.
    VmrManifest manifest = package->package.manifest;
    return OpenedDocument{std::move(manifest), std::move(package->document),
                          std::move(package->package)};
  }
  // A text that begins with a brace returns its own parse result, even an error; otherwise the
  // package error is reported, also when this read fails.
  auto text = read_text_file(file);
  if (text && begins_with_brace(*text)) return from_text(*text);
  return fail(EngineErrorKind::kStorage, fmt::format("Failed to open package or document ({}): {}",
                                                     path, package.error().display()));
}

}  // namespace vmr::engine

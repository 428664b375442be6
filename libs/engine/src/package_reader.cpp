#include "vmr/engine/package_reader.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "package_archive.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/document_root_read.hpp"
#include "vmr/engine/schema_migration.hpp"
#include "vmr/json/value_tree.hpp"

namespace vmr::engine {
namespace {

constexpr std::string_view kManifestEntry = "manifest.json";
constexpr std::string_view kDocumentEntry = "document.json";
constexpr std::string_view kAssetsPrefix = "assets/";
constexpr std::string_view kPreviewsPrefix = "previews/";
// Unix file type bits of a symbolic link, in the upper half of the external attributes.
constexpr std::uint32_t kLinkType = 0xA000;

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

std::unexpected<StorageError> corrupted(std::string detail) {
  return fail(StorageErrorKind::kPackageCorrupted, std::move(detail));
}

std::unexpected<StorageError> zip_failure(zip_error_t* error) {
  return fail(StorageErrorKind::kZip, zip_error_strerror(error));
}

std::unexpected<StorageError> archive_failure(zip_t* archive) {
  return zip_failure(zip_get_error(archive));
}

std::unexpected<StorageError> too_large(std::string_view name) {
  return corrupted(fmt::format("Entry {} exceeds max size limit", name));
}

bool is_control(char32_t c) {
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

bool is_symbolic_link(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t host = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &host, &attributes) != 0) return false;
  if (host == ZIP_OPSYS_DOS) return false;
  return ((attributes >> 16) & kLinkType) == kLinkType;
}

// The inflated bytes of an open entry (into a text or a byte buffer),
// reading at most one byte more than it declares (and than the limit): an
// entry that inflates beyond its declaration is refused at that byte, so
// the declared sizes, checked before anything is inflated, bound the read.
// The buffer is sized once, to that bound, and never grows.
template <class Buffer>
StorageResult<Buffer> read_entry_bytes_limited(zip_file_t* entry, std::string_view name,
                                               std::uint64_t declared,
                                               const PackageLimits& limits) {
  const std::uint64_t allowed = std::min(declared, limits.max_entry_bytes);
  Buffer bytes(static_cast<std::size_t>(allowed + 1), 0);
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const zip_int64_t n = zip_fread(entry, bytes.data() + filled, bytes.size() - filled);
    if (n < 0) return fail(StorageErrorKind::kIo, zip_file_strerror(entry));
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled > allowed) return too_large(name);
  bytes.resize(filled);
  // An entry that holds less than it declares keeps only what it holds.
  if (filled < allowed / 2) bytes.shrink_to_fit();
  return bytes;
}

bool is_encrypted(zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  return zip_stat_index(archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
         st.encryption_method != ZIP_EM_NONE;
}

std::uint64_t declared_size(zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return 0;
  return st.size;
}

StorageResult<std::string> read_zip_entry_limited(zip_t* archive, std::string_view name,
                                                  const PackageLimits& limits) {
  const std::string wanted(name);
  const zip_int64_t index = zip_name_locate(archive, wanted.c_str(), 0);
  if (index < 0) return corrupted(fmt::format("Missing {}", name));
  if (is_encrypted(archive, static_cast<zip_uint64_t>(index)))
    return corrupted(fmt::format("{} is encrypted", name));
  Entry entry(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!entry) return corrupted(fmt::format("Missing {}", name));
  auto text = read_entry_bytes_limited<std::string>(
      entry.get(), name, declared_size(archive, static_cast<zip_uint64_t>(index)), limits);
  if (!text) return std::unexpected(text.error());
  if (!utf8::is_valid(*text)) return corrupted(fmt::format("{} is not valid UTF-8", name));
  return text;
}

// Where the contents pass keeps an entry: among the previews or the assets,
// under its key; none for an entry that is not read (a folder, the
// manifest, the document, any other name).
struct ContentKey {
  bool preview;
  std::string_view key;
};

std::optional<ContentKey> content_key(std::string_view name) {
  if (name.empty() || name.ends_with('/')) return std::nullopt;
  if (name.starts_with(kAssetsPrefix)) return ContentKey{false, name.substr(kAssetsPrefix.size())};
  if (name.starts_with(kPreviewsPrefix))
    return ContentKey{true, name.substr(kPreviewsPrefix.size())};
  return std::nullopt;
}

// Every entry's name, link bit and declared size, and the declared sizes of
// the assets and previews together, before anything is inflated. Since no
// entry is read beyond what it declares, the total of the contents pass can
// then only fail on a package whose entries declare less than they hold.
StorageResult<void> check_limits(zip_t* archive, const PackageLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return archive_failure(archive);
  if (static_cast<std::uint64_t>(count) > limits.max_entries)
    return corrupted(fmt::format("Package has too many entries ({})", count));
  std::uint64_t declared_total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    const char* name = zip_get_name(archive, i, ZIP_FL_ENC_GUESS);
    if (!name) return archive_failure(archive);
    if (auto ok = validate_zip_entry_path(name); !ok) return ok;
    if (is_symbolic_link(archive, i))
      return corrupted(fmt::format("Symbolic link in zip: {}", name));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, i, 0, &st) != 0) return archive_failure(archive);
    const std::uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    if (size > limits.max_entry_bytes) return too_large(name);
    if (content_key(name)) declared_total += size;  // each below the entry limit: no wrap
  }
  if (declared_total > limits.max_total_bytes) return corrupted("Package exceeds total size limit");
  return {};
}

// The tree costs several times the text; it is built only where it can
// give another reading than the direct one, so a current document with one
// bad field reports that field at the direct read's cost.
StorageResult<core::DocumentRoot> read_document(std::string text, const VmrManifest& manifest) {
  if (manifest.schema_version == kSupportedSchemaVersion) {
    auto fast = core::parse_document_root(text);
    if (fast) {
      const std::string& version = fast->metadata.schema_version;
      if (version == "1.0" || version == "1.0.0") return std::move(*fast);
    } else if (!tree_may_repair(text, fast.error())) {
      return fail(StorageErrorKind::kSerialization, fast.error().display());
    }
  }
  auto tree = json::parse_value_tree(text);
  text.clear();
  text.shrink_to_fit();
  if (!tree) return fail(StorageErrorKind::kSerialization, tree.error().display());
  auto migrated = migrate_document_json(std::move(*tree));
  if (!migrated) return std::unexpected(migrated.error());
  auto document = core::read_document_root_tree(*migrated);
  if (!document) return fail(StorageErrorKind::kSerialization, document.error().display());
  return std::move(*document);
}

StorageResult<void> read_contents(zip_t* archive, const PackageLimits& limits, PackageAssets& out) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  std::uint64_t total = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    Entry entry(zip_fopen_index(archive, i, 0));
    if (!entry) return archive_failure(archive);
    const char* raw_name = zip_get_name(archive, i, ZIP_FL_ENC_GUESS);
    if (!raw_name) return archive_failure(archive);
    const std::string_view name(raw_name);
    const auto target = content_key(name);
    if (!target) continue;
    auto bytes = read_entry_bytes_limited<PackageBytes>(entry.get(), name,
                                                        declared_size(archive, i), limits);
    if (!bytes) return std::unexpected(bytes.error());
    total += bytes->size();
    if (total > limits.max_total_bytes) return corrupted("Package exceeds total size limit");
    (target->preview ? out.previews : out.assets)
        .insert_or_assign(std::string(target->key), std::move(*bytes));
  }
  return {};
}

StorageResult<PackageContents> read_open_archive(zip_t* archive, const PackageLimits& limits) {
  if (auto ok = check_limits(archive, limits); !ok) return std::unexpected(ok.error());

  auto manifest_text = read_zip_entry_limited(archive, kManifestEntry, limits);
  if (!manifest_text) return std::unexpected(manifest_text.error());
  auto manifest = parse_manifest(*manifest_text);
  if (!manifest) return fail(StorageErrorKind::kSerialization, manifest.error().display());
  if (auto ok = compare_schema_version(manifest->schema_version); !ok)
    return std::unexpected(ok.error());

  auto document_text = read_zip_entry_limited(archive, kDocumentEntry, limits);
  if (!document_text) return std::unexpected(document_text.error());
  auto document = read_document(std::move(*document_text), *manifest);
  if (!document) return std::unexpected(document.error());

  PackageContents contents;
  contents.package.manifest = std::move(*manifest);
  if (auto ok = read_contents(archive, limits, contents.package); !ok)
    return std::unexpected(ok.error());
  contents.document = new_shared_document(std::move(*document));
  return contents;
}

// The stricter open checks every local header against the central
// directory, without inflating anything.
constexpr int kOpenFlags = ZIP_RDONLY | ZIP_CHECKCONS;

}  // namespace

StorageResult<void> validate_zip_entry_path(std::string_view name) {
  const auto refused = [&] { return corrupted(fmt::format("Invalid path in zip: {}", name)); };
  if (name.empty() || name.front() == '/') return refused();
  for (std::size_t pos = 0; pos < name.size();) {
    const utf8::Decoded d = utf8::decode(name, pos);
    if (d.code_point == '\\' || d.code_point == ':' || (d.valid && is_control(d.code_point)))
      return refused();
    pos += d.length;
  }
  std::string_view rest = name;
  if (rest.ends_with('/')) rest.remove_suffix(1);
  for (std::size_t start = 0;;) {
    const std::size_t slash = rest.find('/', start);
    const std::string_view segment = rest.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return refused();
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return {};
}

StorageResult<PackageContents> read_package_archive(const std::filesystem::path& path,
                                                    const PackageLimits& limits) {
  // Opened without blocking and only when regular: a FIFO in a package's
  // place is refused at once instead of waiting for a writer.
  const auto opened = base::open_regular_file(path);
  if (!opened && opened.error().kind == base::ReadFileError::Kind::kNotRegularFile &&
      opened.error().error_number == 0)
    return fail(StorageErrorKind::kIo, "Not a regular file");
  if (!opened)
    return fail(StorageErrorKind::kIo, os_error_detail(base::error_number_of(opened.error())));
  const int fd = *opened;
  int code = 0;
  Archive archive(zip_fdopen(fd, kOpenFlags, &code));
  if (!archive) {
    ::close(fd);  // zip_fdopen keeps the descriptor only when it succeeds
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    auto failure = zip_failure(&error);
    zip_error_fini(&error);
    return failure;
  }
  return read_open_archive(archive.get(), limits);
}

StorageResult<PackageContents> read_package_bytes(std::string_view bytes,
                                                  const PackageLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    auto failure = zip_failure(&error);
    zip_error_fini(&error);
    return failure;
  }
  Archive archive(zip_open_from_source(source, kOpenFlags, &error));
  if (!archive) {
    zip_source_free(source);
    auto failure = zip_failure(&error);
    zip_error_fini(&error);
    return failure;
  }
  zip_error_fini(&error);
  return read_open_archive(archive.get(), limits);
}

}  // namespace vmr::engine

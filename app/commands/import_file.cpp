// vmr_read_import_file. Word parts are read through the archive's central
// directory with libzip, which verifies each entry's CRC-32 when its data is
// read to the end. The parts share one inflation bound: an archive whose
// parts inflate beyond it is refused, never cut to an unverified text.
#include "import_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "base64.hpp"
#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/path_text_reader.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/engine_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kZipArchiveText =
    "הקובץ הוא ארכיון zip ולא מסמך טקסט. אם זו חבילת פרויקט (.vmr), השתמש בפתיחת פרויקט.";

// The last component's extension, ASCII lower-cased; a leading dot starts no
// extension.
std::string extension_of(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// The answer of vmr_read_import_file; a part or text not sent is null.
struct ImportedFile {
  std::optional<std::string> data_base64;
  std::optional<std::string> docx_xml;
  std::optional<std::string> endnotes_xml;
  std::string file_name;
  fs::path file_path;
  std::optional<std::string> footnotes_xml;
  bool is_binary = false;
  std::optional<std::string> numbering_xml;
  std::uint64_t size = 0;
  std::optional<std::string> styles_xml;
  std::optional<std::string> text;  // never sent: the page decodes the bytes itself
};

// The keys in byte order, as the page's other answers have them.
const json::RecordDescriptor<ImportedFile>& imported_file_descriptor() {
  using R = ImportedFile;
  static const json::RecordDescriptor<R> d(
      "struct ImportedFile", {
                                 json::optional<&R::data_base64>("dataBase64").null_when_absent(),
                                 json::optional<&R::docx_xml>("docxXml").null_when_absent(),
                                 json::optional<&R::endnotes_xml>("endnotesXml").null_when_absent(),
                                 json::required<&R::file_name>("fileName"),
                                 json::required<&R::file_path, PathText>("filePath"),
                                 json::optional<&R::footnotes_xml>("footnotesXml").null_when_absent(),
                                 json::required<&R::is_binary>("isBinary"),
                                 json::optional<&R::numbering_xml>("numberingXml").null_when_absent(),
                                 json::required<&R::size, json::U64>("size"),
                                 json::optional<&R::styles_xml>("stylesXml").null_when_absent(),
                                 json::optional<&R::text>("text").null_when_absent(),
                             });
  return d;
}
using ImportedFileReader = json::RecordOf<ImportedFile, &imported_file_descriptor>;

void read_import_file(Shell& shell, CommandCall& call) {
  auto file = required_arg<json::String>(call, required_key("vmr_read_import_file", "filePath"));
  if (!file) return call.reply.reject(file.error());
  auto paths = check_paths(*shell.state, {required_path(*file)});
  if (!paths) return call.reply.reject(paths.error());
  answer_job(call, read_import_file_job(*(*paths)[0]));
}

using ZipHandle = std::unique_ptr<zip_t, decltype(&zip_discard)>;

ZipHandle open_zip(const std::string& archive) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!source) {
    zip_error_fini(&error);
    return ZipHandle(nullptr, zip_discard);
  }
  ZipHandle zip(zip_open_from_source(source, ZIP_RDONLY, &error), zip_discard);
  zip_error_fini(&error);
  if (!zip) zip_source_free(source);
  return zip;
}

// A byte that well-formed XML never holds: the C0 controls but tab, line feed
// and carriage return. Such a part is no Word part, and each of them would
// take six bytes in the JSON answer.
bool holds_xml_forbidden_byte(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return true;
  }
  return false;
}

struct EntryRead {
  std::optional<std::string> text;  // nothing: missing or unreadable
  bool over_budget = false;
};

// One entry read to its end, so that libzip checks the CRC-32, taking what it
// inflates from `budget`; over the budget it stops at once.
EntryRead read_entry(zip_t* zip, const char* name, std::size_t& budget) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip, name, ZIP_FL_ENC_RAW, &st) != 0) return {};
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return {};
  if (!(st.valid & ZIP_STAT_COMP_METHOD) ||
      (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
    return {};
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(zip, st.index, 0),
                                                           zip_fclose);
  if (!entry) return {};
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
    if (n < 0) return {};
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > budget) return {std::nullopt, true};
    budget -= static_cast<std::size_t>(n);
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!utf8::is_valid(text) || holds_xml_forbidden_byte(text)) return {};
  return {std::move(text)};
}

}  // namespace

std::optional<std::string> read_zip_entry_text(const std::string& archive, const char* name,
                                               std::size_t limit) {
  const ZipHandle zip = open_zip(archive);
  if (!zip) return std::nullopt;
  EntryRead read = read_entry(zip.get(), name, limit);
  return read.over_budget ? std::nullopt : std::move(read.text);
}

std::expected<WordParts, std::string> read_word_parts(const std::string& archive,
                                                      std::size_t limit) {
  WordParts parts;
  const ZipHandle zip = open_zip(archive);
  if (!zip) return parts;
  std::size_t budget = limit;
  for (std::size_t i = 0; i < kWordPartNames.size(); ++i) {
    EntryRead read = read_entry(zip.get(), kWordPartNames[i], budget);
    // The importers' own decompression refusal, so the page shows its message.
    if (read.over_budget)
      return std::unexpected(
          fmt::format("Failed to decompress {}: the Word parts inflate beyond {} bytes",
                      kWordPartNames[i], limit));
    parts[i] = std::move(read.text);
  }
  return parts;
}

namespace {

// The file's bytes, refused before reading when it is no regular file (a FIFO
// or device would block or never end) or is larger than the bound. Opened
// without blocking, so a FIFO answers at once; the type is taken from the
// opened descriptor, so a swap after the first look changes nothing.
std::expected<std::string, std::string> read_import_content(const fs::path& path, struct stat& st) {
  auto bytes = base::read_regular_file(path, kImportFileLimit);
  if (!bytes) {
    using Kind = base::ReadFileError::Kind;
    switch (bytes.error().kind) {
      case Kind::kNotRegularFile:
        return std::unexpected("Import file is not a regular file: " + path_text(path));
      case Kind::kTooLarge:
        return std::unexpected(
            fmt::format("Import file is larger than the limit of {} bytes (64 MiB): {}",
                        kImportFileLimit, path_text(path)));
      case Kind::kSystem:
        break;
    }
    return std::unexpected(engine::os_error_detail(bytes.error().error_number));
  }
  // The size is what was read, should the file have changed since it was
  // first looked at.
  st.st_size = static_cast<off_t>(bytes->size());
  return std::move(*bytes);
}

}  // namespace

std::expected<std::string, std::string> read_import_file_job(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
    return std::unexpected("Import file does not exist: " + path_text(path));
  auto content = read_import_content(path, st);
  if (!content) return std::unexpected(std::move(content.error()));
  const std::string name = path.filename() == ".." ? std::string() : path.filename().string();
  const std::string file_name = utf8::is_valid(name) ? name : std::string();
  const std::string ext = extension_of(file_name);
  ImportedFile answer;
  answer.file_name = file_name;
  answer.file_path = path;
  answer.size = static_cast<std::uint64_t>(st.st_size);
  answer.is_binary = ext == "docx";
  // The file travels once: a Word document as its parts, or, when they
  // could not be read, as its bytes for the page to read; any other file as
  // its bytes, which the page decodes (byte-order marks, UTF-16, refusals).
  if (ext == "docx") {
    auto parts = read_word_parts(*content);
    if (!parts) return std::unexpected(std::move(parts.error()));
    std::optional<std::string>* const slots[] = {&answer.docx_xml, &answer.footnotes_xml,
                                                 &answer.endnotes_xml, &answer.numbering_xml,
                                                 &answer.styles_xml};
    static_assert(std::size(slots) == kWordPartNames.size());
    for (std::size_t i = 0; i < parts->size(); ++i) *slots[i] = std::move((*parts)[i]);
    if (!answer.docx_xml) answer.data_base64 = base64_encode(*content);
  } else {
    if (content->starts_with(std::string_view("PK\x03\x04", 4)))
      return std::unexpected(std::string(kZipArchiveText));
    answer.data_base64 = base64_encode(*content);
  }
  return answer_record<ImportedFileReader>(answer);
}

void add_import_file_command(CommandHandlers& handlers) {
  handlers.set("vmr_read_import_file", read_import_file);
}

}  // namespace vmr::app

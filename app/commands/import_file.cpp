// vmr_read_import_file. Word parts are read through the archive's central
// directory with libzip, which verifies each entry's CRC-32 when its data is
// read to the end; a part longer than the bound gives nothing rather than a
// cut, unverified text.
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
#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/engine_error.hpp"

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

nlohmann::json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

void read_import_file(Shell& shell, CommandCall& call) {
  auto file = required_arg<json::String>(call, "filePath");
  if (!file) return call.reply.reject(file.error());
  auto paths = check_paths(*shell.state, {required_path(*file)});
  if (!paths) return call.reply.reject(paths.error());
  answer_job(call, read_import_file_job(*(*paths)[0]));
}

}  // namespace

std::optional<std::string> read_zip_entry_text(const std::string& archive, const char* name,
                                               std::size_t limit) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
  if (!source) return std::nullopt;
  std::unique_ptr<zip_t, decltype(&zip_discard)> zip(
      zip_open_from_source(source, ZIP_RDONLY, &error), zip_discard);
  zip_error_fini(&error);
  if (!zip) {
    zip_source_free(source);
    return std::nullopt;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip.get(), name, ZIP_FL_ENC_RAW, &st) != 0) return std::nullopt;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    return std::nullopt;
  if (!(st.valid & ZIP_STAT_COMP_METHOD) ||
      (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
    return std::nullopt;
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen_index(zip.get(), st.index, 0),
                                                           zip_fclose);
  if (!entry) return std::nullopt;
  std::string text;
  char buffer[64 * 1024];
  // Read to the end, so that libzip checks the CRC-32, but never keep more
  // than the bound.
  for (;;) {
    const zip_int64_t n = zip_fread(entry.get(), buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > limit - text.size()) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  if (!utf8::is_valid(text)) return std::nullopt;
  return text;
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
  nlohmann::json answer = {{"fileName", file_name},
                           {"filePath", path_text(path)},
                           {"size", static_cast<std::uint64_t>(st.st_size)},
                           {"isBinary", ext == "docx"},
                           {"docxXml", nullptr},
                           {"footnotesXml", nullptr},
                           {"endnotesXml", nullptr},
                           {"numberingXml", nullptr},
                           {"stylesXml", nullptr},
                           {"text", nullptr}};
  if (ext == "docx") {
    const auto document = read_zip_entry_text(*content, "word/document.xml");
    answer["docxXml"] = text_or_null(document);
    answer["text"] = text_or_null(document);
    answer["footnotesXml"] = text_or_null(read_zip_entry_text(*content, "word/footnotes.xml"));
    answer["endnotesXml"] = text_or_null(read_zip_entry_text(*content, "word/endnotes.xml"));
    answer["numberingXml"] = text_or_null(read_zip_entry_text(*content, "word/numbering.xml"));
    answer["stylesXml"] = text_or_null(read_zip_entry_text(*content, "word/styles.xml"));
  } else {
    if (content->starts_with(std::string_view("PK\x03\x04", 4)))
      return std::unexpected(std::string(kZipArchiveText));
    answer["text"] = utf8::replace_ill_formed(*content);
  }
  answer["dataBase64"] = base64_encode(*content);
  return answer_json_value(answer);
}

void add_import_file_command(CommandHandlers& handlers) {
  handlers.set("vmr_read_import_file", read_import_file);
}

}  // namespace vmr::app

// The user font commands: the listing of the fonts folder, the check of any
// chosen font file and its installation into the folder. Nothing is kept in
// memory; every listing reads and checks each file again. Each runs as a task
// of the runtime, so its file work never holds the UI thread.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <span>
#include <system_error>
#include <vector>

#include "document_task.hpp"
#include "file_kind.hpp"
#include "font_commands.hpp"
#include "maintenance_commands.hpp"
#include "vmr/app/command_answers.hpp"
#include "vmr/app/font_assets.hpp"
#include "vmr/app/path_text_reader.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/engine/atomic_write.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/tree_writer.hpp"
#include "vmr/pdf/font_check.hpp"
#include "vmr/typeset/fonts/font_analysis_json.hpp"
#include "vmr/typeset/fonts/font_file.hpp"

namespace vmr::app {

namespace fs = std::filesystem;

namespace {

// A font file the command was to read that is not a regular file: the
// answer says so with "success" (install) or "valid" (inspect) false.
struct MissingFontFile {
  std::string error = "FileNotFound";
  std::string message;
  std::optional<bool> success;
  std::optional<bool> valid;
};

// A font copied into the fonts folder.
struct InstalledFont {
  std::string asset_url;
  fs::path path;
  typeset::FontAnalysis report;
  bool success = true;
};

// One accepted file of the fonts folder in the listing.
struct ListedFont {
  fs::path file_name;
  fs::path path;
  std::string asset_url;
  typeset::FontAnalysis report;
};

// The check record with its keys in byte order inside an answer written in
// field order, as the inspection's value tree has them.
struct FontAnalysisInByteOrder {
  using Value = typeset::FontAnalysis;
  template <class S>
  static json::ReadResult<Value> read(S& src) {
    return typeset::FontAnalysisReader::read(src);
  }
  static json::WriteStatus write(json::Writer& w, const Value& analysis) {
    std::string text;
    json::Writer sorted(text, json::Layout::kAnswer);
    if (auto s = typeset::FontAnalysisReader::write(sorted, analysis); !s) return s;
    w.written_value(text);
    return {};
  }
};

const json::RecordDescriptor<MissingFontFile>& missing_font_file_descriptor() {
  using R = MissingFontFile;
  static const json::RecordDescriptor<R> d("struct MissingFontFile",
                                           {
                                               json::required<&R::error>("error"),
                                               json::required<&R::message>("message"),
                                               json::optional<&R::success>("success").omit_when_absent(),
                                               json::optional<&R::valid>("valid").omit_when_absent(),
                                           });
  return d;
}

// A refused install: the refused report, whose "valid" false is the
// install's "success" too.
const json::RecordDescriptor<pdf::FontReport>& refused_install_descriptor() {
  using R = pdf::FontReport;
  static const json::RecordDescriptor<R> d("struct FontReport",
                                           {
                                               json::required<&R::valid>("valid"),
                                               json::required<&R::error>("error"),
                                               json::required<&R::message>("message"),
                                               json::optional<&R::report>("report").null_when_absent(),
                                               json::required<&R::valid>("success"),
                                           });
  return d;
}

const json::RecordDescriptor<InstalledFont>& installed_font_descriptor() {
  using R = InstalledFont;
  static const json::RecordDescriptor<R> d("struct InstalledFont",
                                           {
                                               json::required<&R::asset_url>("assetUrl"),
                                               json::required<&R::path, PathText>("path"),
                                               json::required<&R::report>("report"),
                                               json::required<&R::success>("success"),
                                           });
  return d;
}

const json::RecordDescriptor<ListedFont>& listed_font_descriptor() {
  using R = ListedFont;
  static const json::RecordDescriptor<R> d(
      "struct ListedFont", {
                               json::required<&R::file_name, PathText>("fileName"),
                               json::required<&R::path, PathText>("path"),
                               // The name's own bytes, so the asset scheme finds the file
                               // whatever its name.
                               json::required<&R::asset_url>("assetUrl"),
                               json::required<&R::report, FontAnalysisInByteOrder>("report"),
                           });
  return d;
}

using MissingFontFileReader = json::RecordOf<MissingFontFile, &missing_font_file_descriptor>;
using RefusedInstallReader = json::RecordOf<pdf::FontReport, &refused_install_descriptor>;
using InstalledFontReader = json::RecordOf<InstalledFont, &installed_font_descriptor>;
using ListedFontReader = json::RecordOf<ListedFont, &listed_font_descriptor>;

std::string font_not_found_text(const fs::path& path) {
  return "Font file not found: " + path_text(path);
}

std::string read_failure_text(std::string_view reason) {
  return "I/O error: " + std::string(reason);
}

// Installs choose their name and write under this one lock, so two installs
// at once never take the same free name.
std::mutex& install_lock() {
  static std::mutex lock;
  return lock;
}

// Whether `target` may receive `bytes`: nothing is there, or a file that
// already holds exactly these bytes.
bool free_or_same(const fs::path& target, std::span<const std::uint8_t> bytes) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
  if (!is_regular_target(target)) return false;
  auto held = typeset::read_font_file(target);
  return held && std::ranges::equal(*held, bytes);
}

// The first of NAME, STEM-2.EXT, STEM-3.EXT, ... in the folder that is free or
// already holds the bytes. The name always ends in ".ttf" or ".otf".
std::string choose_install_name(const fs::path& folder, const std::string& name,
                                std::span<const std::uint8_t> bytes) {
  if (free_or_same(folder / name, bytes)) return name;
  const std::string stem = name.substr(0, name.size() - 4), extension = name.substr(name.size() - 4);
  for (std::size_t n = 2;; ++n) {
    std::string candidate = fmt::format("{}-{}{}", stem, n, extension);
    if (free_or_same(folder / candidate, bytes)) return candidate;
  }
}

std::expected<std::string, std::string> install_font_job(const fs::path& fonts_dir,
                                                         const fs::path& source) {
  if (!is_regular_target(source))
    return sorted_answer_record<MissingFontFileReader>({.message = font_not_found_text(source), .success = false});
  // Read once: the bytes checked are the bytes written.
  auto bytes = typeset::read_font_file(source);
  if (!bytes) return std::unexpected(read_failure_text(bytes.error()));
  const pdf::FontReport report =
      pdf::check_pdfx_font_embedding(*bytes, pdf::font_fallback_name(source));
  if (!report.valid) return sorted_answer_record<RefusedInstallReader>(report);
  std::error_code ec;
  fs::create_directories(fonts_dir, ec);
  if (ec) return std::unexpected(ec.message());

  const std::string source_name = source.filename().string();
  const std::string installed_name =
      install_font_name(utf8::is_valid(source_name) && !source_name.empty() ? source_name : "font.ttf");
  std::string chosen;
  {
    std::lock_guard lock(install_lock());
    chosen = choose_install_name(fonts_dir, installed_name, *bytes);
    const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    auto written = engine::write_file_atomically(fonts_dir / chosen, view);
    if (!written) return std::unexpected(written.error().display());
  }
  // A valid report always carries the check record.
  return sorted_answer_record<InstalledFontReader>(
      {font_asset_url(chosen), fonts_dir / chosen, report.report.value_or(typeset::FontAnalysis{})});
}

std::expected<std::string, std::string> inspect_font_job(const fs::path& path) {
  if (!is_regular_target(path))
    return sorted_answer_record<MissingFontFileReader>({.message = font_not_found_text(path), .valid = false});
  auto report = pdf::load_custom_font_file(path);
  if (!report) return std::unexpected(read_failure_text(report.error()));
  nlohmann::json tree;
  json::Writer w(tree);
  if (auto s = pdf::write_font_report(w, *report); !s) return std::unexpected(write_fault_text(s.error()));
  return answer_json_value(tree);
}

// The `fontPath` argument checked by the path policy before anything is read.
std::expected<fs::path, std::string> allowed_font_path(Shell& shell, const CommandCall& call) {
  constexpr std::string_view kFontPath = required_key("vmr_inspect_font", "fontPath");
  static_assert(kFontPath == required_key("vmr_install_font", "fontPath"));
  auto font_path = required_arg<json::String>(call, kFontPath);
  if (!font_path) return std::unexpected(std::move(font_path.error()));
  return ensure_path_allowed(*shell.state, *font_path);
}

void inspect_font(Shell& shell, CommandCall& call) {
  auto allowed = allowed_font_path(shell, call);
  if (!allowed) return call.reply.reject(allowed.error());
  answer_job(call, inspect_font_job(*allowed));
}

void install_font(Shell& shell, CommandCall& call) {
  auto allowed = allowed_font_path(shell, call);
  if (!allowed) return call.reply.reject(allowed.error());
  answer_job(call, install_font_job(shell.state->fonts_dir, *allowed));
}

void list_user_fonts(Shell& shell, CommandCall& call) {
  call.reply.resolve(list_user_fonts_answer(shell.state->fonts_dir));
}

}  // namespace

std::string install_font_name(std::string_view source_name) {
  std::string name;
  for (std::size_t pos = 0; pos < source_name.size();) {
    const auto d = utf8::decode(source_name, pos);
    pos += std::max<std::size_t>(d.length, 1);
    const char32_t c = d.code_point;
    const bool kept = d.valid && c < 0x80 &&
                      ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.');
    name += kept ? static_cast<char>(c) : '_';
  }
  std::string lower = name;
  std::ranges::transform(lower, lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (!lower.ends_with(".ttf") && !lower.ends_with(".otf")) name += ".ttf";
  return name;
}

std::string list_user_fonts_answer(const fs::path& fonts_dir) {
  struct stat st {};
  std::vector<fs::path> files;
  if (::stat(fonts_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::error_code ec;
    for (fs::directory_iterator it(fonts_dir, ec), end; !ec && it != end; it.increment(ec)) {
      const fs::path& path = it->path();
      if (is_regular_target(path) && has_extension(path.filename().native(), {"ttf", "otf"}))
        files.push_back(path);
    }
  }
  // Byte order of the names, so an upper-case initial comes first.
  std::ranges::stable_sort(files, {}, [](const fs::path& p) { return p.filename().native(); });
  std::vector<ListedFont> listed;
  for (const fs::path& path : files) {
    auto report = pdf::load_custom_font_file(path);
    if (!report || !report->valid || !report->report) continue;
    listed.push_back({path.filename(), path, font_asset_url(path.filename().native()),
                      std::move(*report->report)});
  }
  // The records hold no number that can fail: their coverages are written
  // as a value tree writes them.
  return answer_record_or<json::List<ListedFontReader>>(listed, "[]");
}

void add_font_commands(CommandHandlers& h) {
  h.set("vmr_list_user_fonts", list_user_fonts);
  h.set("vmr_inspect_font", inspect_font);
  h.set("vmr_install_font", install_font);
}

}  // namespace vmr::app

// vmr_show_save_dialog, vmr_show_open_dialog and vmr_show_import_dialog. The
// dialog runs on the task's thread through the shell's file dialog service
// (which shows it on the main thread and waits); the chosen file is allowed
// in the path policy before its path is answered, as the dialog gave it but
// for the extension that a save completes. The policy's lock is held only around copying the
// projects folder and around allowing the choice, never while the dialog is open.
#include "file_dialogs.hpp"

#include <glib.h>
#include <sys/stat.h>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/payload_args.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReplaceQuestionTitle = "Velmora";
// The question is a yes-or-no one; its buttons say so in its own language.
constexpr std::string_view kReplaceQuestionYes = "כן";
constexpr std::string_view kReplaceQuestionNo = "לא";

struct Span {
  std::size_t begin, end;
};

// The components of a path as the path rule counts them: a leading "/" is
// one, each name between separators one; empty names and "." are skipped,
// except a "." that starts a relative path.
std::vector<Span> components(std::string_view text) {
  std::vector<Span> parts;
  if (text.starts_with('/')) parts.push_back({0, 1});
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && text[pos] == '/') ++pos;
    const std::size_t end = std::min(text.find('/', pos), text.size());
    if (end > pos && (text.substr(pos, end - pos) != "." || pos == 0)) parts.push_back({pos, end});
    pos = end;
  }
  return parts;
}

bool is_folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::expected<fs::path, std::string> projects_root(AppState& state) {
  auto policy = state.path_policy.lock();
  if (!policy) return std::unexpected(std::move(policy.error()));
  return (*policy)->root.path;
}

// The page's filters as the dialog takes them, in their order.
std::vector<FileDialogFilter> dialog_filters(const std::vector<DialogFilter>& filters) {
  std::vector<FileDialogFilter> out;
  out.reserve(filters.size());
  for (const auto& f : filters) out.push_back({f.name, f.extensions});
  return out;
}

// A saved name without an extension (no "." after its first character)
// gets the first extension of the chosen filter, or of the first filter when
// none was chosen, so that the open dialog's filters find the file again.
fs::path with_extension(const fs::path& path, const std::vector<FileDialogFilter>& filters,
                        std::optional<std::size_t> chosen) {
  const std::string name = path.filename().string();
  if (filters.empty() || name.empty() || name.find('.', 1) != std::string::npos) return path;
  const FileDialogFilter& filter =
      chosen && *chosen < filters.size() ? filters[*chosen] : filters.front();
  if (filter.extensions.empty() || filter.extensions.front().empty()) return path;
  fs::path completed = path;
  completed.replace_filename(name + "." + filter.extensions.front());
  return completed;
}

// The dialog asked before replacing the name as typed; a completed name that
// exists is asked about here. No, or a question that cannot be asked,
// counts as a cancel.
bool may_replace(Shell& shell, const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return true;
  if (!shell.dialog) return false;
  // "A file named NAME already exists. Replace it?"
  const std::string text =
      "קובץ בשם \"" + path_text(path.filename()) + "\" כבר קיים.\nהאם להחליף אותו?";
  return shell.dialog
      ->ask_yes_no({kReplaceQuestionTitle, text, kReplaceQuestionYes, kReplaceQuestionNo})
      .value_or(false);
}

// The dialog's job: show it, take its choice as a local path (with the
// save dialog's extension completed) and allow that path before answering
// it.
std::expected<std::string, std::string> choose_and_allow(Shell& shell,
                                                         const FileDialogRequest& request) {
  if (!shell.file_dialogs) return std::unexpected(std::string("No file dialog service"));
  auto chosen = shell.file_dialogs->choose(request);
  if (!chosen) return answer_null();
  fs::path path = std::move(chosen->path);
  if (!chosen->url.empty()) {
    auto local = path_from_file_url(chosen->url);
    if (!local) return std::unexpected(std::move(local.error()));
    path = std::move(*local);
  }
  if (request.kind == FileDialogRequest::Kind::kSave) {
    fs::path completed = with_extension(path, request.filters, chosen->filter);
    if (completed != path && !may_replace(shell, completed)) return answer_null();
    path = std::move(completed);
  }
  auto policy = shell.state->path_policy.lock();
  if (!policy) return std::unexpected(std::move(policy.error()));
  allow_path(**policy, path);
  return answer_string(path_text(path));
}

using RequestBuilder = FileDialogRequest (*)(const fs::path&, const std::optional<DialogOptions>&);

void show_dialog(Shell& shell, CommandCall& call, RequestBuilder build, bool import) {
  constexpr std::string_view kOptions = optional_key("vmr_show_save_dialog", "options");
  static_assert(kOptions == optional_key("vmr_show_open_dialog", "options") &&
                kOptions == optional_key("vmr_show_import_dialog", "options"));
  auto options = read_dialog_options_arg(call, kOptions);
  if (!options) return call.reply.reject(std::move(options.error()));
  auto root = projects_root(*shell.state);
  if (!root) return call.reply.reject(std::move(root.error()));
  FileDialogRequest request = build(*root, *options);
  if (import && request.filters.empty()) request.filters = import_filters();
  run_job(call, std::move(request),
          [&shell](FileDialogRequest request) { return choose_and_allow(shell, request); });
}

void show_save_dialog(Shell& shell, CommandCall& call) {
  show_dialog(shell, call, save_dialog_request, false);
}
void show_open_dialog(Shell& shell, CommandCall& call) {
  show_dialog(shell, call, open_dialog_request, false);
}
void show_import_dialog(Shell& shell, CommandCall& call) {
  show_dialog(shell, call, open_dialog_request, true);
}

}  // namespace

const std::vector<FileDialogFilter>& import_filters() {
  static const std::vector<FileDialogFilter> filters{
      {"כל המסמכים הנתמכים (*.docx, *.md, *.txt)", {"docx", "md", "txt"}},
      {"מסמכי Microsoft Word (*.docx)", {"docx"}},
      {"מסמכי Markdown (*.md)", {"md"}},
      {"קובצי טקסט פשוט (*.txt)", {"txt"}},
  };
  return filters;
}

FileDialogRequest save_dialog_request(const fs::path& root,
                                      const std::optional<DialogOptions>& options) {
  FileDialogRequest request{FileDialogRequest::Kind::kSave, root, std::nullopt, {}};
  if (!options) return request;
  if (options->default_path) {
    const std::string& d = *options->default_path;
    const auto parts = components(d);
    if (parts.size() >= 2) {
      const std::string parent = d.substr(0, parts[parts.size() - 2].end);
      if (is_folder(parent)) request.folder = parent;
      const Span last = parts.back();
      const std::string name = d.substr(last.begin, last.end - last.begin);
      if (name != "..") request.name = name;
    } else {
      request.name = d;
    }
  }
  if (options->filters) request.filters = dialog_filters(*options->filters);
  return request;
}

FileDialogRequest open_dialog_request(const fs::path& root,
                                      const std::optional<DialogOptions>& options) {
  FileDialogRequest request{FileDialogRequest::Kind::kOpen, root, std::nullopt, {}};
  if (options && options->filters) request.filters = dialog_filters(*options->filters);
  return request;
}

std::expected<fs::path, std::string> path_from_file_url(const std::string& url) {
  gchar* host = nullptr;
  gchar* name = g_filename_from_uri(url.c_str(), &host, nullptr);
  // A file on another host is no local file.
  const bool local = !host || *host == '\0' || std::string_view(host) == "localhost";
  g_free(host);
  if (!name || !local) {
    g_free(name);
    return std::unexpected(std::string("URL is not a valid path"));
  }
  fs::path path(name);
  g_free(name);
  return path;
}

void add_file_dialog_commands(CommandHandlers& handlers) {
  handlers.set("vmr_show_save_dialog", show_save_dialog);
  handlers.set("vmr_show_open_dialog", show_open_dialog);
  handlers.set("vmr_show_import_dialog", show_import_dialog);
}

}  // namespace vmr::app

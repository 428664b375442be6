// vmr_show_save_dialog, vmr_show_open_dialog and vmr_show_import_dialog. The
// dialog runs on the task's thread through the shell's file dialog service
// (which shows it on the main thread and waits); the chosen file is allowed
// in the path policy before its path is answered, exactly as the dialog
// gave it. The policy's lock is held only around copying the projects
// folder and around allowing the choice, never while the dialog is open.
#include "file_dialogs.hpp"

#include <glib.h>
#include <sys/stat.h>

#include "document_task.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/app/payload_args.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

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

// The dialog's job: show it, take its choice as a local path and allow that
// path before answering it.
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
  auto policy = shell.state->path_policy.lock();
  if (!policy) return std::unexpected(std::move(policy.error()));
  allow_path(**policy, path);
  return answer_string(path_text(path));
}

using RequestBuilder = FileDialogRequest (*)(const fs::path&, const std::optional<DialogOptions>&);

void show_dialog(Shell& shell, CommandCall& call, RequestBuilder build, bool import) {
  auto options = read_dialog_options_arg(call);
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

#include "vmr/app/headless_platform.hpp"

#include <cstdlib>

#include "vmr/app/dialog_options.hpp"
#include "vmr/app/dispatcher.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::app {

Environment fixed_environment(std::vector<std::pair<std::string, std::string>> values) {
  return [values = std::move(values)](std::string_view name) -> std::optional<std::string> {
    // The first pair with the name wins if the list repeats it.
    for (const auto& [k, v] : values)
      if (k == name) return v;
    return std::nullopt;
  };
}

std::optional<ChosenFile> ScriptedFileDialogs::choose(const FileDialogRequest& request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(request);
  // Called with the mutex held, so the log callback must not call back into this object.
  if (log_) log_(file_dialog_request_line(request));
  // No answer set means the dialog behaves as cancelled, though the request has still been
  // recorded.
  if (!answer_) return std::nullopt;
  // An answer containing :// goes into the second field as text and leaves the path empty; any
  // other is taken as a path.
  if (answer_->find("://") != std::string::npos) return ChosenFile{{}, *answer_};
  return ChosenFile{std::filesystem::path(*answer_), {}};
}

void ScriptedFileDialogs::set_answer(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<FileDialogRequest> ScriptedFileDialogs::requests() {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can read it while further requests arrive.
  return requests_;
}

std::string file_dialog_request_line(const FileDialogRequest& request) {
  std::string out;
  json::Writer w(out, json::Layout::kCompact);
  w.begin_object();
  w.plain_key("dialog");
  w.string_value(request.kind == FileDialogRequest::Kind::kSave ? "save" : "open");
  w.plain_key("folder");
  w.string_value(path_text(request.folder));
  w.plain_key("name");
  if (request.name)
    w.string_value(*request.name);
  else
    w.null_value();
  w.plain_key("filters");
  w.begin_array();
  // Each filter as the page gives it, by the record's own table.
  for (const auto& filter : request.filters)
    (void)DialogFilterReader::write(w, DialogFilter{filter.name, filter.extensions});
  w.end_array();
  w.end_object();
  return out;
}

Environment process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a NUL-terminated name, hence the temporary string.
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace vmr::app

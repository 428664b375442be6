#pragma once
// The platform's headless forms, for tests and the probe: the window and the
// opener only record what was asked of them, events are kept, jobs posted to
// the main thread run at once, the dialog answers as told.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vmr/app/platform.hpp"

namespace vmr::app {

class RecordingWindow final : public WindowOps {
 public:
  Status maximize() override { return note("maximize", maximized_ = true); }
  Status unmaximize() override { return note("unmaximize", maximized_ = false); }
  bool is_maximized() override { return maximized_; }
  Status minimize() override { return note("minimize"); }
  Status unminimize() override { return note("unminimize"); }
  Status show() override { return note("show"); }
  Status focus() override { return note("focus"); }
  Status close() override { return note("close"); }

  std::vector<std::string> operations() {
    std::lock_guard lock(mutex_);
    return ops_;
  }

 private:
  Status note(std::string op, bool = false) {
    std::lock_guard lock(mutex_);
    ops_.push_back(std::move(op));
    return {};
  }
  std::mutex mutex_;
  std::vector<std::string> ops_;
  bool maximized_ = false;
};

class RecordingOpener final : public Opener {
 public:
  Status open_url(std::string_view url) override {
    opened.emplace_back(url);
    return {};
  }
  Status open_folder(const std::filesystem::path& folder) override {
    opened.push_back(folder.string());
    return {};
  }
  std::vector<std::string> opened;
};

class RecordingEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::string_view payload) override {
    std::lock_guard lock(mutex_);
    events.emplace_back(event, payload);
  }
  std::vector<std::pair<std::string, std::string>> events;

 private:
  std::mutex mutex_;
};

class InlinePoster final : public MainThreadPoster {
 public:
  void post(std::function<void()> job) override { job(); }
};

class ScriptedDialog final : public MessageDialog {
 public:
  explicit ScriptedDialog(std::optional<bool> answer) : answer_(answer) {}
  std::optional<bool> ask_yes_no(const YesNoQuestion& question) override {
    asked_title = question.title;
    asked_yes = question.yes;
    asked_no = question.no;
    asked_text = question.text;  // last: tests wait for it
    return answer_;
  }
  std::string asked_title, asked_text, asked_yes, asked_no;

 private:
  std::optional<bool> answer_;
};

// Answers every file dialog alike: cancelled, or the given text (a URL when
// it holds "://", else a path). Each request is kept and, when a log is
// given, handed to it as one line of compact JSON.
class ScriptedFileDialogs final : public FileDialogs {
 public:
  using Log = std::function<void(std::string_view line)>;
  explicit ScriptedFileDialogs(std::optional<std::string> answer = std::nullopt, Log log = {})
      : answer_(std::move(answer)), log_(std::move(log)) {}

  std::optional<ChosenFile> choose(const FileDialogRequest& request) override;
  void set_answer(std::optional<std::string> answer);
  std::vector<FileDialogRequest> requests();

 private:
  std::mutex mutex_;
  std::optional<std::string> answer_;
  Log log_;
  std::vector<FileDialogRequest> requests_;
};

// {"dialog":"save" or "open","folder":F,"name":N or
// null,"filters":[{"name":...,"extensions":[...]},...]}
std::string file_dialog_request_line(const FileDialogRequest& request);

// Registry values as given.
class FixedRegistryRoot final : public RegistryRoot {
 public:
  std::map<std::string, std::string, std::less<>> values;
  std::optional<std::string> read_text(std::string_view name) override {
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

// Folders as given.
class FixedKnownFolders final : public KnownFolders {
 public:
  std::optional<std::filesystem::path> app_data, documents;
  std::filesystem::path temp;
  std::optional<std::filesystem::path> app_data_dir() override { return app_data; }
  std::optional<std::filesystem::path> documents_dir() override { return documents; }
  std::filesystem::path temp_dir() override { return temp; }
};

// An environment made of the given pairs.
Environment fixed_environment(std::vector<std::pair<std::string, std::string>> values);

}  // namespace vmr::app

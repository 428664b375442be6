// The log commands of the settings dialog's Logs tab: the retention, the
// pruning of old daily files, the folder in the file browser and the newest
// lines. They take no lock; the logger writes under its own. The newest lines
// are read on the runtime's worker, the others run on the UI thread.
#include "log_commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <limits>
#include <string_view>
#include <system_error>

#include "document_task.hpp"
#include "file_kind.hpp"
#include "maintenance_commands.hpp"
#include "vmr/app/file_logger.hpp"
#include "vmr/base/read_regular_file.hpp"
#include "vmr/base/utf8.hpp"

namespace vmr::app {

namespace fs = std::filesystem;

std::int64_t file_time_of(const struct timespec& time) {
  constexpr std::int64_t kUnitsPerSecond = 10'000'000;
  std::int64_t units = 0;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(time.tv_sec), kUnitsPerSecond, &units) ||
      __builtin_add_overflow(units, static_cast<std::int64_t>(time.tv_nsec / 100), &units) ||
      __builtin_add_overflow(units, kUnixEpochFileTime, &units))
    return time.tv_sec < 0 ? std::numeric_limits<std::int64_t>::min()
                           : std::numeric_limits<std::int64_t>::max();
  return units;
}

FileTimeClock system_file_time_clock() {
  return [] {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return file_time_of(now);
  };
}

std::int64_t log_cutoff(std::int64_t now, std::uint64_t days) {
  std::uint64_t seconds = 0, units = 0;
  if (__builtin_mul_overflow(days, std::uint64_t{86'400}, &seconds) ||
      __builtin_mul_overflow(seconds, std::uint64_t{10'000'000}, &units) ||
      units > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return kUnixEpochFileTime;
  std::int64_t cutoff = 0;
  if (__builtin_sub_overflow(now, static_cast<std::int64_t>(units), &cutoff) || cutoff < 0)
    return kUnixEpochFileTime;
  return cutoff;
}

namespace {

// The recent lines read no more than the end of each file, and of all files
// together: the logger's lines are cut at kMaxLogMessageBytes, so a hundred
// of its lines fit in one tail many times over. A line of another writer is
// cut as the logger cuts its messages, so the answer stays bounded too.
constexpr std::size_t kLogTailBytes = std::size_t{1} << 20;
constexpr std::size_t kLogReadBudget = std::size_t{4} << 20;
constexpr std::size_t kMaxAnsweredLineBytes = kMaxLogMessageBytes + 64;

// The last bytes of a regular file, from the start of a whole line: at most
// kLogTailBytes; none when it cannot be read.
std::optional<std::string> log_tail(const fs::path& path) {
  const auto fd = base::open_regular_file(path);
  if (!fd) return std::nullopt;
  struct stat st {};
  std::optional<std::string> out;
  if (::fstat(*fd, &st) == 0) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t from = size > kLogTailBytes ? size - kLogTailBytes : 0;
    std::string text(static_cast<std::size_t>(size - from), '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
      const ssize_t n = ::pread(*fd, text.data() + filled, text.size() - filled,
                                static_cast<off_t>(from + filled));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // shrunk since: what was read
      filled += static_cast<std::size_t>(n);
    }
    text.resize(filled);
    if (from > 0) {
      // The first line began before the tail.
      const auto nl = text.find('\n');
      text.erase(0, nl == std::string::npos ? text.size() : nl + 1);
    }
    out = std::move(text);
  }
  ::close(*fd);
  return out;
}

// The regular files (links followed) directly in the folder whose extension
// is "log" in any case; none when the folder cannot be read.
std::vector<fs::path> log_files(const fs::path& logs_dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(logs_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    if (has_extension(path.filename().native(), {"log"}) && is_regular_target(path))
      files.push_back(path);
  }
  return files;
}

}  // namespace

std::uint64_t clean_old_logs(const fs::path& logs_dir, std::int64_t cutoff) {
  std::uint64_t deleted = 0;
  for (const fs::path& path : log_files(logs_dir)) {
    // The entry's own time, as the folder listing reports it.
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0 || file_time_of(own.st_mtim) >= cutoff) continue;
    std::error_code ec;
    if (fs::remove(path, ec)) ++deleted;
  }
  return deleted;
}

std::vector<std::string> recent_log_lines(const fs::path& logs_dir, std::size_t limit) {
  std::vector<fs::path> files = log_files(logs_dir);
  std::ranges::sort(files);
  std::vector<std::string> newest_first;
  std::size_t budget = kLogReadBudget;
  for (auto file = files.rbegin();
       file != files.rend() && newest_first.size() < limit && budget > 0; ++file) {
    const auto text = log_tail(*file);
    if (!text) continue;
    budget -= std::min(budget, text->size());
    if (!utf8::is_valid(*text)) continue;
    // Lines end at "\n" (a "\r" before it dropped); a last line without an
    // end counts, an end at the very end starts none.
    std::string_view rest = *text;
    std::vector<std::string_view> lines;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      std::string_view line = rest.substr(0, end);
      if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
      lines.push_back(line);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    for (auto line = lines.rbegin(); line != lines.rend() && newest_first.size() < limit; ++line)
      newest_first.push_back(cut_log_text(*line, kMaxAnsweredLineBytes));
  }
  std::ranges::reverse(newest_first);
  return newest_first;
}

namespace {

void set_log_retention(Shell& shell, CommandCall& call) {
  auto days = required_arg<json::U64>(call, required_key("vmr_set_log_retention", "days"));
  if (!days) return call.reply.reject(days.error());
  if (*days > 0) shell.state->logger->set_retention_days(*days);
  call.reply.resolve(answer_null());
}

void clean_old_logs_command(Shell& shell, CommandCall& call) {
  auto days = optional_arg<json::U64>(call, optional_key("vmr_clean_old_logs", "days"));
  if (!days) return call.reply.reject(days.error());
  const FileLogger& logger = *shell.state->logger;
  const std::uint64_t effective = days->value_or(0) > 0 ? **days : logger.retention_days();
  const std::int64_t cutoff = log_cutoff(system_file_time_clock()(), effective);
  call.reply.resolve(fmt::format("{}", clean_old_logs(logger.logs_dir(), cutoff)));
}

void open_logs_folder(Shell& shell, CommandCall& call) {
  const fs::path folder = shell.state->logger->logs_dir();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!shell.opener) return call.reply.reject("no opener for folders");
  const auto opened = shell.opener->open_folder(folder);
  if (!opened) return call.reply.reject(opened.error());
  call.reply.resolve(answer_bool(true));
}

void get_recent_logs(Shell& shell, CommandCall& call) {
  call.reply.resolve(answer_strings(recent_log_lines(shell.state->logger->logs_dir())));
}

}  // namespace

void add_log_commands(CommandHandlers& h) {
  h.set("vmr_set_log_retention", set_log_retention);
  h.set("vmr_clean_old_logs", clean_old_logs_command);
  h.set("vmr_open_logs_folder", open_logs_folder);
  h.set("vmr_get_recent_logs", get_recent_logs);
}

}  // namespace vmr::app

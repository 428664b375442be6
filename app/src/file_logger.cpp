/*
 * Writes log lines to one file per UTC day and connects that logger to the program's log sink. A
 * message enters through file_sink, which passes it to the FileLogger while one is alive and
 * otherwise to the sink that was installed before. The mutex-guarded SinkTarget is shared by
 * file_sink and install_log_sink.
 */
#include "vmr/app/file_logger.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "vmr/base/log.hpp"

namespace vmr::app {

SecondsClock system_seconds_clock() {
  return [] {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
  };
}

FileLogger::FileLogger(std::filesystem::path logs_dir, SecondsClock clock)
    : logs_dir_(std::move(logs_dir)), clock_(std::move(clock)) {}

std::string FileLogger::file_name_for(std::int64_t seconds) {
  const auto t = utc_from_seconds(seconds);
  return fmt::format("vmr-{:04}-{:02}-{:02}.log", t.year, t.month, t.day);
}

std::string cut_log_text(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  // Steps back over UTF-8 continuation bytes so that no character is split. With a limit of 32 and
  // a two-byte character at 31 and 32, end moves to 31 and the character is dropped whole. The
  // note added below comes on top of the limit.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return fmt::format("{}… [cut: {} bytes]", text.substr(0, end), text.size());
}

std::string FileLogger::line_for(std::int64_t seconds, std::string_view level,
                                 std::string_view message) {
  const auto t = utc_from_seconds(seconds);
  return fmt::format("[{:04}-{:02}-{:02} {:02}:{:02}:{:02}] [{}] {}\n", t.year, t.month, t.day,
                     t.hour, t.minute, t.second, cut_log_text(level, 32), cut_log_text(message));
}

void FileLogger::log(std::string_view level, std::string_view message) {
  // Read once, so that the time in the line and the day in the file name agree around midnight.
  const std::int64_t now = clock_();
  const std::string line = line_for(now, level, message);
  auto held = write_lock_.lock();
  // Without the lock the line is dropped; the caller is not told.
  if (!held) return;
  std::error_code ec;
  std::filesystem::create_directories(logs_dir_, ec);
  const auto file = logs_dir_ / file_name_for(now);
  // O_APPEND puts each write at the current end of the file, also when another process has it
  // open. O_NOFOLLOW makes the open fail if the log file's name is a symbolic link.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

namespace {

struct SinkTarget {
  std::mutex mutex;
  // Weak, so that the sink does not keep the logger alive after its owner lets it go.
  std::weak_ptr<FileLogger> logger;
  log::Sink before = nullptr;
};

SinkTarget& sink_target() {
  static SinkTarget target;
  return target;
}

void file_sink(log::Level level, std::string_view target, std::string_view message) {
  SinkTarget& t = sink_target();
  std::shared_ptr<FileLogger> logger;
  log::Sink before = nullptr;
  {
    // Held only while the two values are copied. Logging happens after it is released, so a
    // message sent during that work can enter this function again without a deadlock.
    std::lock_guard lock(t.mutex);
    logger = t.logger.lock();
    before = t.before;
  }
  if (logger)
    logger->log(log::level_name(level), fmt::format("{}: {}", target, message));
  else if (before)
    before(level, target, message);
}

}  // namespace

void install_log_sink(std::weak_ptr<FileLogger> logger) {
  SinkTarget& t = sink_target();
  // Held across set_sink, so a message that reaches file_sink meanwhile waits until the earlier
  // sink is stored.
  std::lock_guard lock(t.mutex);
  t.logger = std::move(logger);
  const log::Sink replaced = log::set_sink(&file_sink);
  // On a second install the replaced sink is file_sink itself. Storing it would make file_sink
  // call itself endlessly once the logger is gone.
  if (replaced != &file_sink) t.before = replaced;
}

}  // namespace vmr::app

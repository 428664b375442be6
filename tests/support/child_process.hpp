#pragma once
// Runs a program as a child process for the tests that measure memory: its
// stdin from a file, its stdout kept, an optional address-space limit (what
// `prlimit --as` sets), and its peak resident size from wait4's ru_maxrss.
// The figures are those of the release probe, which has no sanitizer
// reserving address space: release_probe() names it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vmr::testing {

struct ChildRun {
  bool exited = false;    // false: killed by a signal, or never started
  int exit_code = -1;     // when exited
  int signal = 0;         // when killed
  long peak_rss_kib = 0;  // ru_maxrss
  std::string out;        // what it wrote on stdout
};

// The release build's probe, from VMR_RELEASE_PROBE (set by CTest); empty
// when the variable is not set.
inline std::filesystem::path release_probe() {
  const char* path = std::getenv("VMR_RELEASE_PROBE");
  return path ? std::filesystem::path(path) : std::filesystem::path();
}

// argv[0] is the program's path. An empty stdin_file gives /dev/null; an
// address_space_limit of 0 leaves the limit as it is.
inline ChildRun run_child(const std::vector<std::string>& argv,
                          const std::filesystem::path& stdin_file = {},
                          std::uint64_t address_space_limit = 0) {
  ChildRun run;
  int pipe_fds[2];
  if (argv.empty() || ::pipe2(pipe_fds, O_CLOEXEC) != 0) return run;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string input = stdin_file.empty() ? "/dev/null" : stdin_file.string();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return run;
  }
  if (pid == 0) {  // only async-signal-safe calls from here to exec
    const int in = ::open(input.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(pipe_fds[1], 1) < 0) ::_exit(127);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 2);
    if (address_space_limit != 0) {
      const rlimit limit{address_space_limit, address_space_limit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(127);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
    if (n > 0) {
      run.out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    run.exited = true;
    run.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run.signal = WTERMSIG(status);
  }
  return run;
}

}  // namespace vmr::testing

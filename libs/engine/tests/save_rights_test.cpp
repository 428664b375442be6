// Both atomic writers (single files and packages) keep the replaced file's
// place and rights: its permission bits, a symbolic link in the target's
// place, and a refusal for a read-only file; and a successful save removes
// the temporary files of its target that killed saves left behind. Run as an
// unprivileged user, since root may write any file.
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "package_fixture.hpp"
#include "vmr/engine/atomic_write.hpp"
#include "vmr/engine/package_reader.hpp"
#include "vmr/engine/package_writer.hpp"

namespace vmr::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Runs `checks` in a child process as the user nobody when the tests run as
// root (as they do in CI), else as the caller; answers the failures that the
// checks report, empty when all held.
std::string as_unprivileged(const std::function<std::string()>& checks) {
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(out[0]);
    std::string report;
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      report = "cannot drop root";
    else
      report = checks();
    (void)!::write(out[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) report += "child did not finish";
  return report;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

struct Writer {
  const char* name;
  // Saves over the target: nothing, or the error's display text.
  std::function<std::optional<std::string>(const fs::path&)> save;
  // Whether the file holds what save writes.
  std::function<bool(const fs::path&)> holds_new;
  std::string read_only_error;
  // Two temporary names of the target "book" as this writer makes them.
  std::string temporaries[2];
};

std::vector<Writer> writers() {
  static const SharedDocument doc = build_sample_document(2);
  return {
      {"single file",
       [](const fs::path& target) -> std::optional<std::string> {
         auto r = write_file_atomically(target, "new bytes");
         if (!r) return r.error().display();
         return std::nullopt;
       },
       [](const fs::path& p) { return read_file(p) == "new bytes"; },
       "I/O error: Permission denied (os error 13)",
       {".book.tmp.4242.1766000000000000000", ".book.tmp.4242.1766000000000000001-3"}},
      {"package",
       [](const fs::path& target) -> std::optional<std::string> {
         auto r = save_package(*doc, new_package_manifest(), target);
         if (!r) return r.error().display();
         return std::nullopt;
       },
       [](const fs::path& p) {
         auto back = read_package_archive(p);
         return back && back->document->id == doc->id;
       },
       "Storage error: Atomic save failed: Permission denied (os error 13)",
       {".book.tmp_01JGK5V4QX3N0E6W6F2Q4S9T7M", ".book.tmp_01JGK5V4QX3N0E6W6F2Q4S9T7N"}},
  };
}

std::string check_writer(const Writer& w, const fs::path& folder) {
  std::string failures;
  const auto expect = [&](bool ok, std::string_view what) {
    if (!ok) failures += fmt::format("{}: {}\n", w.name, what);
  };
  const auto write_old = [](const fs::path& p, unsigned mode) {
    std::ofstream(p) << "old";
    ::chmod(p.c_str(), mode);
  };

  // Permission bits survive the replacement.
  for (const unsigned mode : {0600u, 0664u}) {
    const fs::path target = folder / fmt::format("mode-{:o}", mode);
    write_old(target, mode);
    expect(!w.save(target), "saving over a writable file");
    expect(mode_of(target) == mode, fmt::format("mode {:o} became {:o}", mode, mode_of(target)));
    expect(w.holds_new(target), "new content after a save over a writable file");
  }

  // A read-only file is refused with the system's error and kept.
  {
    const fs::path dir = folder / "ro";
    fs::create_directories(dir);
    write_old(dir / "book", 0444);
    const auto error = w.save(dir / "book");
    expect(error == w.read_only_error, "read-only refusal: " + error.value_or("(saved)"));
    expect(read_file(dir / "book") == "old" && mode_of(dir / "book") == 0444, "read-only kept");
    expect(names_in(dir) == std::set<std::string>{"book"}, "no temporary file beside it");
  }

  // A link is written through to its file, existing or not yet, and stays.
  {
    const fs::path dir = folder / "links";
    fs::create_directories(dir / "real");
    write_old(dir / "real" / "book", 0600);
    fs::create_symlink("real/book", dir / "link");
    fs::create_symlink(dir / "real" / "later", dir / "dangling");
    for (const char* link : {"link", "dangling"}) {
      expect(!w.save(dir / link), fmt::format("saving through {}", link));
      expect(fs::is_symlink(fs::symlink_status(dir / link)), fmt::format("{} kept", link));
    }
    expect(w.holds_new(dir / "real" / "book") && mode_of(dir / "real" / "book") == 0600,
           "the linked file replaced, its mode kept");
    expect(w.holds_new(dir / "real" / "later"), "the dangling link's file created");
    expect(names_in(dir / "real") == std::set<std::string>{"book", "later"},
           "temporary files beside the linked file");
  }

  // Temporary files of killed saves go at the next successful save; a live
  // save's (locked) and other files stay.
  {
    const fs::path dir = folder / "stale";
    fs::create_directories(dir);
    write_old(dir / "book", 0600);
    for (const std::string& name : w.temporaries) write_old(dir / name, 0600);
    // Names that are not this writer's temporaries of "book".
    const std::string other_form = w.temporaries[0] + "x";
    const std::string other_target = std::string(w.temporaries[1]).replace(1, 4, "bool");
    for (const std::string& name : {other_form, other_target, std::string("book.bak")})
      write_old(dir / name, 0600);
    expect(!w.save(dir / "book"), "saving beside stale temporaries");
    expect(names_in(dir) == std::set<std::string>{"book", "book.bak", other_form, other_target},
           "only the stale temporaries removed");
    // A temporary file that a running save holds locked is not touched.
    write_old(dir / w.temporaries[0], 0600);
    const int fd = ::open((dir / w.temporaries[0]).c_str(), O_RDONLY);
    ::flock(fd, LOCK_EX);
    expect(!w.save(dir / "book"), "saving beside a live temporary");
    expect(fs::exists(dir / w.temporaries[0]), "a locked temporary kept");
    ::close(fd);
    expect(!w.save(dir / "book"), "saving once more");
    expect(!fs::exists(dir / w.temporaries[0]), "the temporary removed once its lock is free");
  }
  return failures;
}

TEST(SaveRights, BothWritersKeepTheReplacedFilesPlaceAndRights) {
  for (const Writer& w : writers()) {
    TempFolder dir;
    fs::permissions(dir.path(), fs::perms::all);  // the unprivileged user writes here
    EXPECT_EQ(as_unprivileged([&] { return check_writer(w, dir.path()); }), "") << w.name;
  }
}

}  // namespace
}  // namespace vmr::engine

// vmr-probe session [--fonts DIR]: one workspace session driven by the
// operations on stdin, one a line:
//   open PATH        open a package, a .json document or --demo
//   typeset          typeset the current document as the front end asks for
//                    it: its text, with the last opened or saved file as
//                    the asset source
//   save PATH        save the current document there (that file becomes
//                    the asset source)
//   touch-font FILE  move FILE's modification time one second on (an empty
//                    file is made when there is none)
//   stats            the session's state
// Each answer is printed on its own line followed by the layout cache's
// counters, so hits, clears and the font folder's rebuilds can be seen. A
// failed operation prints its error text; the exit code is then 1.
#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "probe.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/engine/session_open_save.hpp"
#include "vmr/engine/workspace_session.hpp"

namespace {

namespace engine = vmr::engine;
namespace fs = std::filesystem;

struct ProbeSession {
  engine::WorkspaceSession session = engine::new_workspace_session();
  std::optional<fs::path> fonts;
  std::optional<fs::path> asset_source;  // the last opened or saved file
};

std::string counters(const engine::WorkspaceSession& s) {
  const auto c = s.engine->cache_counts();
  return fmt::format("hits {} misses {} discarded {}", c.hits, c.misses, c.discarded);
}

// The current document as the front end would send it.
vmr::engine::EngineResult<std::string> current_text(engine::WorkspaceSession& s) {
  if (!s.current_document)
    return vmr::fail(engine::EngineErrorKind::kValidation, std::string(engine::kNoActiveDocument));
  std::string text;
  if (auto r = vmr::core::write_document_json(text, *s.current_document); !r)
    return vmr::fail(engine::EngineErrorKind::kJson, r.error().display());
  return text;
}

vmr::engine::EngineResult<std::string> typeset(ProbeSession& p) {
  auto text = current_text(p.session);
  if (!text) return std::unexpected(text.error());
  auto document =
      engine::load_document_source(p.session, *text, std::nullopt, p.fonts, p.asset_source, 20);
  if (!document) return std::unexpected(document.error());
  auto outcome = engine::typeset_loaded_document(p.session, std::move(*document), false);
  if (!outcome) return std::unexpected(outcome.error());
  return fmt::format("typeset {} pages", outcome->pages->size());
}

vmr::engine::EngineResult<std::string> touch_font(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    std::ofstream created(file, std::ios::binary);
    if (!created) return vmr::fail(engine::EngineErrorKind::kIo, "cannot create " + file.string());
    return "created " + file.string();
  }
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += 1;
  if (::utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
    return std::unexpected(engine::io_error(errno));
  return "touched " + file.string();
}

std::string stats(const engine::WorkspaceSession& s) {
  return fmt::format(
      "document {} pages {} package {} fonts {}",
      s.current_document ? std::string(vmr::core::format_ulid(s.current_document->id)) : "none",
      s.cached_pages ? s.cached_pages->size() : 0,
      s.package ? fmt::format("{} assets", s.package->assets.size()) : "none",
      s.font_listing ? s.font_listing->entries.size() : 0);
}

// The answer of one line, or none for an operation the probe does not know.
std::optional<vmr::engine::EngineResult<std::string>> run_line(ProbeSession& p,
                                                               std::string_view line) {
  const std::size_t space = line.find(' ');
  const std::string_view op = line.substr(0, space);
  const std::string arg(space == std::string_view::npos ? "" : line.substr(space + 1));
  if (op == "open" && !arg.empty()) {
    auto opened = engine::open_document_in_session(p.session, arg, p.fonts);
    if (!opened) return std::unexpected(opened.error());
    p.asset_source = arg;
    return "opened " + std::string(vmr::core::format_ulid((*opened)->id));
  }
  if (op == "typeset" && arg.empty()) return typeset(p);
  if (op == "save" && !arg.empty()) {
    auto text = current_text(p.session);
    if (!text) return std::unexpected(text.error());
    auto saved = engine::save_session_package(p.session, *text, arg, p.fonts, p.asset_source);
    if (!saved) return std::unexpected(saved.error());
    p.asset_source = arg;
    return "saved " + arg;
  }
  if (op == "touch-font" && !arg.empty()) return touch_font(arg);
  if (op == "stats" && arg.empty()) return stats(p.session);
  return std::nullopt;
}

int run_session(vmr::probe::Args args) {
  ProbeSession p;
  if (args.size() == 2 && args[0] == "--fonts") {
    p.fonts = std::string(args[1]);
  } else if (!args.empty()) {
    return vmr::probe::usage_error("session takes [--fonts DIR] and operations on stdin");
  }
  std::istringstream lines(vmr::probe::read_stdin());
  bool failed = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const auto answer = run_line(p, line);
    if (!answer) return vmr::probe::usage_error("session: unknown operation: " + line);
    if (!*answer) failed = true;
    std::cout << (*answer ? **answer : answer->error().display()) << " | " << counters(p.session)
              << '\n';
  }
  return failed ? 1 : 0;
}

}  // namespace

VMR_PROBE_COMMAND("session",
                  "[--fonts DIR] < operations (open PATH, typeset, save PATH, "
                  "touch-font FILE, stats; one a line)",
                  run_session);

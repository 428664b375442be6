// The document commands through the dispatcher on a 600-page book, as the
// page calls them: the typeset command from the call to the answer's text,
// split into typesetting (up to the moment the session is released) and
// writing, in the full form and in the page's form (each line's first
// glyph), cold and after a one-paragraph edit; the answer's bytes in total
// and per page and the peak memory of each call; then saving the book as a
// package and opening it.
// Usage: bench_document_commands [BOOK.json | PARAGRAPHS] [all | first]
//   BOOK.json: a document file, such as the one the peers' generator writes;
//   PARAGRAPHS: a generated book of running pointed Hebrew (4,500 paragraphs
//   when nothing is given).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include "peak_memory.hpp"
#include "running_text_generator.hpp"
#include "shell_fixture.hpp"
#include "typeset_document.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/json/value_tree.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using vmr::bench::reset_peak_rss;
using vmr::bench::status_mb;

double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Timed {
  bool ok = false;
  std::string answer;
  double total_ms = 0;
  double typeset_ms = 0;  // to the session's release; the rest is writing
  double peak_mb = 0;     // above the resident size before the call
};

Clock::time_point released;

Timed call(vmr::app::testing::TestShell& t, const char* name, nlohmann::json args) {
  reset_peak_rss();
  const double before = status_mb("VmRSS:");
  std::promise<std::pair<bool, std::string>> promise;
  auto future = promise.get_future();
  vmr::app::CommandCall c{name, std::move(args), false,
                          vmr::app::Reply([&promise](bool ok, std::string payload) {
                            promise.set_value({ok, std::move(payload)});
                          })};
  released = {};
  const auto start = Clock::now();
  vmr::app::invoke_dispatcher(t.shell, vmr::app::program_command_handlers(), std::move(c));
  auto [ok, answer] = future.get();
  const auto end = Clock::now();
  Timed r{ok, std::move(answer), ms_between(start, end), 0, 0};
  r.typeset_ms = released == Clock::time_point{} ? r.total_ms : ms_between(start, released);
  r.peak_mb = status_mb("VmHWM:") - before;
  return r;
}

std::size_t page_count(const std::string& answer) {
  std::size_t pages = 0;
  for (std::size_t at = answer.find("\"page_index\":"); at != std::string::npos;
       at = answer.find("\"page_index\":", at + 1))
    ++pages;
  return pages;  // a page's diagnostics name their page too; the book has none
}

void print_typeset(const char* what, const Timed& r, std::size_t document_bytes) {
  if (!r.ok) {
    std::printf("%s failed: %.200s\n", what, r.answer.c_str());
    return;
  }
  const std::size_t pages = page_count(r.answer);
  std::printf(
      "%-22s %8.1f ms = typeset %8.1f + write %7.1f (x%.2f)  answer %8.2f MB (%.2f x document), "
      "%6.3f MB a page over %zu pages  peak +%.0f MB\n",
      what, r.total_ms, r.typeset_ms, r.total_ms - r.typeset_ms, r.total_ms / r.typeset_ms,
      static_cast<double>(r.answer.size()) / 1e6,
      static_cast<double>(r.answer.size()) / static_cast<double>(document_bytes),
      static_cast<double>(r.answer.size()) / 1e6 / static_cast<double>(pages ? pages : 1), pages,
      r.peak_mb);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string arg = argc > 1 ? argv[1] : "4500";
  std::string text;
  if (arg.ends_with(".json")) {
    text = read_file(arg);
  } else {
    (void)vmr::core::write_document_json(
        text, vmr::bench::generate_running_text_book(std::strtoul(arg.c_str(), nullptr, 10)));
  }
  auto document = vmr::json::parse_value_tree(text);
  if (!document) {
    std::printf("document: %s\n", document.error().display().c_str());
    return 1;
  }
  std::printf("document JSON %.2f MB\n", static_cast<double>(text.size()) / 1e6);
  vmr::app::set_typeset_answer_hook([] { released = Clock::now(); });

  // The one-paragraph edit: a letter more at the end of a paragraph in the
  // middle of the main flow.
  nlohmann::json edited = *document;
  auto& paragraphs = edited["sections"][0]["flows"][0]["paragraphs"];
  paragraphs[paragraphs.size() / 2]["text"] =
      paragraphs[paragraphs.size() / 2]["text"].get<std::string>() + "א";

  // A second argument names one form alone.
  const std::string only = argc > 2 ? argv[2] : "";
  for (const char* form : {"all", "first"}) {
    if (!only.empty() && only != form) continue;
    vmr::app::testing::TestShell t;
    const auto args = [&](const nlohmann::json& doc) {
      return nlohmann::json{{"payload", {{"document", doc}, {"withPreflight", false}}},
                            {"glyphs", form}};
    };
    std::printf("glyphs \"%s\"\n", form);
    const Timed cold = call(t, "vmr_typeset_document", args(*document));
    print_typeset("  cold", cold, text.size());
    // VMR_BENCH_ANSWER=FILE keeps the page form's answer for a look at it.
    if (const char* keep = std::getenv("VMR_BENCH_ANSWER");
        keep && std::string_view(form) == "first")
      std::ofstream(keep, std::ios::binary) << cold.answer;
    print_typeset("  same again", call(t, "vmr_typeset_document", args(*document)), text.size());
    print_typeset("  one paragraph edited", call(t, "vmr_typeset_document", args(edited)),
                  text.size());
  }

  vmr::app::testing::TestShell t;
  const fs::path target = t.projects() / "book.vmr";
  const Timed saved = call(t, "vmr_save_document",
                           {{"payload", {{"document", *document}, {"filePath", target.string()}}}});
  std::printf("save   %8.1f ms  %s  package %.2f MB  peak +%.0f MB\n", saved.total_ms,
              saved.ok ? "ok" : saved.answer.c_str(),
              saved.ok ? static_cast<double>(fs::file_size(target)) / 1e6 : 0.0, saved.peak_mb);
  const Timed opened = call(t, "vmr_open_document", {{"filePath", target.string()}});
  std::printf("open   %8.1f ms  %s  answer %.2f MB  peak +%.0f MB\n", opened.total_ms,
              opened.ok ? "ok" : opened.answer.substr(0, 200).c_str(),
              static_cast<double>(opened.answer.size()) / 1e6, opened.peak_mb);
  vmr::app::set_typeset_answer_hook({});
  return 0;
}

// Hostile paragraphs: one very long paragraph of random pointed Hebrew
// (4,000, 16,000 and 64,000 words) at a narrow and an octavo measure, with
// and without a three-line drop cap, and one word of 10,000 to 160,000
// combining marks without a base letter. Each case runs in a child process
// of its own, so that its peak memory is its own; a case that passes the
// time or memory limit is reported as such. Prints time and peak memory.
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pointed_hebrew_generator.hpp"
#include "vmr/base/utf8.hpp"
#include "vmr/core/style_resolution.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/paragraph/drop_cap_layout.hpp"

namespace {

constexpr unsigned kTimeLimitSeconds = 300;
constexpr rlim_t kMemoryLimit = rlim_t{4} << 30;

// Peak resident memory of this process, in KiB.
long peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Runs `work` in a child; the child prints the case's line.
void run_case(const std::string& name, const std::function<std::size_t()>& work) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit memory{kMemoryLimit, kMemoryLimit};
    setrlimit(RLIMIT_AS, &memory);
    alarm(kTimeLimitSeconds);
    const auto started = std::chrono::steady_clock::now();
    std::size_t lines = 0;
    try {
      lines = work();
    } catch (const std::bad_alloc&) {
      fmt::print("{:<34} over the {} GiB memory limit\n", name, kMemoryLimit >> 30);
      std::fflush(stdout);
      _exit(0);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    fmt::print("{:<34} {:>8.3f} s {:>9.1f} MiB {:>8} lines\n", name, seconds, peak_kib() / 1024.0,
               lines);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status))
    fmt::print("{:<34} stopped by signal {}{}\n", name, WTERMSIG(status),
               WTERMSIG(status) == SIGALRM ? fmt::format(" (over {} s)", kTimeLimitSeconds) : "");
}

vmr::core::ParagraphStyle body_style(bool drop_cap) {
  auto style = vmr::core::default_body_style();
  style.font_family = "Noto Serif Hebrew";
  style.line_height_pt = 14.5f;
  if (drop_cap) {
    vmr::core::DropCapConfig config;
    config.enabled = true;
    config.lines = 3;
    style.drop_cap = config;
  }
  return style;
}

std::size_t lay_out(const std::string& text, float measure, bool drop_cap) {
  namespace ts = vmr::typeset;
  const ts::FontStore store = ts::build_font_store();
  const ts::TypographySettings typography;
  const auto style = body_style(drop_cap);
  vmr::core::ParagraphNode p;
  p.id = vmr::core::new_ulid();
  p.text = text;
  const std::string face = ts::resolve_face_for_weight(store, style.font_family, style.font_weight);
  return ts::layout_styled_paragraph(store, &typography, p, &style, face,
                                     ts::uniform_line_shape(measure), style.font_size_pt,
                                     style.line_height_pt)
      .size();
}

std::string bare_marks(int count) {
  static constexpr char32_t kMarks[] = {0x05B0, 0x05B4, 0x05B7, 0x05B8,
                                        0x05BC, 0x0591, 0x0596, 0x05A5};
  std::string out;
  for (int i = 0; i < count; ++i) vmr::utf8::append(out, kMarks[i % std::size(kMarks)]);
  return out;
}

}  // namespace

int main() {
  fmt::print("{:<34} {:>10} {:>13} {:>14}\n", "case", "time", "peak memory", "");
  for (const float measure : {180.0f, 312.0f}) {
    for (const bool drop_cap : {false, true}) {
      for (const int words : {4000, 16000, 64000}) {
        vmr::bench::PointedHebrewGenerator generator(static_cast<std::uint64_t>(words) * 7 + 1);
        const std::string text = generator.paragraph(words, words);
        run_case(
            fmt::format("{} words at {:.0f} pt{}", words, measure, drop_cap ? ", drop cap" : ""),
            [&] { return lay_out(text, measure, drop_cap); });
      }
    }
  }
  for (const int words : {12500, 50000, 200000}) {
    std::string text;
    for (int i = 0; i < words; ++i) text += i == 0 ? "\u05D5" : " \u05D5";
    run_case(fmt::format("{} one-letter words, drop cap", words),
             [&] { return lay_out(text, 312, true); });
  }
  for (const int marks : {10000, 40000, 160000}) {
    const std::string text = bare_marks(marks);
    run_case(fmt::format("{} bare combining marks", marks),
             [&] { return lay_out(text, 312, false); });
  }
  return 0;
}

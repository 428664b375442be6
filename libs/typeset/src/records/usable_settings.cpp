/*
 * Finds page measures and text sizes that cannot be used, replaces those that no PDF page could
 * hold, and adds an Error diagnostic for what it finds. usable_page_setup checks the sides first,
 * then each margin alone, then the margins against the sides, because each step relies on the one
 * before. usable_text_sizes walks the document's sizes once to gather findings and, only if
 * something must be replaced, a second time over a copy. The caller's setup and document are never
 * changed.
 */
#include "records/usable_settings.hpp"

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <type_traits>

#include <fmt/format.h>

#include "vmr/core/ids.hpp"
#include "vmr/core/style_resolution.hpp"

namespace vmr::typeset {
namespace {

bool usable_side(float v) {
  return std::isfinite(v) && v >= kMinPageSidePt && v <= kMaxPageSidePt;
}
// A margin, font size or line height beyond the largest page side fits no
// PDF page (and a text size so large holds no line on any page).
bool within_any_page(float v) {
  // The magnitude counts, so a negative value is judged like its positive. NaN and infinity fail.
  return std::isfinite(v) && std::fabs(v) <= kMaxPageSidePt;
}

void report(std::vector<LayoutDiagnostic>& problems, const char* code, std::string message) {
  LayoutDiagnostic d;
  d.code = code;
  d.severity = DiagnosticSeverity::Error;
  d.message = "Page 1: " + std::move(message);
  problems.push_back(std::move(d));
}

bool margins_cross(const PageSetup& s) {
  // Written as "not less than" so that margins that just meet count as crossing: 300 + 300 on a
  // page 600 wide leaves nothing.
  return !(s.margin_inside_pt + s.margin_outside_pt < s.page_width_pt) ||
         !(s.margin_top_pt + s.margin_bottom_pt < s.page_height_pt);
}

void reset_size(PageSetup& s) {
  // The values come from PageSetup's own initialisers, so a change of defaults there reaches this
  // function and reset_margins by itself.
  const PageSetup defaults;
  s.page_width_pt = defaults.page_width_pt;
  s.page_height_pt = defaults.page_height_pt;
}

void reset_margins(PageSetup& s) {
  const PageSetup defaults;
  s.margin_top_pt = defaults.margin_top_pt;
  s.margin_bottom_pt = defaults.margin_bottom_pt;
  s.margin_inside_pt = defaults.margin_inside_pt;
  s.margin_outside_pt = defaults.margin_outside_pt;
}

// Where a size was found: a named record, or (for overrides, which can be
// many) a kind of override in a paragraph.
struct Where {
  // Either name or paragraph is set, never both. They point into the document being walked, so a
  // visitor that wants to keep them must copy the text, as Finding::first does.
  const char* kind;  // "paragraph style", "style patch", ...
  const std::string* name = nullptr;
  const core::Ulid* paragraph = nullptr;
};

// Calls visit(where, setting, size) for every font size and line height of
// the document; `size` is a float or an optional float, const or not as the
// document is.
template <class Doc, class Visit>
void for_each_text_size(Doc& doc, Visit&& visit) {
  for (auto& s : doc.paragraph_styles) {
    visit(Where{"paragraph style", &s.id}, "font size", s.font_size_pt);
    visit(Where{"paragraph style", &s.id}, "line height", s.line_height_pt);
  }
  for (auto& s : doc.character_styles)
    visit(Where{"character style", &s.id}, "font size", s.font_size_pt);
  // Shared by the list of apparatuses and the single optional one, so both are visited alike.
  const auto apparatus = [&](auto& a) {
    visit(Where{"footnote apparatus", &a.id}, "font size", a.font_size_pt);
    visit(Where{"footnote apparatus", &a.id}, "line height", a.line_height_pt);
  };
  for (auto& a : doc.footnote_apparatuses) apparatus(a);
  if (doc.footnote_apparatus) apparatus(*doc.footnote_apparatus);
  for (auto& r : doc.grep_rules)
    visit(Where{"GREP rule", &r.name}, "font size", r.format.font_size_pt);
  for (auto& section : doc.sections)
    for (auto& flow : section.flows)
      for (auto& p : flow.paragraphs) {
        for (auto& patch : p.style_patches) {
          visit(Where{"style patch", nullptr, &p.id}, "font size", patch.font_size_pt);
          visit(Where{"style patch", nullptr, &p.id}, "line height", patch.line_height_pt);
        }
        for (auto& span : p.spans)
          visit(Where{"span", nullptr, &p.id}, "font size", span.format.font_size_pt);
      }
}

// These overloads of value_of and present let one visitor handle required and optional sizes. An
// absent size reads as 0, so callers test present first.
float value_of(float v) {
  return v;
}
float value_of(const std::optional<float>& v) {
  return v.value_or(0.0f);
}
bool present(float) {
  return true;
}
bool present(const std::optional<float>& v) {
  return v.has_value();
}

// What one finding of a size says, gathered so that overrides in many
// paragraphs give one diagnostic.
struct Finding {
  std::string first;  // where the first one is
  float value = 0;
  std::size_t count = 0;
  bool replaced = false;
};

}  // namespace

PageSetup usable_page_setup(const PageSetup& setup, std::vector<LayoutDiagnostic>& problems) {
  PageSetup usable = setup;
  const auto side = [&](float v, const char* name) {
    if (usable_side(v)) return true;
    report(problems, kPageSetupUnusable,
           fmt::format("the page {} {} pt is not a size a PDF page can have ({} pt to {} pt); the "
                       "default page size is used",
                       name, v, kMinPageSidePt, kMaxPageSidePt));
    return false;
  };
  // Both sides are checked before either result is used, so two bad sides give two diagnostics.
  // One bad side resets both, so the page never mixes a given side with a default one.
  const bool width_ok = side(setup.page_width_pt, "width");
  const bool height_ok = side(setup.page_height_pt, "height");
  if (!width_ok || !height_ok) reset_size(usable);

  bool margins_ok = true;
  const std::pair<const char*, float> margins[] = {{"top", setup.margin_top_pt},
                                                   {"bottom", setup.margin_bottom_pt},
                                                   {"inside", setup.margin_inside_pt},
                                                   {"outside", setup.margin_outside_pt}};
  // Every bad margin is reported, but a single one is enough to have all four replaced.
  for (const auto& [name, v] : margins) {
    if (within_any_page(v)) continue;
    margins_ok = false;
    report(problems, kPageSetupUnusable,
           fmt::format("the {} margin {} pt lies beyond what a PDF page can hold; the default "
                       "margins are used",
                       name, v));
  }
  // Tests usable and not setup, since the page size may just have been reset. It is skipped if a
  // margin has already failed, as the margins will be replaced anyway.
  if (margins_ok && margins_cross(usable)) {
    margins_ok = false;
    // When the margins cross in both directions, only the horizontal case is reported.
    const bool across =
        !(usable.margin_inside_pt + usable.margin_outside_pt < usable.page_width_pt);
    report(
        problems, kPageSetupUnusable,
        across
            ? fmt::format("the inside margin {} pt and the outside margin {} pt meet or cross "
                          "on a page {} pt wide, which leaves no room for a line; the "
                          "default margins are used",
                          usable.margin_inside_pt, usable.margin_outside_pt, usable.page_width_pt)
            : fmt::format("the top margin {} pt and the bottom margin {} pt meet or cross "
                          "on a page {} pt high, which leaves no room for a line; the "
                          "default margins are used",
                          usable.margin_top_pt, usable.margin_bottom_pt, usable.page_height_pt));
  }
  if (!margins_ok) {
    reset_margins(usable);
    // A page can be within the PDF limits and still be too small for the default margins. Then the
    // size gives way as well, which relies on the default margins fitting the default page.
    if (margins_cross(usable)) {
      reset_size(usable);
      report(problems, kPageSetupUnusable,
             "the default margins do not fit that page either; the default page size is used");
    }
  }
  return usable;
}

std::optional<core::DocumentRoot> usable_text_sizes(const core::DocumentRoot& document,
                                                    float text_height,
                                                    std::vector<LayoutDiagnostic>& problems) {
  // By kind, setting, name and whether the size lies beyond any page.
  std::map<std::tuple<std::string, std::string, std::string, bool>, Finding> findings;
  bool replace = false;
  for_each_text_size(document, [&](const Where& where, const char* setting, const auto& size) {
    if (!present(size)) return;
    const float v = value_of(size);
    // A size equal to text_height still passes. NaN fails within_any_page and so is caught here.
    if (within_any_page(v) && !(v > text_height)) return;
    const std::string name = where.name ? *where.name : std::string();
    // Overrides have no name, so those of one kind and setting share an entry: 40 oversized spans
    // give one diagnostic ending in "and 39 more". The last part of the key keeps sizes beyond any
    // page apart from those merely too tall for the text area, so one wording fits the whole
    // entry.
    Finding& f = findings[{where.kind, setting, name, within_any_page(v)}];
    if (f.count++ == 0) {
      // The value and place are those of the first size met; later ones in the entry may have
      // other values and are only counted.
      f.value = v;
      f.first = where.name ? fmt::format("{} '{}'", where.kind, *where.name)
                           : fmt::format("a {} of paragraph {}", where.kind,
                                         core::format_ulid(*where.paragraph));
    }
    // A size that is only taller than the text area is reported but left in the document.
    if (!within_any_page(v)) {
      f.replaced = true;
      replace = true;
    }
  });
  const core::ParagraphStyle body = core::default_body_style();
  // The map is ordered, so the diagnostics come sorted by kind, setting and name and not in
  // document order.
  for (const auto& [key, f] : findings) {
    const std::string& setting = std::get<1>(key);
    // The message goes by kind, while the replacement below goes by the type of the size. The two
    // agree as long as paragraph styles hold plain floats and the other kinds hold optional ones.
    const bool is_style = std::get<0>(key) == "paragraph style";
    std::string where = f.first;
    if (f.count > 1) where += fmt::format(" and {} more", f.count - 1);
    std::string instead;
    if (f.replaced)
      instead = is_style
                    ? fmt::format("; {} pt is used in its place",
                                  setting == "font size" ? body.font_size_pt : body.line_height_pt)
                    : "; it is not applied";
    report(problems, kTextSizeUnusable,
           fmt::format(
               "the {} {} pt of {} {}{}", setting, f.value, where,
               within_any_page(f.value)
                   ? fmt::format("leaves no room for a line in a text area {} pt high", text_height)
                   : std::string("lies beyond what a PDF page can hold"),
               instead));
  }
  // nullopt tells the caller to go on with its own document, which saves the copy in the usual
  // case.
  if (!replace) return std::nullopt;
  core::DocumentRoot copy = document;
  for_each_text_size(copy, [&](const Where& where, const char* setting, auto& size) {
    if (!present(size) || within_any_page(value_of(size))) return;
    // The branch must be chosen at compile time, because a plain float has no reset(). It always
    // needs a value and takes the body style's, while an optional override is simply removed.
    if constexpr (std::is_same_v<std::decay_t<decltype(size)>, float>) {
      (void)where;
      // The string_view makes this compare the text; two const char pointers would be compared by
      // address.
      size = std::string_view(setting) == "font size" ? body.font_size_pt : body.line_height_pt;
    } else {
      size.reset();
    }
  });
  return copy;
}

}  // namespace vmr::typeset

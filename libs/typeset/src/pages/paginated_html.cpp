#include "vmr/typeset/pages/paginated_html.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vmr::typeset {
namespace {

constexpr std::string_view kFontStack =
    "'Frank Ruhl Libre', 'Noto Rashi Hebrew', 'Noto Serif Hebrew', 'David Libre', serif";

constexpr std::string_view kHead =
    "<!DOCTYPE html>\n"
    "<html dir=\"rtl\" lang=\"he\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\">\n"
    "<title>Velmora Document</title>\n"
    "<style>\n";

// The stylesheet; {0} and {1} are the page size in millimetres, {2} the font
// stack. Each page box is a whole sheet with its margins already in its
// frames' positions: a sheet margin on top of them would push every page
// over onto a second sheet.
constexpr std::string_view kStylesheet =
    "/* Velmora Pre-Pagination Stylesheet */\n"
    "@page {{\n"
    "  size: {0}mm {1}mm;\n"
    "  margin: 0;\n"
    "}}\n"
    "\n"
    "body {{\n"
    "  margin: 0;\n"
    "  padding: 0;\n"
    "  direction: rtl;\n"
    "  font-family: {2};\n"
    "}}\n"
    "\n"
    "/* Mandatory Isolation Rule: vmr-page */\n"
    "div.vmr-page {{\n"
    "  width: {0}mm !important;\n"
    "  height: {1}mm !important;\n"
    "  box-sizing: border-box !important;\n"
    "  position: relative !important;\n"
    "  overflow: hidden !important;\n"
    "  break-inside: avoid !important;\n"
    "  page-break-inside: avoid !important;\n"
    "  contain: paint layout !important;\n"
    "  break-after: page !important;\n"
    "}}\n"
    "\n"
    "div.vmr-page:last-child {{\n"
    "  break-after: auto !important;\n"
    "}}\n"
    "\n"
    "/* Mandatory Isolation Rule: vmr-line */\n"
    "div.vmr-line {{\n"
    "  white-space: nowrap !important;\n"
    "  overflow: visible !important;\n"
    "  display: block !important;\n"
    "  contain: layout style !important;\n"
    "  margin: 0 !important;\n"
    "  padding: 0 !important;\n"
    "  border: 0 !important;\n"
    "  box-sizing: border-box !important;\n"
    "}}\n";

// A face name inside the style attribute's single-quoted CSS string: first a
// CSS string, then HTML, so that no name can end the string or the attribute.
std::string face_in_style(std::string_view name) {
  return escape_html_text(escape_css_string(name));
}

std::string font_declaration(const LineLayout& line) {
  if (line.fonts.empty()) return {};
  std::string_view name = line.fonts.front();
  constexpr std::string_view kBold = " Bold";
  if (name.size() >= kBold.size() && name.ends_with(kBold)) {
    name.remove_suffix(kBold.size());
    return fmt::format(" font-family: '{}', {}; font-weight: 700;", face_in_style(name),
                       kFontStack);
  }
  return fmt::format(" font-family: '{}', {};", face_in_style(name), kFontStack);
}

// The size the line is set in, from its glyphs.
std::string font_size_declaration(const LineLayout& line) {
  float size = 0;
  for (const PositionedGlyph& g : line.glyphs) size = std::max(size, g.height);
  if (!(size > 0) || !std::isfinite(size)) return {};
  return fmt::format(" font-size: {:.2f}pt;", size);
}

// Where the line's glyphs begin in its frame and how wide they are: the
// browser sets the text in that box, not across the frame, so lines that
// share a band's width in columns do not print over one another.
struct LineBox {
  float left = 0;
  float width = 0;
};
LineBox line_box(const LineLayout& line) {
  if (line.glyphs.empty()) return {line.x_offset, std::max(line.width, 0.0f)};
  float low = line.glyphs.front().x;
  float high = low;
  for (const PositionedGlyph& g : line.glyphs) {
    low = std::min(low, g.x);
    high = std::max(high, g.x + g.width);
  }
  return {low, std::max(high - low, line.width)};
}

// A page whose text block leaves more room at its left than at its right has
// its inside margin at the left: it is a right-hand page.
bool is_right_hand_page(const PageLayout& page) {
  if (page.frames.empty()) return page.page_index % 2 == 0;
  float left = page.frames.front().rect.x;
  float right = left + page.frames.front().rect.width;
  for (const FrameLayout& f : page.frames) {
    left = std::min(left, f.rect.x);
    right = std::max(right, f.rect.x + f.rect.width);
  }
  const float right_margin = page.dimensions.width - right;
  if (!(page.dimensions.width > 0) || std::abs(left - right_margin) < 0.5f)
    return page.page_index % 2 == 0;
  return left > right_margin;
}

void write_page(std::string& out, const PageLayout& page) {
  if (page.is_blank) {
    out += fmt::format(
        "<div class=\"vmr-page vmr-page-blank vmr-page-left\" data-page-index=\"{}\"></div>\n",
        page.page_index);
    return;
  }
  const char* cls = page.page_index == 0       ? "vmr-page vmr-page-chapter-first"
                    : is_right_hand_page(page) ? "vmr-page vmr-page-right"
                                               : "vmr-page vmr-page-left";
  const std::string folio = escape_html_text(page.page_number_gematria);
  out += fmt::format("<div class=\"{}\" data-page-index=\"{}\" data-gematria=\"{}\">\n", cls,
                     page.page_index, folio);
  for (const FrameLayout& frame : page.frames) {
    out += fmt::format(
        "  <div class=\"vmr-frame\" style=\"position: absolute; left: {:.2f}pt; top: {:.2f}pt; "
        "width: {:.2f}pt; height: {:.2f}pt;\">\n",
        frame.rect.x, frame.rect.y, frame.rect.width, frame.rect.height);
    for (const LineLayout& line : frame.lines) {
      const LineBox box = line_box(line);
      // The line box ends at the baseline, as the PDF draws it: the box is
      // trimmed to its alphabetic baseline and set from the frame's foot.
      out += fmt::format(
          "    <div class=\"vmr-line\"{} style=\"position: absolute; bottom: {:.2f}pt; left: "
          "{:.2f}pt; "
          "width: {:.2f}pt; line-height: {:.2f}pt; text-box: trim-end text "
          "alphabetic;{}{}\">{}</div>\n",
          line.is_rtl ? "" : " dir=\"ltr\"", frame.rect.height - line.baseline_y, box.left,
          box.width, line.height, font_declaration(line), font_size_declaration(line),
          escape_html_text(line.text));
    }
    out += "  </div>\n";
  }
  out += fmt::format(
      "  <div class=\"vmr-folio\" style=\"position: absolute; bottom: 20pt; width: 100%; "
      "text-align: center;\">{}</div>\n",
      folio);
  out += "</div>\n";
}

}  // namespace

std::string escape_html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string escape_css_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'' || c == '"' || u < 0x20 || u == 0x7F) {
      // A hex escape ends with a space, so a following hex digit is not
      // read as part of it.
      out += fmt::format("\\{:x} ", u);
    } else {
      out += c;
    }
  }
  return out;
}

std::string render_paginated_html(std::span<const PageLayout> pages, float page_width_mm,
                                  float page_height_mm) {
  std::string out(kHead);
  out += fmt::format(fmt::runtime(kStylesheet), fmt::format("{:.1f}", page_width_mm),
                     fmt::format("{:.1f}", page_height_mm), kFontStack);
  out += "</style>\n</head>\n<body>\n";
  for (const PageLayout& page : pages) write_page(out, page);
  out += "</body>\n</html>\n";
  return out;
}

std::string render_paginated_html(std::span<const PageLayout> pages) {
  if (pages.empty()) return render_paginated_html(pages, 210, 297);
  const Rect& size = pages.front().dimensions;
  return render_paginated_html(pages, size.width * 25.4f / 72.0f, size.height * 25.4f / 72.0f);
}

}  // namespace vmr::typeset

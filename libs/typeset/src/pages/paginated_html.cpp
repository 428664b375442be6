#include "vmr/typeset/pages/paginated_html.hpp"

#include <fmt/format.h>

#include <algorithm>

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

// The stylesheet; {0} and {1} are the page size in millimetres, {2} the font stack.
constexpr std::string_view kStylesheet =
    "/* Velmora Pre-Pagination Stylesheet */\n"
    "@page {{\n"
    "  size: {0}mm {1}mm;\n"
    "  marks: crop cross;\n"
    "  bleed: 3mm;\n"
    "}}\n"
    "\n"
    "@page :right {{\n"
    "  margin-top: 25mm;\n"
    "  margin-bottom: 20mm;\n"
    "  margin-right: 20mm;\n"
    "  margin-left: 30mm;\n"
    "}}\n"
    "\n"
    "@page :left {{\n"
    "  margin-top: 25mm;\n"
    "  margin-bottom: 20mm;\n"
    "  margin-right: 30mm;\n"
    "  margin-left: 20mm;\n"
    "}}\n"
    "\n"
    "@page chapter-first {{\n"
    "  margin-top: 55mm;\n"
    "  margin-bottom: 20mm;\n"
    "  margin-right: 20mm;\n"
    "  margin-left: 30mm;\n"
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

void write_page(std::string& out, const PageLayout& page) {
  if (page.is_blank) {
    out += fmt::format(
        "<div class=\"vmr-page vmr-page-blank vmr-page-left\" data-page-index=\"{}\"></div>\n",
        page.page_index);
    return;
  }
  const char* cls = page.page_index == 0       ? "vmr-page vmr-page-chapter-first"
                    : page.page_index % 2 == 1 ? "vmr-page vmr-page-left"
                                               : "vmr-page vmr-page-right";
  const std::string folio = escape_html_text(page.page_number_gematria);
  out += fmt::format("<div class=\"{}\" data-page-index=\"{}\" data-gematria=\"{}\">\n", cls,
                     page.page_index, folio);
  for (const FrameLayout& frame : page.frames) {
    out += fmt::format(
        "  <div class=\"vmr-frame\" style=\"position: absolute; left: {:.2f}pt; top: {:.2f}pt; "
        "width: {:.2f}pt; height: {:.2f}pt; overflow: hidden;\">\n",
        frame.rect.x, frame.rect.y, frame.rect.width, frame.rect.height);
    for (const LineLayout& line : frame.lines) {
      out += fmt::format(
          "    <div class=\"vmr-line\"{} style=\"position: absolute; top: {:.2f}pt; left: 0; "
          "right: 0; height: {:.2f}pt; line-height: {:.2f}pt;{}\">{}</div>\n",
          line.is_rtl ? "" : " dir=\"ltr\"", std::max(0.0f, line.baseline_y - line.height),
          line.height, line.height, font_declaration(line), escape_html_text(line.text));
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

// typeset [--pages-json] [--html] [--fonts DIR]
// The document on stdin typeset into pages, its page setup read from its own
// settings: one summary line per page (index, frames, lines, diagnostics),
// or the pages as JSON, or the paginated HTML at the first page's size.
// --fonts registers the user fonts of a folder first, as the session does.
#include <fmt/format.h>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "probe.hpp"
#include "read_document.hpp"
#include "vmr/json/writer.hpp"
#include "vmr/typeset/fonts/font_store.hpp"
#include "vmr/typeset/pages/paginated_html.hpp"
#include "vmr/typeset/typeset_document.hpp"

namespace {

namespace ts = vmr::typeset;

void write_rect(vmr::json::Writer& w, const ts::Rect& r) {
  w.begin_object();
  w.plain_key("x");
  w.f32_value(r.x);
  w.plain_key("y");
  w.f32_value(r.y);
  w.plain_key("width");
  w.f32_value(r.width);
  w.plain_key("height");
  w.f32_value(r.height);
  w.end_object();
}

void write_line(vmr::json::Writer& w, const ts::LineLayout& line) {
  w.begin_object();
  w.plain_key("line_index");
  w.uint_value(line.line_index);
  w.plain_key("text");
  w.string_value(line.text);
  w.plain_key("baseline_y");
  w.f32_value(line.baseline_y);
  w.plain_key("height");
  w.f32_value(line.height);
  w.plain_key("width");
  w.f32_value(line.width);
  w.plain_key("is_rtl");
  w.bool_value(line.is_rtl);
  w.plain_key("is_drop_cap");
  w.bool_value(line.is_drop_cap);
  w.plain_key("glyph_count");
  w.uint_value(line.glyphs.size());
  w.plain_key("fonts");
  w.begin_array();
  for (const std::string& font : line.fonts) w.string_value(font);
  w.end_array();
  w.end_object();
}

void write_page(vmr::json::Writer& w, const ts::PageLayout& page) {
  w.begin_object();
  w.plain_key("page_index");
  w.uint_value(page.page_index);
  w.plain_key("page_number_gematria");
  w.string_value(page.page_number_gematria);
  w.plain_key("is_blank");
  w.bool_value(page.is_blank);
  w.plain_key("dimensions"), write_rect(w, page.dimensions);
  if (page.break_token) {
    w.plain_key("break_token");
    w.begin_object();
    w.plain_key("section_index");
    w.uint_value(page.break_token->section_index);
    w.plain_key("paragraph_index");
    w.uint_value(page.break_token->paragraph_index);
    w.plain_key("char_offset");
    w.uint_value(page.break_token->char_offset);
    w.end_object();
  }
  w.plain_key("frames");
  w.begin_array();
  for (const ts::FrameLayout& frame : page.frames) {
    w.begin_object();
    w.plain_key("frame_id");
    w.string_value(frame.frame_id);
    w.plain_key("flow_id");
    w.string_value(frame.flow_id);
    w.plain_key("rect"), write_rect(w, frame.rect);
    w.plain_key("lines");
    w.begin_array();
    for (const ts::LineLayout& line : frame.lines) write_line(w, line);
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.plain_key("column_rules");
  w.begin_array();
  for (const ts::ColumnRule& rule : page.column_rules) {
    w.begin_array();
    for (const float v : rule) w.f32_value(v);
    w.end_array();
  }
  w.end_array();
  w.plain_key("diagnostics");
  w.begin_array();
  for (const ts::LayoutDiagnostic& d : page.diagnostics) {
    w.begin_object();
    w.plain_key("code");
    w.string_value(d.code);
    w.plain_key("message");
    w.string_value(d.message);
    w.plain_key("page_index");
    w.uint_value(d.page_index);
    w.end_object();
  }
  w.end_array();
  w.plain_key("images");
  w.begin_array();
  for (const ts::ImagePlacement& image : page.images) {
    w.begin_object();
    w.plain_key("asset_path");
    w.string_value(image.asset_path);
    w.plain_key("rect"), write_rect(w, image.rect);
    w.end_object();
  }
  w.end_array();
  w.plain_key("ornaments");
  w.begin_array();
  for (const ts::OrnamentPlacement& ornament : page.ornaments) {
    w.begin_object();
    w.plain_key("ornament_id");
    w.string_value(ornament.ornament_id);
    w.plain_key("rect"), write_rect(w, ornament.rect);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

int run_typeset(vmr::probe::Args args) {
  bool pages_json = false;
  bool html = false;
  std::optional<std::filesystem::path> fonts;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--pages-json") {
      pages_json = true;
    } else if (args[i] == "--html") {
      html = true;
    } else if (args[i] == "--fonts" && i + 1 < args.size()) {
      fonts = std::filesystem::path(args[++i]);
    } else {
      return vmr::probe::usage_error(fmt::format("typeset: unknown argument {}", args[i]));
    }
  }
  if (pages_json && html) return vmr::probe::usage_error("typeset takes --pages-json or --html");
  const auto document = vmr::probe::read_document_on_stdin();
  if (!document) return 1;
  ts::FontStore store = ts::build_font_store();
  if (fonts) {
    for (const ts::FontRegistration& r : ts::register_fonts(store, *fonts)) {
      if (!std::holds_alternative<ts::FontAnalysis>(r.outcome))
        std::cerr << "vmr-probe: font not registered: " << r.path.string() << '\n';
    }
  }
  ts::TypesetEngine engine(ts::read_page_setup(*document), std::move(store));
  engine.set_keeps_layouts(false);  // one run: nothing reads the cache again
  const auto pages = ts::typeset_document(engine, *document);
  if (html) {
    std::cout << ts::render_paginated_html(pages);
    return 0;
  }
  if (pages_json) {
    std::string out;
    vmr::json::Writer w(out, vmr::json::Layout::kPretty);
    w.begin_array();
    for (const ts::PageLayout& page : pages) write_page(w, page);
    w.end_array();
    std::cout << out << '\n';
    return 0;
  }
  for (const ts::PageLayout& page : pages) {
    std::size_t lines = 0;
    for (const ts::FrameLayout& frame : page.frames) lines += frame.lines.size();
    std::cout << fmt::format("page {} frames {} lines {} diagnostics {}{}\n", page.page_index,
                             page.frames.size(), lines, page.diagnostics.size(),
                             page.is_blank ? " blank" : "");
  }
  return 0;
}

}  // namespace

VMR_PROBE_COMMAND("typeset", "[--pages-json] [--html] [--fonts DIR]", run_typeset);

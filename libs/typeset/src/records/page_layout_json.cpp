/*
 * Describes the pieces of a typeset page as record tables and writes a list of pages as a JSON
 * array. For the answer layout, write_answer_pages writes the pages in parallel batches, digests
 * each text and joins the results in page order. A page whose digest the reader already has
 * becomes a null. KeptPageDigests carries digests from one write to the next, for one glyph form
 * at a time and under its own mutex, so that a page the reader holds need not be written again to
 * learn its digest.
 */
#include "records/page_layout_json.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "records/siphash.hpp"
#include "vmr/typeset/records/page_answer.hpp"

#include "vmr/json/tree_writer.hpp"

namespace vmr::typeset {

using json::defaulted;
using json::required;

// Each table in this group of functions is a function-local static: built on the first call, then
// shared by reference for the rest of the process. C++ makes that first call thread-safe, which
// matters because pages are written from several pool threads at once.
const json::RecordDescriptor<Rect>& rect_descriptor() {
  using R = Rect;
  static const json::RecordDescriptor<R> d("struct Rect", {
                                                              required<&R::x>("x"),
                                                              required<&R::y>("y"),
                                                              required<&R::width>("width"),
                                                              required<&R::height>("height"),
                                                          });
  return d;
}

const json::RecordDescriptor<DiagnosticWaiver>& diagnostic_waiver_descriptor() {
  using R = DiagnosticWaiver;
  static const json::RecordDescriptor<R> d(
      "struct DiagnosticWaiver", {
                                     required<&R::code>("code"),
                                     required<&R::reason>("reason"),
                                     defaulted<&R::approved_by>("approved_by").null_when_absent(),
                                 });
  return d;
}

const json::RecordDescriptor<LayoutDiagnostic>& layout_diagnostic_descriptor() {
  using R = LayoutDiagnostic;
  static const json::RecordDescriptor<R> d(
      "struct LayoutDiagnostic",
      {
          required<&R::code>("code"),
          required<&R::severity>("severity"),
          required<&R::message>("message"),
          required<&R::page_index>("page_index"),
          defaulted<&R::bottom_delta_pt>("bottom_delta_pt").omit_when_absent(),
          defaulted<&R::waiver>("waiver").omit_when_absent(),
      });
  return d;
}

// The two dpi values are stored fields that make_image_placement derives from the pixel size and
// the rect; writing does not work them out again, so code that changes the rect must refresh them
// as well.
const json::RecordDescriptor<ImagePlacement>& image_placement_descriptor() {
  using R = ImagePlacement;
  static const json::RecordDescriptor<R> d(
      "struct ImagePlacement", {
                                   required<&R::asset_path>("asset_path"),
                                   required<&R::rect>("rect"),
                                   required<&R::intrinsic_width_px>("intrinsic_width_px"),
                                   required<&R::intrinsic_height_px>("intrinsic_height_px"),
                                   required<&R::effective_dpi_x>("effective_dpi_x"),
                                   required<&R::effective_dpi_y>("effective_dpi_y"),
                                   defaulted<&R::paragraph_id>("paragraph_id").omit_when_absent(),
                               });
  return d;
}

const json::RecordDescriptor<OrnamentPlacement>& ornament_placement_descriptor() {
  using R = OrnamentPlacement;
  static const json::RecordDescriptor<R> d(
      "struct OrnamentPlacement", {
                                      required<&R::ornament_id>("ornament_id"),
                                      defaulted<&R::asset_path>("asset_path").omit_when_absent(),
                                      required<&R::rect>("rect"),
                                      required<&R::color>("color"),
                                  });
  return d;
}

const json::RecordDescriptor<PositionedGlyph>& positioned_glyph_descriptor() {
  using R = PositionedGlyph;
  // The dilation stays out of the answer: the advance already holds it.
  static const json::RecordDescriptor<R> d(
      "struct PositionedGlyph", {
                                    required<&R::glyph_id>("glyph_id"),
                                    required<&R::cluster>("cluster"),
                                    required<&R::x>("x"),
                                    required<&R::y>("y"),
                                    required<&R::width>("width"),
                                    required<&R::height>("height"),
                                    required<&R::character>("character"),  // null for none
                                    required<&R::font_index>("font_index"),
                                    defaulted<&R::color_index>("color_index").omit_when_default(),
                                    defaulted<&R::underline>("underline").omit_when_default(),
                                    defaulted<&R::italic>("italic").omit_when_default(),
                                    defaulted<&R::bold>("bold").omit_when_default(),
                                    defaulted<&R::fallback>("fallback").omit_when_default(),
                                });
  return d;
}

const json::RecordDescriptor<VisualRun>& visual_run_descriptor() {
  using R = VisualRun;
  static const json::RecordDescriptor<R> d(
      "struct VisualRun", {
                              required<&R::text>("text"),
                              required<&R::font_family>("font_family"),
                              required<&R::font_size_pt>("font_size_pt"),
                              required<&R::font_weight>("font_weight"),
                              defaulted<&R::italic>("italic").omit_when_default(),
                              defaulted<&R::underline>("underline").omit_when_default(),
                              required<&R::color_css>("color_css"),
                              required<&R::color>("color"),
                          });
  return d;
}

// paragraph_id is marked null_when_absent here, whereas image placements and break tokens mark
// theirs omit_when_absent, so a reader must not expect one convention for all records.
const json::RecordDescriptor<LineLayout>& line_layout_descriptor() {
  using R = LineLayout;
  static const json::RecordDescriptor<R> d(
      "struct LineLayout", {
                               required<&R::line_index>("line_index"),
                               defaulted<&R::paragraph_id>("paragraph_id").null_when_absent(),
                               required<&R::baseline_y>("baseline_y"),
                               required<&R::height>("height"),
                               required<&R::width>("width"),
                               required<&R::glyphs>("glyphs"),
                               required<&R::text>("text"),
                               required<&R::is_rtl>("is_rtl"),
                               required<&R::fonts>("fonts"),
                               required<&R::is_drop_cap>("is_drop_cap"),
                               required<&R::x_offset>("x_offset"),
                               defaulted<&R::colors>("colors").omit_when_empty(),
                               defaulted<&R::visual_runs>("visual_runs").omit_when_empty(),
                           });
  return d;
}

const json::RecordDescriptor<FrameLayout>& frame_layout_descriptor() {
  using R = FrameLayout;
  static const json::RecordDescriptor<R> d("struct FrameLayout",
                                           {
                                               required<&R::frame_id>("frame_id"),
                                               required<&R::flow_id>("flow_id"),
                                               required<&R::rect>("rect"),
                                               required<&R::lines>("lines"),
                                           });
  return d;
}

const json::RecordDescriptor<BreakToken>& break_token_descriptor() {
  using R = BreakToken;
  static const json::RecordDescriptor<R> d(
      "struct BreakToken", {
                               required<&R::section_index>("section_index"),
                               required<&R::paragraph_index>("paragraph_index"),
                               required<&R::char_offset>("char_offset"),
                               defaulted<&R::paragraph_id>("paragraph_id").omit_when_absent(),
                           });
  return d;
}

// The digests are taken over the text that this table and the nested ones produce, so a change to
// a key or to an omission rule changes the digest of the pages it touches.
const json::RecordDescriptor<PageLayout>& page_layout_descriptor() {
  using R = PageLayout;
  static const json::RecordDescriptor<R> d(
      "struct PageLayout", {
                               required<&R::page_index>("page_index"),
                               required<&R::page_number_gematria>("page_number_gematria"),
                               required<&R::dimensions>("dimensions"),
                               required<&R::frames>("frames"),
                               defaulted<&R::break_token>("break_token").null_when_absent(),
                               required<&R::is_blank>("is_blank"),
                               defaulted<&R::column_rules>("column_rules").omit_when_empty(),
                               defaulted<&R::diagnostics>("diagnostics").omit_when_empty(),
                               defaulted<&R::images>("images").omit_when_empty(),
                               defaulted<&R::ornaments>("ornaments").omit_when_empty(),
                           });
  return d;
}

namespace {

// The page with each line's glyphs cut to the first. Lines share their other
// lists with the original, so the copy costs the page's small fields and
// texts.
PageLayout with_first_glyphs(const PageLayout& page) {
  // The copy is needed because the caller's page is const and still in use. Only the copy's lines
  // get new glyph lists.
  PageLayout cut = page;
  for (FrameLayout& frame : cut.frames) {
    for (LineLayout& line : frame.lines) {
      // The size test also covers the empty line, where front() would be undefined; a line with
      // one glyph is already as short as wanted. The list is replaced and not edited in place,
      // since other lists are shared with the original page.
      if (line.glyphs.size() > 1) line.glyphs = GlyphList({line.glyphs.front()});
    }
  }
  return cut;
}

}  // namespace

// Keyed per process, so that no document can be made to give two different
// page texts the same digest.
std::uint64_t answer_text_digest(std::string_view text) {
  // The keys are drawn once, by whichever thread comes first, and then stay fixed. A digest
  // therefore means something only within this process: one that a reader brings from an earlier
  // run will practically never match, and its page is simply written in full.
  static const std::array<std::uint64_t, 2> keys = [] {
    std::random_device device;
    // random_device yields 32 bits a call, so two draws are joined to fill one 64-bit key.
    const auto word = [&] { return (std::uint64_t{device()} << 32) ^ device(); };
    return std::array<std::uint64_t, 2>{word(), word()};
  }();
  return siphash13(text, keys[0], keys[1]);
}

// Gives nothing when the digests belong to the other glyph form, when the page is out of range, or
// when no digest has been kept for it. The lock is needed because pool threads call find and keep
// at the same time.
std::optional<std::uint64_t> KeptPageDigests::find(std::size_t page, GlyphForm form) const {
  const std::lock_guard lock(mutex_);
  if (form != form_ || page >= digests_.size()) return std::nullopt;
  return digests_[page];
}

void KeptPageDigests::keep(std::size_t page, GlyphForm form, std::uint64_t digest) {
  const std::lock_guard lock(mutex_);
  // This test comes before switch_form, so a page out of range cannot wipe the digests of the
  // present form.
  if (page >= digests_.size()) return;
  switch_form(form);
  digests_[page] = digest;
}

// Digests of another form are of no use to this one: they go.
void KeptPageDigests::switch_form(GlyphForm form) {
  // Takes no lock itself: the caller must already hold mutex_, as keep and carry do. Locking here
  // again would lock the same mutex twice.
  if (form == form_) return;
  for (auto& d : digests_) d.reset();
  form_ = form;
}

// Copies the digest of page `from` in other to page `to` here. The digest is not checked against
// any text, so this holds only where both pages write the same text.
void KeptPageDigests::carry(const KeptPageDigests& other, std::size_t from, std::size_t to) {
  // scoped_lock takes both mutexes without deadlock even if another thread carries in the opposite
  // direction. other must be a different object, or one mutex would be locked twice.
  const std::scoped_lock lock(mutex_, other.mutex_);
  // With nothing to carry, the function leaves before switch_form, so the digests already here
  // survive.
  if (from >= other.digests_.size() || to >= digests_.size() || !other.digests_[from]) return;
  switch_form(other.form_);
  digests_[to] = other.digests_[from];
}

// Pages are written apart on the pool's threads, a batch at a time so that
// only one batch's texts are held beside the answer, and joined in order.
// The digests are taken on the pool too; a page whose kept digest the
// reader holds is not written at all.
json::WriteStatus write_answer_pages(json::Writer& w, std::span<const PageLayout> pages,
                                     GlyphForm form, KeptPageDigests* kept,
                                     AnswerPageDigests* against) {
  // The plain path writes straight into w, one page after another. It serves other layouts, where
  // kept and against play no part, and lists of fewer than two pages that need no digests, where
  // the pool would gain nothing.
  if (w.layout() != json::Layout::kAnswer || (pages.size() < 2 && !kept && !against)) {
    w.begin_array();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      auto s = form == GlyphForm::kAll ? PageLayoutReader::write(w, pages[i])
                                       : PageLayoutReader::write(w, with_first_glyphs(pages[i]));
      if (!s) return json::in_element(std::move(s), i);
    }
    w.end_array();
    return {};
  }
  // 130 pages go out in batches of 64, 64 and 2. The three vectors hold one slot for each page of
  // a batch and are used again by the next batch.
  const std::size_t batch = 64;
  std::vector<std::string> texts(std::min(batch, pages.size()));
  std::vector<std::uint64_t> digests(texts.size());
  std::vector<json::WriteStatus> status(texts.size());
  const bool digest = kept || against;
  // Emptied once and then filled in page order, so that entry i is the digest of page i.
  if (against) against->digests.clear();
  // Whether the reader holds page i as it is now.
  const auto held = [&](std::size_t i, std::uint64_t d) {
    // Pages beyond the end of since are new to the reader and count as not held.
    return against && i < against->since.size() && against->since[i] == d;
  };
  w.begin_array();
  for (std::size_t first = 0; first < pages.size(); first += batch) {
    const std::size_t count = std::min(batch, pages.size() - first);
    // Each task touches only slot k of the vectors, so these need no lock. Only kept is shared
    // between tasks, and it locks itself.
    tbb::parallel_for(std::size_t{0}, count, [&](std::size_t k) {
      status[k] = json::WriteStatus{};
      texts[k].clear();
      // A kept digest is trusted without looking at the page, so whoever owns kept must see to it
      // that it still belongs to the page's present content.
      const std::optional<std::uint64_t> known = kept ? kept->find(first + k, form) : std::nullopt;
      // A known digest alone is not enough: if the reader holds something else, the text itself is
      // needed and the page is written below.
      if (known && held(first + k, *known)) {
        digests[k] = *known;
        return;
      }
      json::Writer page_writer(texts[k], w.layout());
      const PageLayout& page = pages[first + k];
      status[k] = form == GlyphForm::kAll
                      ? PageLayoutReader::write(page_writer, page)
                      : PageLayoutReader::write(page_writer, with_first_glyphs(page));
      // A failed page leaves its digest slot unset and keeps nothing; the joining loop returns at
      // its status before it would use either.
      if (!status[k]) return;
      // Hashing is skipped when neither kept nor against was given, since nobody would read the
      // result.
      digests[k] = digest ? answer_text_digest(texts[k]) : 0;
      if (kept && !known) kept->keep(first + k, form, digests[k]);
    });
    // Here first is 0, so k is also the page index that held expects. A held page counts as the
    // four bytes of null, and each page gets one more for its separator.
    if (first == 0) {  // the whole answer's room, guessed from the first batch
      std::size_t bytes = 0;
      for (std::size_t k = 0; k < count; ++k)
        bytes += (held(k, digests[k]) ? 4 : texts[k].size()) + 1;
      // With 64 texts of 999 bytes, bytes is 64,000; for 200 pages that reserves 1,000 * 200 plus
      // 8,000 to spare. A wrong guess costs only a reallocation or some unused room. count is at
      // least 1 inside this loop, so the division is sound.
      w.buffer().reserve(w.buffer().size() + bytes / count * pages.size() + bytes / 8);
    }
    for (std::size_t k = 0; k < count; ++k) {
      // The error reported is that of the lowest failing page, whichever task failed first in
      // time, with its index in the whole list. Earlier pages are already in w and the array stays
      // open, so the caller must discard the output.
      if (!status[k]) return json::in_element(std::move(status[k]), first + k);
      if (against) against->digests.push_back(digests[k]);
      // This also catches a page that had no kept digest: it was written to learn its digest, and
      // the text is dropped if the reader turns out to hold it. The null keeps later pages at
      // their positions in the array.
      if (held(first + k, digests[k]))
        w.null_value();
      else
        w.written_value(texts[k]);
    }
  }
  w.end_array();
  return {};
}

}  // namespace vmr::typeset

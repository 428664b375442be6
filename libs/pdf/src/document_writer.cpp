/*
 * Writes laid-out pages as a PDF/X file in one forward pass, handing bytes to the caller's output
 * after each window of pages. Opening writes the header and the Info dictionary; adding pages
 * writes inks, images, contents and page objects; finishing writes what depends on the whole
 * document, such as fonts, shared resources, the page tree and the catalog. One state object
 * carries object numbers, font usage and the first failure between these calls. The in-memory
 * functions run the same sequence against a byte vector.
 */
#include "vmr/pdf/document_writer.hpp"

#include <fmt/format.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <future>
#include <utility>
#include <limits>
#include <stdexcept>

#include "document_metadata.hpp"
#include "flate_stream.hpp"
#include "fnv1a.hpp"
#include "font_objects.hpp"
#include "glyph_pass.hpp"
#include "image_pass.hpp"
#include "page_content.hpp"
#include "vmr/base/white_space.hpp"
#include "vmr/pdf/object_writer.hpp"
#include "vmr/pdf/pdf_date.hpp"
#include "vmr/pdf/spot_colors.hpp"

namespace vmr::pdf {
namespace {

constexpr std::int32_t kCatalogObject = 1;
constexpr std::int32_t kPagesObject = 2;
constexpr float kDefaultPageWidth = 595.28f;
constexpr float kDefaultPageHeight = 841.89f;
constexpr std::size_t kIdSampleBytes = 256;
// Pages whose streams are made side by side before they are written.
constexpr std::size_t kPageWindow = 64;

// NaN, infinite, zero and negative values all give the fallback.
float usable(float v, float otherwise) {
  return std::isfinite(v) && v > 0 ? v : otherwise;
}

PageBoxes page_boxes(const typeset::PageLayout& page, const PdfDocumentConfig& config) {
  const float b = usable(config.bleed_pt, 0);
  const float m = usable(config.marks_offset_pt, 0);
  // The trim box is inset by the larger of bleed and marks offset. With bleed 9, offset 20 and a
  // 100 by 200 page, the trim is 20, 20, 120, 220, the bleed 11, 11, 129, 229 and the media 0, 0,
  // 140, 240.
  const float margin = std::max(b, m);
  const float w = usable(page.dimensions.width, kDefaultPageWidth);
  const float h = usable(page.dimensions.height, kDefaultPageHeight);
  PageBoxes boxes;
  boxes.trim = {margin, margin, margin + w, margin + h};
  boxes.bleed = {margin - b, margin - b, b + (margin + w), b + (margin + h)};
  // The media box's far edges are summed in another order than the bleed
  // box's and may come out one rounding short of them (bleed without marks
  // makes the two boxes equal): the media box never ends inside the bleed.
  boxes.media = {0, 0, std::max(w + (margin + margin), boxes.bleed[2]),
                 std::max(h + (margin + margin), boxes.bleed[3])};
  boxes.crop = boxes.media;
  return boxes;
}

DocumentTexts document_texts(const PdfDocumentConfig& config) {
  DocumentTexts texts;
  texts.title = std::string(utf8::trim_white_space(config.title));
  // A title of nothing but white space counts as missing.
  if (texts.title.empty()) texts.title = std::string(kDefaultTitle);
  texts.author = config.author;
  texts.creation = config.creation_date.value_or(std::string(kDefaultDateText));
  // Without a modification date the creation text is used, which may itself be the default.
  texts.modification = config.modification_date.value_or(texts.creation);
  return texts;
}

// What the file identifier absorbs of a page's content: its length as eight
// bytes little-endian, then its first and its last (at most) 256 bytes.
std::string id_sample(std::string_view content) {
  std::string sample;
  const std::uint64_t length = content.size();
  for (std::size_t i = 0; i < 8; ++i) sample += static_cast<char>(length >> (8 * i));
  // Content shorter than 512 bytes has overlapping ends: 300 bytes give a sample of 8 + 256 + 256
  // bytes. Empty content gives the eight length bytes alone.
  const std::size_t n = std::min(content.size(), kIdSampleBytes);
  sample += content.substr(0, n);
  sample += content.substr(content.size() - n);
  return sample;
}

// A page's content stream made ahead of writing: the stream's data (deflated
// when asked) and the identifier's sample of the uncompressed bytes.
struct PreparedContent {
  std::string data;
  std::string id_sample;
  std::optional<float> unwritable;  // the first number of the page a PDF cannot hold
};

PreparedContent prepare_content(const typeset::PageLayout& page, const PdfDocumentConfig& config,
                                const PageContentContext& context) {
  const PageBoxes boxes = page_boxes(page, config);
  // The result is dropped: this clears what earlier work left behind, so that the second call
  // below reports a number of this page only.
  take_unwritable_real();
  // The boxes are formatted just to have their numbers checked, before anything of the page is
  // written. The crop box is a copy of the media box and needs no check of its own.
  for (const Box* box : {&boxes.media, &boxes.bleed, &boxes.trim}) real_array(*box);
  std::string content = build_page_content(page, boxes, context);
  PreparedContent out;
  out.unwritable = take_unwritable_real();
  // Sampled before the next line, which may move the content away. Sampling the plain bytes also
  // makes the identifier independent of compression.
  out.id_sample = id_sample(content);
  out.data = config.compress_streams ? deflate_page_stream(content) : std::move(content);
  return out;
}

// The hash arrives by value, so the caller's copy stays as it was. Its state after the texts fills
// the first eight bytes, and the state after three more characters fills the other eight, both
// with the high byte first.
FileId file_id(Fnv1a hash, const DocumentTexts& texts) {
  hash.add(texts.title);
  hash.add(texts.creation);
  hash.add(texts.modification);
  const std::uint64_t h1 = hash.value();
  hash.add(std::string_view("vmr"));
  const std::uint64_t h2 = hash.value();
  FileId id{};
  for (std::size_t i = 0; i < 8; ++i) {
    id[i] = static_cast<std::uint8_t>(h1 >> (56 - 8 * i));
    id[8 + i] = static_cast<std::uint8_t>(h2 >> (56 - 8 * i));
  }
  return id;
}

std::string box_text(const Box& box) {
  return real_array(box);
}

// type0 runs parallel to fonts: entry i is the object number of font i. Font is present even when
// empty, while ColorSpace and XObject are left out when there is nothing to list.
std::string resources_text(const std::vector<PdfFontResource>& fonts,
                           const std::vector<std::int32_t>& type0, const SpotColorTable& spots,
                           const WrittenImages& images) {
  Dict font_dict;
  for (std::size_t i = 0; i < fonts.size(); ++i)
    font_dict.reference(fonts[i].resource_name, type0[i]);
  Dict resources;
  resources.raw("Font", font_dict.empty() ? "<< >>" : font_dict.str());
  if (!spots.empty()) {
    Dict spaces;
    for (const auto& [ink, entry] : spots)
      spaces.reference(entry.resource_name, entry.object_number);
    resources.raw("ColorSpace", spaces.str());
  }
  if (!images.empty()) {
    Dict objects;
    for (const auto& [path, image] : images)
      objects.reference(image.resource_name, image.object_number);
    resources.raw("XObject", objects.str());
  }
  return resources.str();
}

}  // namespace

PdfDocumentConfig default_pdf_document_config() {
  return PdfDocumentConfig{};
}

std::string PdfWriteError::display() const {
  switch (kind) {
    case PdfWriteErrorKind::UnregisteredFont:
      return fmt::format("font '{}' used by the layout is not registered", font);
    // Leaves the switch for the return at the end, which also serves as the function's result
    // after the last case.
    case PdfWriteErrorKind::FontEmbedding:
      break;
    case PdfWriteErrorKind::UnwritableNumber:
      return fmt::format("page {} holds a number a PDF file cannot hold: {}", page, message);
  }
  return fmt::format("font '{}' could not be embedded: {}", font, message);
}

namespace {

// Object 4 is the resources dictionary every page shares, written after the
// last page, when every font, ink and image of the file is known.
constexpr std::int32_t kResourcesObject = 4;

std::string kids_array(const std::vector<std::int32_t>& page_objects) {
  std::string kids = "[";
  for (std::size_t i = 0; i < page_objects.size(); ++i) {
    if (i > 0) kids += ' ';
    append_reference(kids, page_objects[i]);
  }
  kids += ']';
  return kids;
}

}  // namespace

// What one open file needs between calls. It refers to the caller's config and output without
// owning them, so both must outlive the writer.
struct PdfStreamWriter::State {
  State(const PdfDocumentConfig& c, PdfOutput& o, FontResources f)
      : config(c), output(o), fonts(std::move(f)), texts(document_texts(c)) {
    context.crop_marks = config.crop_marks;
    context.registration_marks = config.registration_marks;
    context.page_numbers = config.page_numbers;
    context.condition = config.output_condition;
    // The context points at members of this same object, so a State must stay at its address. The
    // writer holds it through a unique_ptr and moves only the pointer.
    context.spots = &spots;
    context.images = &images;
    context.ornament_assets = &config.ornament_assets;
    context.fonts = &fonts.resources;
    context.usage = &fonts.usage;
    context.fallback_cmap = &fonts.fallback_cmap;
    context.mark_shifts = &fonts.mark_shifts;
    // The output profile does not depend on the pages: it is made while
    // they are, instead of after the last one.
    const OutputCondition condition = config.output_condition;
    const bool compress = config.compress_streams;
    // The task captures copies and touches nothing of the State. If the writer is dropped early,
    // the future's destructor waits for the task to end.
    profile = std::async(std::launch::async,
                         [condition, compress] { return output_profile_stream(condition, compress); });
  }

  const PdfDocumentConfig& config;
  PdfOutput& output;
  FontResources fonts;
  // Settled once at opening, so that the Info dictionary, the XMP packet and the identifier use
  // the same texts.
  const DocumentTexts texts;
  ObjectWriter writer;
  // The next free object number. Numbers 1 to 4 are fixed for catalog, page tree, Info and
  // resources, so counting starts at 5.
  std::int32_t next = kResourcesObject + 1;
  SpotColorTable spots;
  WrittenImages images;
  ImagePixelBudget image_budget;
  PageContentContext context;
  std::future<OutputProfileStream> profile;
  // Object numbers in page order; they become the page tree's kids, and their count gives the page
  // numbers in errors.
  std::vector<std::int32_t> page_objects;
  std::vector<std::string> id_samples;  // by page: what the file identifier absorbs
  std::optional<PdfWriteError> failure;  // the first, which every later call returns
  bool finished = false;

  void flush() {
    writer.flush_to([this](std::string_view bytes) { output.write(bytes); });
  }

  // The first failure so far, which every later call returns.
  std::expected<void, PdfWriteError> settle() const {
    if (failure) return std::unexpected(*failure);
    return {};
  }

  // owned is either empty or a writable view of the same pages, index for index. An earlier
  // failure is returned before the check for a finished file, so a failed writer reports its error
  // instead of throwing.
  std::expected<void, PdfWriteError> add_now(std::span<const typeset::PageLayout> pages,
                                             std::span<typeset::PageLayout> owned) {
    if (auto settled = settle(); !settled) return settled;
    if (finished) throw std::logic_error("pages added to a finished PDF");
    auto added = add(pages, owned);
    // Kept because the failed window may already have used up object numbers and put objects in
    // the writer, so later pages could not continue the file.
    if (!added) failure = added.error();
    return added;
  }

  // The writer's parallel loops run isolated: a caller that is itself a task
  // of the thread pool never has its own work, or another caller's, run
  // inside them.
  std::expected<void, PdfWriteError> add(std::span<const typeset::PageLayout> pages,
                                         std::span<typeset::PageLayout> owned) {
    return tbb::this_task_arena::isolate([&]() -> std::expected<void, PdfWriteError> {
      for (std::size_t start = 0; start < pages.size(); start += kPageWindow) {
        // The last window may be short: 150 pages run as 64, 64 and 22.
        const std::size_t n = std::min(kPageWindow, pages.size() - start);
        auto written = add_window(pages.subspan(start, n),
                                  owned.empty() ? owned : owned.subspan(start, n));
        if (!written) return written;
      }
      return {};
    });
  }

  // Once the window's fonts, inks and images are known its pages are
  // independent: they are built and deflated side by side, then written in
  // page order, so the bytes do not depend on the scheduling. Pages the
  // writer owns lose their lines as soon as their stream is made.
  std::expected<void, PdfWriteError> add_window(std::span<const typeset::PageLayout> pages,
                                                std::span<typeset::PageLayout> owned) {
    // Comes first, so that a font error stops the window before any of its objects is written.
    if (auto marked = mark_pages(fonts, pages, config.page_numbers); !marked) return marked;
    // Inks first met in this window get numbers from here up. Those with lower numbers were
    // written by an earlier window and must not be written again.
    const std::int32_t first_space = next;
    for (const typeset::PageLayout& page : pages) {
      for (const typeset::FrameLayout& frame : page.frames)
        for (const typeset::LineLayout& line : frame.lines)
          for (const core::Color& color : line.colors)
            register_color_resource(config.output_condition, color, spots, next);
      for (const typeset::OrnamentPlacement& ornament : page.ornaments)
        register_color_resource(config.output_condition, ornament.color, spots, next);
    }
    for (const auto& [ink, entry] : spots)
      if (entry.object_number >= first_space)
        writer.object(entry.object_number, separation_color_space(ink, entry));
    write_image_pass(writer, next, pages, config.image_assets, config.pdfx4,
                     config.output_condition, images, image_budget);

    std::vector<PreparedContent> contents(pages.size());
    // Spots and images have to be complete before this loop, since the tasks share them through
    // the context without a lock. Each task writes only to its own index.
    tbb::parallel_for(std::size_t{0}, pages.size(), [&](std::size_t i) {
      contents[i] = prepare_content(pages[i], config, context);
      // Only the frames go; the dimensions are needed again for the page boxes below.
      if (!owned.empty()) owned[i].frames = {};
    });
    // The whole window is checked before its first page is written, and the lowest bad page is the
    // one reported. Its number counts from 1 across windows: with 64 pages written, index 2 is
    // page 67.
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (const auto bad = contents[i].unwritable)
        return std::unexpected(PdfWriteError{PdfWriteErrorKind::UnwritableNumber, {},
                                             fmt::format("{}", *bad),
                                             page_objects.size() + i + 1});
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // Tested before the addition, because overflowing a signed integer is undefined.
      if (next > std::numeric_limits<std::int32_t>::max() - 4)
        throw std::length_error("too many PDF objects");
      const std::int32_t p = next;
      // A page takes two numbers: p for the page object and p + 1 for its contents.
      next += 2;
      page_objects.push_back(p);
      const PageBoxes boxes = page_boxes(pages[i], config);
      PreparedContent& content = contents[i];
      id_samples.push_back(std::move(content.id_sample));
      write_stream_payload(writer, p + 1, content.data, config.compress_streams);
      // Frees the stream now, so the window's memory shrinks as its pages are written.
      content = {};
      writer.object(p, Dict()
                           .name("Type", "Page")
                           .reference("Parent", kPagesObject)
                           .raw("MediaBox", box_text(boxes.media))
                           .raw("BleedBox", box_text(boxes.bleed))
                           .raw("TrimBox", box_text(boxes.trim))
                           .raw("CropBox", box_text(boxes.crop))
                           .reference("Resources", kResourcesObject)
                           .reference("Contents", p + 1)
                           .str());
    }
    flush();
    return {};
  }

  std::expected<std::uint64_t, PdfWriteError> finish() {
    // An empty document is one A4 page.
    if (page_objects.empty()) {
      std::vector<typeset::PageLayout> substitute(1);
      substitute.back().dimensions = {0, 0, kDefaultPageWidth, kDefaultPageHeight};
      // Calls add and not add_now, which would throw here because finished is already set.
      if (auto added = add(substitute, {}); !added) {
        failure = added.error();
        return std::unexpected(added.error());
      }
    }
    // Subsetting waits for the last page, when the glyphs in use are known. It must precede the
    // identifier, which absorbs the subsets' font names.
    if (auto subset = subset_fonts(fonts); !subset) {
      failure = subset.error();
      return std::unexpected(subset.error());
    }
    const std::vector<std::int32_t> type0 =
        write_font_objects(writer, fonts.resources, next, config.compress_streams);
    writer.object(kResourcesObject, resources_text(fonts.resources, type0, spots, images));
    writer.object(kPagesObject,
                  Dict()
                      .name("Type", "Pages")
                      .integer("Count", static_cast<std::int64_t>(page_objects.size()))
                      .raw("Kids", kids_array(page_objects))
                      .str());

    // The output profile; the identifier is complete here. Then the XMP packet.
    const std::int32_t profile_object = next++;
    // get() waits for the background task, rethrows what it threw, and can be called only once.
    write_output_profile(writer, profile_object, profile.get());
    Fnv1a id_hash;
    for (const PdfFontResource& font : fonts.resources) id_hash.add(font.subset.base_font);
    for (const std::string& sample : id_samples) id_hash.add(sample);
    const FileId id = file_id(id_hash, texts);
    // Stays empty without PDF/X-4, and then neither the packet nor the catalog's Metadata key is
    // written.
    std::optional<std::int32_t> metadata;
    if (config.pdfx4) {
      metadata = next++;
      writer.stream(*metadata, xmp_packet(texts, id),
                    Dict().name("Type", "Metadata").name("Subtype", "XML"));
    }

    // The catalog and the cross-reference table.
    Dict catalog;
    catalog.name("Type", "Catalog").reference("Pages", kPagesObject);
    if (metadata) catalog.reference("Metadata", *metadata);
    catalog.raw("OutputIntents",
                fmt::format("[{}]", output_intent(profile_object, config.output_condition)));
    writer.object(kCatalogObject, catalog.str());
    writer.finish(kCatalogObject, kInfoObject, id);
    const std::uint64_t size = writer.size();
    flush();
    return size;
  }
};

PdfStreamWriter::PdfStreamWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here, where State is a complete type, as the unique_ptr needs that to destroy it.
PdfStreamWriter::PdfStreamWriter(PdfStreamWriter&&) noexcept = default;
PdfStreamWriter& PdfStreamWriter::operator=(PdfStreamWriter&&) noexcept = default;
PdfStreamWriter::~PdfStreamWriter() = default;

std::expected<PdfStreamWriter, PdfWriteError> PdfStreamWriter::open(
    const PdfDocumentConfig& config, const typeset::FontStore& store, PdfOutput& output) {
  // Fonts are opened before the output is touched, so a failure here leaves it without a single
  // byte.
  auto fonts = open_font_resources(config, store);
  if (!fonts) return std::unexpected(fonts.error());
  auto state = std::make_unique<State>(config, output, std::move(*fonts));
  // The header and the Info dictionary.
  state->writer.raw(config.pdfx4 ? "%PDF-1.6\n" : "%PDF-1.3\n");
  // A comment of four bytes above 127, which tells transfer tools that the file is binary.
  state->writer.raw("%\x80\x80\x80\x80\n\n");
  write_info_dictionary(state->writer, state->texts, config.pdfx4);
  state->flush();
  return PdfStreamWriter(std::move(state));
}

std::expected<void, PdfWriteError> PdfStreamWriter::add_pages(
    std::vector<typeset::PageLayout>&& pages) {
  // Taken, and freed once written.
  std::vector<typeset::PageLayout> batch = std::move(pages);
  // The same vector serves as the pages to read and as the pages whose lines may be dropped.
  return state_->add_now(batch, batch);
}

std::expected<void, PdfWriteError> PdfStreamWriter::add_pages(
    std::span<const typeset::PageLayout> pages) {
  // The empty second view leaves the caller's pages unchanged.
  return state_->add_now(pages, {});
}

// The caller keeps the vector, but pages whose streams were made come back without frames.
std::expected<void, PdfWriteError> PdfStreamWriter::add_pages_dropping_lines(
    std::span<typeset::PageLayout> pages) {
  return state_->add_now(pages, pages);
}

std::expected<std::uint64_t, PdfWriteError> PdfStreamWriter::finish() {
  if (auto settled = state_->settle(); !settled) return std::unexpected(settled.error());
  if (state_->finished) throw std::logic_error("a PDF finished twice");
  // Set before the work starts, so a second call never writes the closing objects again: it
  // throws, or returns the failure if the first call had one.
  state_->finished = true;
  return state_->finish();
}

namespace {

// The file gathered in memory.
class MemoryOutput final : public PdfOutput {
 public:
  void write(std::string_view bytes) override { bytes_.insert(bytes_.end(), bytes.begin(), bytes.end()); }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Runs open, add and finish in turn and returns at the first error, discarding the partial bytes.
// The output is declared before the writer that refers to it, so it is destroyed after it.
template <class Add>
std::expected<std::vector<std::uint8_t>, PdfWriteError> write_in_memory(
    const PdfDocumentConfig& config, const typeset::FontStore& store, Add&& add) {
  MemoryOutput output;
  auto writer = PdfStreamWriter::open(config, store, output);
  if (!writer) return std::unexpected(writer.error());
  if (auto added = add(*writer); !added) return std::unexpected(added.error());
  if (auto finished = writer->finish(); !finished) return std::unexpected(finished.error());
  return output.take();
}

}  // namespace

std::expected<std::vector<std::uint8_t>, PdfWriteError> write_pdf_document(
    std::span<const typeset::PageLayout> pages, const PdfDocumentConfig& config,
    const typeset::FontStore& store) {
  return write_in_memory(config, store, [&](PdfStreamWriter& w) { return w.add_pages(pages); });
}

std::expected<std::vector<std::uint8_t>, PdfWriteError> write_pdf_document_consuming(
    std::vector<typeset::PageLayout>&& pages, const PdfDocumentConfig& config,
    const typeset::FontStore& store) {
  // Frames are released window by window while the file grows, which lowers the memory held at the
  // peak.
  return write_in_memory(config, store,
                         [&](PdfStreamWriter& w) { return w.add_pages_dropping_lines(pages); });
}

}  // namespace vmr::pdf

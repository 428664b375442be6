/*
 * Drives a workspace session through loading, typesetting and font refreshes, and checks what it
 * keeps and what it drops. Reuse is seen in two ways: the engine's cache counters show how much
 * was laid out anew, and cached_pages is empty once something has forced a rebuild. Tests
 * therefore typeset first, to fill cached_pages, then make one change and look at it again. Fonts
 * and packages are real files in a temporary folder, as the session notices changes through file
 * listings and stamps.
 */
#include "vmr/engine/workspace_session.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "package_fixture.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/engine/package_writer.hpp"
#include "vmr/engine/sample_document.hpp"

namespace vmr::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

using Counts = typeset::CacheCounts;
// Returns a copy, so the figures taken before a step can be compared with those after it.
Counts counts(const WorkspaceSession& s) {
  return s.engine->cache_counts();
}

// A font file that cannot be opened gives an empty string, not an error, so a caller has to check
// for that before using the bytes.
std::string font_bytes() {
  std::ifstream in(std::string(VMR_SOURCE_DIR) + "/assets/fonts/DavidLibre-Regular.ttf",
                   std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Moves the file's modification time one second on, so the change is seen
// whatever the file system's time granularity.
void touch(const fs::path& file) {
  struct stat st {};
  // ASSERT macros return from the function they stand in, which must be void. A failure here
  // leaves touch, while the calling test goes on.
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // utimensat takes the access time first and the modification time second; the access time is
  // handed back as it was.
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += 1;
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Works on a copy, so the caller's document keeps its settings and can be compared with or reused
// afterwards.
SharedDocument with_settings(const SharedDocument& doc, const char* settings_json) {
  core::DocumentRoot copy = *doc;
  copy.metadata.document_settings = nlohmann::json::parse(settings_json);
  return new_shared_document(std::move(copy));
}

TEST(WorkspaceSession, NewSessionHasNoDocument) {
  WorkspaceSession s = new_workspace_session();
  EXPECT_EQ(s.manifest.schema_version, "1.0.0");
  EXPECT_EQ(s.engine->page_setup(), typeset::PageSetup{});
  const auto r = typeset_current_document(s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "Validation error: No active document in workspace session");
  const auto none =
      load_document_source(s, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 20);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().display(),
            "Validation error: Either document_json or input_path must be provided");
}

TEST(WorkspaceSession, LayoutCacheSurvivesRetypesetAndClearsOnNewSetupOrDocument) {
  WorkspaceSession s = new_workspace_session();
  const SharedDocument doc = build_sample_document(6);
  auto first = typeset_loaded_document(s, doc, true);
  ASSERT_TRUE(first);
  ASSERT_FALSE((*first).pages->empty());
  ASSERT_TRUE(first->preflight);
  EXPECT_EQ(first->preflight->total_pages, first->pages->size());
  EXPECT_EQ(s.current_document, doc);
  EXPECT_EQ(s.manifest.document_id, core::format_ulid(doc->id));
  const Counts cold = counts(s);
  EXPECT_GT(cold.misses, 0u);

  // The same document again: nothing laid out, the same pages.
  const std::vector<typeset::PageLayout> cold_pages = *first->pages;
  // The document is wrapped anew from a copy, so the reuse must rest on its id and content, not on
  // the same pointer being passed.
  auto again = typeset_loaded_document(s, new_shared_document(*doc), false);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again->pages, cold_pages);
  EXPECT_EQ(counts(s).misses, cold.misses);

  // One paragraph edited: it alone is laid out anew, the others come from
  // the cache.
  core::DocumentRoot edited = *doc;
  edited.sections.front().flows.front().paragraphs.front().text += "א";
  ASSERT_TRUE(typeset_loaded_document(s, new_shared_document(std::move(edited)), false));
  const Counts warm = counts(s);
  // Exactly one more miss: a higher figure would mean that the edit also made untouched paragraphs
  // lose their cached layout.
  EXPECT_EQ(warm.misses, cold.misses + 1);
  EXPECT_GT(warm.hits, cold.hits);
  // The edited copy keeps the document's id and setup, so nothing may be thrown out of the cache.
  EXPECT_EQ(warm.discarded, cold.discarded);

  // Only the inside margin changed: the cache starts empty.
  ASSERT_TRUE(typeset_loaded_document(s, with_settings(doc, R"({"marginInsideMm": 25})"), false));
  const Counts margin = counts(s);
  EXPECT_GT(margin.discarded, warm.discarded);
  EXPECT_GT(margin.misses, warm.misses);
  // Millimetres become points at 72 to the inch: 25 * 72 / 25.4 is about 70.87.
  EXPECT_FLOAT_EQ(s.engine->page_setup().margin_inside_pt, 25 * 72 / 25.4f);

  // Another document id: cleared again.
  ASSERT_TRUE(typeset_loaded_document(s, build_sample_document(6), false));
  EXPECT_GT(counts(s).discarded, margin.discarded);
}

TEST(WorkspaceSession, CurrentDocumentReusesCachedPagesUntilARebuild) {
  TempFolder dir;
  const fs::path fonts = dir.path() / "fonts";
  fs::create_directories(fonts);
  WorkspaceSession s = new_workspace_session();
  ASSERT_TRUE(typeset_loaded_document(s, build_sample_document(3), false));
  const SharedPages pages = s.cached_pages;
  ASSERT_TRUE(typeset_current_document(s));
  // This compares the pointers, so equal pages that were typeset a second time would fail it.
  EXPECT_EQ(s.cached_pages, pages);  // not typeset again

  refresh_font_context(s, fonts, std::nullopt, std::nullopt);  // a listing appears: rebuild
  EXPECT_FALSE(s.cached_pages);
  const Counts before = counts(s);
  ASSERT_TRUE(typeset_current_document(s));
  ASSERT_TRUE(s.cached_pages);
  // The rebuild does not carry the old layouts over, so the same document misses again.
  EXPECT_GT(counts(s).misses, before.misses);
  // Here the contents are compared. The font folder is empty, so the rebuilt engine lays the text
  // out as before.
  EXPECT_EQ(*pages, *s.cached_pages);  // the copy handed out earlier is untouched
}

TEST(WorkspaceSession, FontFolderChangesThatRebuild) {
  TempFolder dir;
  const fs::path fonts = dir.path() / "fonts";
  fs::create_directories(fonts);
  const std::string ttf = font_bytes();
  ASSERT_FALSE(ttf.empty());
  WorkspaceSession s = new_workspace_session();
  // The first listing counts as a change itself. Taking it before the loop lets the "nothing" step
  // expect no rebuild.
  refresh_font_context(s, fonts, std::nullopt, std::nullopt);

  // Each step, then whether the next refresh rebuilds the font store.
  const auto write = [&](const std::string& name, std::string_view bytes) {
    // The stream is a temporary, closed at the end of the statement, so the file has its final
    // size before the refresh looks at the folder.
    std::ofstream(fonts / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool rebuilds;
  };
  // The steps share one folder and depend on their order: the touch, resize and rename need the
  // David.ttf added before them, and the removal needs B.OTF.
  const Step steps[] = {
      {"nothing", [] {}, false},
      {"add a ttf", [&] { write("David.ttf", ttf); }, true},
      {"touch it", [&] { touch(fonts / "David.ttf"); }, true},
      {"resize it", [&] { write("David.ttf", ttf + "x"); }, true},
      {"rename it", [&] { fs::rename(fonts / "David.ttf", fonts / "Dav.ttf"); }, true},
      {"add an OTF in capitals", [&] { write("B.OTF", "x"); }, true},
      {"mixed case", [&] { write("C.tTf", "x"); }, true},
      {"add a woff", [&] { write("D.woff", "x"); }, false},
      {"a folder named like a font", [&] { fs::create_directories(fonts / "E.ttf"); }, false},
      {"a name that is only .ttf", [&] { write(".ttf", "x"); }, false},
      {"remove one", [&] { fs::remove(fonts / "B.OTF"); }, true},
  };
  for (const Step& step : steps) {
    // Fills cached_pages again, so that its absence after the refresh is due to this step and not
    // to an earlier one.
    ASSERT_TRUE(typeset_loaded_document(s, build_sample_document(1), false));
    step.change();
    refresh_font_context(s, fonts, std::nullopt, std::nullopt);
    EXPECT_EQ(!s.cached_pages, step.rebuilds) << step.what;
  }
  // The face comes from Dav.ttf, the real font with one byte added at its end. C.tTf holds a
  // single byte and gives no such face, yet it is still listed.
  EXPECT_TRUE(s.engine->font_store().custom_faces.contains("David Libre"));
  ASSERT_TRUE(s.font_listing);
  EXPECT_EQ(s.font_listing->entries.size(), 2u);  // C.tTf, Dav.ttf
}

TEST(WorkspaceSession, PackageAssetsFollowTheDocumentFile) {
  TempFolder dir;
  const SharedDocument doc = build_sample_document(2);
  PackageAssets assets;
  assets.manifest = new_package_manifest();
  assets.assets["images/a.png"] = {1};
  const fs::path book = dir.path() / "book.vmr";
  ASSERT_TRUE(save_package(*doc, new_package_manifest(), book, &assets));

  WorkspaceSession s = new_workspace_session();
  const std::string text = testing::sample_document_json(2);
  // The text supplies the document, while the fifth argument names the package that its assets are
  // read from.
  ASSERT_TRUE(load_document_source(s, text, std::nullopt, std::nullopt, book, 20));
  ASSERT_TRUE(s.package);
  EXPECT_TRUE(s.package->assets.contains("images/a.png"));
  ASSERT_TRUE(s.document_stamp);

  // The same unchanged package again: nothing is read or rebuilt.
  ASSERT_TRUE(typeset_loaded_document(s, doc, false));
  ASSERT_TRUE(load_document_source(s, text, std::nullopt, std::nullopt, book, 20));
  // Pages filled by the typeset above are still there, which shows that the second load did not
  // force a rebuild.
  EXPECT_TRUE(s.cached_pages);

  // A document text without an asset source drops the package and its stamp.
  ASSERT_TRUE(load_document_source(s, text, fs::path("/nonexistent.vmr"), std::nullopt,
                                   std::nullopt, 20));  // the text wins over the path
  EXPECT_FALSE(s.package);
  EXPECT_FALSE(s.document_stamp);
  EXPECT_FALSE(s.cached_pages);

  // Opening the package by path keeps its data; another asset source drops it.
  ASSERT_TRUE(load_document_source(s, std::nullopt, book, std::nullopt, std::nullopt, 20));
  EXPECT_TRUE(s.package);
  // x.vmr is never created, and the load still succeeds: the document comes from the book, and
  // only the package data goes.
  ASSERT_TRUE(load_document_source(s, std::nullopt, book, std::nullopt, dir.path() / "x.vmr", 20));
  EXPECT_FALSE(s.package);

  // Package data without a stamp is dropped by a request that names no file.
  s.package = assets;
  s.document_stamp.reset();
  // Fills cached_pages, so that the last check can show the refresh emptying it along with the
  // package.
  ASSERT_TRUE(typeset_loaded_document(s, doc, false));
  refresh_font_context(s, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(s.package);
  EXPECT_FALSE(s.cached_pages);
}

TEST(WorkspaceSession, PathsCompareByComponents) {
  // Doubled and trailing slashes add no component, but a leading slash does count: "/a" and "a"
  // differ.
  EXPECT_TRUE(equal_paths("a//b/", "a/b"));
  EXPECT_TRUE(equal_paths("/x/y", "/x//y"));
  EXPECT_FALSE(equal_paths("a/b", "a/c"));
  EXPECT_FALSE(equal_paths("/a", "a"));
}

}  // namespace
}  // namespace vmr::engine

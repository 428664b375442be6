/*
 * Drives a workspace session through opening and saving files on disk and checks both sides: the
 * session's document, package data, page cache and file stamp, and the files themselves.
 * old_package writes a package whose creation time and image can be recognised after later opens
 * and saves. A successful open replaces the session's state, while a failed open or save must
 * leave the session and the files as they were.
 */
#include "vmr/engine/session_open_save.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "package_fixture.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/engine/package_writer.hpp"

namespace vmr::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Gives a document as JSON text, by which the tests compare contents. A document read back is a
// different object, so comparing pointers would not do.
std::string json_of(const core::DocumentRoot& doc) {
  std::string out;
  EXPECT_TRUE(core::write_document_json(out, doc));
  return out;
}

// A package created at a fixed time with one image asset.
fs::path old_package(const TempFolder& dir, const std::string& name,
                     const core::DocumentRoot& doc = *build_sample_document(2)) {
  PackageAssets assets;
  assets.manifest = new_package_manifest();
  // A date long past cannot be mistaken for the creation time of a manifest made during the test.
  assets.manifest.created_at = "2001-02-03T04:05:06Z";
  assets.assets["images/a.png"] = {7, 8};
  VmrManifest manifest = new_package_manifest();
  const fs::path path = dir.path() / name;
  // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and so cannot be
  // used in a function that returns one.
  EXPECT_TRUE(save_package(doc, manifest, path, &assets));
  return path;
}

TEST(SessionOpenSave, OpenMakesTheDocumentCurrentAndEmptiesTheCaches) {
  TempFolder dir;
  const SharedDocument doc = build_sample_document(2);
  const fs::path book = old_package(dir, "book.vmr", *doc);
  WorkspaceSession s = new_workspace_session();
  auto opened = open_document_in_session(s, book, std::nullopt);
  ASSERT_TRUE(opened) << opened.error().display();
  // The session and the caller share one document object; no second copy is made.
  EXPECT_EQ(s.current_document, *opened);
  EXPECT_EQ(s.cached_document_id, (*opened)->id);
  EXPECT_EQ(s.manifest.created_at, "2001-02-03T04:05:06Z");
  ASSERT_TRUE(s.package);
  EXPECT_TRUE(s.package->assets.contains("images/a.png"));
  EXPECT_EQ(json_of(**opened), json_of(*doc));  // reopening gives the same document JSON

  // Typeset, then open the same unchanged package: the page cache is emptied
  // but the package data is the one already held.
  ASSERT_TRUE(typeset_current_document(s));
  ASSERT_TRUE(s.cached_pages);
  // The address is kept, not the bytes: equal contents would also result from reading the package
  // again, but the same address shows that the data in memory was kept.
  const PackageBytes* held = &s.package->assets.at("images/a.png");
  ASSERT_TRUE(open_document_in_session(s, book, std::nullopt));
  EXPECT_FALSE(s.cached_pages);
  EXPECT_EQ(&s.package->assets.at("images/a.png"), held);

  // A bare JSON document: no package data, its stamp recorded.
  const fs::path bare = dir.write("doc.json", testing::sample_document_json(1));
  ASSERT_TRUE(open_document_in_session(s, bare, std::nullopt));
  EXPECT_FALSE(s.package);
  ASSERT_TRUE(s.document_stamp);
  EXPECT_EQ(s.document_stamp->path, bare);

  // A failed open changes nothing.
  const SharedDocument current = s.current_document;
  const auto missing = open_document_in_session(s, dir.path() / "none.vmr", std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "I/O error: Input file does not exist: " + (dir.path() / "none.vmr").string());
  EXPECT_EQ(s.current_document, current);
  // The byte 0xFF never occurs in UTF-8. No such file exists either, so the validation error shows
  // that the path's encoding is checked before its existence.
  const auto invalid = open_document_in_session(s, fs::path("\xff.vmr"), std::nullopt);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().display(), "Validation error: Invalid non-UTF8 path");
}

TEST(SessionOpenSave, SavingOverItsPackageKeepsCreationTimeAndAssets) {
  TempFolder dir;
  const fs::path book = old_package(dir, "book.vmr");
  WorkspaceSession s = new_workspace_session();
  ASSERT_TRUE(open_document_in_session(s, book, std::nullopt));
  const std::string text = json_of(*s.current_document);
  const auto stamp_before = s.document_stamp;

  // Elsewhere: the source package's stamp stays.
  const fs::path copy = dir.path() / "copy.vmr";
  // Nothing exists at the path of the copy yet, so the creation time and the image found in it
  // below cannot have come from its target.
  ASSERT_TRUE(save_session_package(s, text, copy, std::nullopt, book));
  EXPECT_EQ(s.document_stamp, stamp_before);

  // Over itself: the new file's stamp is recorded.
  ASSERT_TRUE(save_session_package(s, text, book, std::nullopt, book));
  ASSERT_TRUE(s.document_stamp);
  // The stamp must describe the file just written; a stamp kept from before the save would no
  // longer match the file on disk.
  EXPECT_EQ(s.document_stamp->size, fs::file_size(book));

  for (const fs::path& p : {copy, book}) {
    auto back = read_package_archive(p);
    ASSERT_TRUE(back) << p;
    EXPECT_EQ(back->package.manifest.created_at, "2001-02-03T04:05:06Z") << p;
    EXPECT_EQ(back->package.assets.at("images/a.png"), (PackageBytes{7, 8})) << p;
    EXPECT_EQ(json_of(*back->document), text) << p;
  }
  EXPECT_EQ(json_of(*s.current_document), text);
}

TEST(SessionOpenSave, FailedSavesTouchNoFile) {
  TempFolder dir;
  WorkspaceSession s = new_workspace_session();
  const fs::path target = dir.path() / "new.vmr";
  // The JSON is cut off in the middle of a list, so it fails to parse before a file is created,
  // and the session stays without a document.
  const auto bad = save_session_package(s, "[1, 2", target, std::nullopt, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().display(),
            "Document parse error: Invalid document JSON: could not parse as DocumentRoot or "
            "MultiFlowDocumentState");
  EXPECT_FALSE(s.current_document);
  EXPECT_TRUE(fs::is_empty(dir.path()));

  // The skip ends the test at this point, so the checks above still run for root.
  if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not stop root";
  const fs::path ro = dir.path() / "ro";
  fs::create_directories(ro);
  const fs::path book = ro / "book.vmr";
  ASSERT_TRUE(
      save_session_package(s, testing::sample_document_json(1), book, std::nullopt, std::nullopt));
  const auto before = fs::last_write_time(book);
  const SharedDocument current = s.current_document;
  // The book itself stays writable; it is the folder that refuses. Replacing the package needs a
  // new file beside it, and that cannot be created without the write right on the folder.
  fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
  const auto denied =
      save_session_package(s, testing::sample_document_json(3), book, std::nullopt, std::nullopt);
  // Restored before the first assertion, so that the temporary folder can be deleted even if the
  // test stops early.
  fs::permissions(ro, fs::perms::owner_all);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().display(), "Storage error: I/O error: Permission denied (os error 13)");
  EXPECT_EQ(s.current_document, current);
  EXPECT_EQ(fs::last_write_time(book), before);
  // Only the book is in the folder: the refused save left no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(ro), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vmr::engine

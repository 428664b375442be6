/*
 * Saves sample documents with save_package into a scratch folder and checks the outcome from the
 * raw zip entries, from the package read back and from the names left in the folder. old_package
 * supplies assets and a creation time that can be recognised later, which shows what a save
 * carries over from a given or an existing package. Other tests cover a taken target, targets that
 * cannot be written, and entries large enough to be compressed in pieces. The last test needs no
 * file: it calls the helpers that name embedded fonts and collect the families in use.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <zip.h>
#include <algorithm>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "vmr/core/document_json.hpp"
#include "vmr/engine/package_manifest.hpp"
#include "vmr/engine/package_writer.hpp"
#include "vmr/engine/sample_document.hpp"

namespace vmr::engine {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path;
  TempFolder() {
    // The process id keeps test processes that run at once apart, and the object's address keeps
    // apart folders that are alive together in one process.
    path = fs::temp_directory_path() / ("vmr-writer-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(path);
  }
  ~TempFolder() { fs::remove_all(path); }
  // The order of a directory iterator is unspecified, so a caller that expects more than one name
  // has to sort the result before comparing.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    return out;
  }
};

struct EntryInfo {
  std::string name;
  std::uint16_t method;
  std::time_t mtime;  // the MS-DOS date and time read as local time
};

// Lists the entries in archive order, which the order check relies on. A file that libzip cannot
// open gives an empty list, so the caller's comparison of names fails instead of the helper.
std::vector<EntryInfo> entries_of(const fs::path& file) {
  int err = 0;
  zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
  std::vector<EntryInfo> out;
  if (z == nullptr) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    // st.name points into memory that the archive owns; the copy into a std::string has to be made
    // before zip_close.
    out.push_back({st.name, st.comp_method, st.mtime});
  }
  zip_close(z);
  return out;
}

// The image keys go in with b before a, so the sorted order expected in the archive cannot come
// from the order of insertion. The preview is there to show that a save leaves previews out.
PackageAssets old_package() {
  PackageAssets p;
  p.manifest = new_package_manifest();
  p.manifest.created_at = "2001-02-03T04:05:06Z";
  p.assets["images/b.png"] = {1, 2, 3};
  p.assets["images/a.png"] = {4};
  p.assets["ornaments/x.svg"] = {5};
  p.previews["page1.png"] = {6};
  return p;
}

TEST(PackageWriter, WritesEntriesInOrderDeflatedAndDated1980AndReadsBack) {
  TempFolder dir;
  const SharedDocument doc = build_sample_document(20);
  const fs::path target = dir.path / "book.vmr";
  const PackageAssets old = old_package();
  ASSERT_TRUE(save_package(*doc, new_package_manifest(), target, &old));

  // The expected time is built as local time because libzip reads the zone-less DOS date that way.
  // tm_year counts from 1900, so 80 is 1980; the zeroed month is January; and tm_isdst of -1 lets
  // mktime work out daylight saving for that date.
  std::tm epoch{};
  epoch.tm_year = 80;
  epoch.tm_mday = 1;
  epoch.tm_isdst = -1;
  const std::time_t dos_epoch = std::mktime(&epoch);
  const auto entries = entries_of(target);
  std::vector<std::string> names;
  for (const auto& e : entries) {
    names.push_back(e.name);
    EXPECT_EQ(e.method, ZIP_CM_DEFLATE) << e.name;
    EXPECT_EQ(e.mtime, dos_epoch) << e.name;
  }
  // The manifest and the document come first, then the assets by key under "assets/". The exact
  // list also proves that page1.png was not written.
  EXPECT_EQ(names,
            (std::vector<std::string>{"manifest.json", "document.json", "assets/images/a.png",
                                      "assets/images/b.png", "assets/ornaments/x.svg"}));

  auto back = read_package_archive(target);
  ASSERT_TRUE(back) << back.error().display();
  // Both documents go through the same JSON writer, so equal texts mean that they agree in
  // everything the format stores.
  std::string a, b;
  ASSERT_TRUE(core::write_document_json(a, *doc));
  ASSERT_TRUE(core::write_document_json(b, *back->document));
  EXPECT_EQ(a, b);
  // The manifest passed to the save was a new one, so this time can only come from the old
  // package, while the document id is filled in from the document being saved.
  EXPECT_EQ(back->package.manifest.created_at, "2001-02-03T04:05:06Z");
  EXPECT_EQ(back->package.manifest.document_id, core::format_ulid(doc->id));
  EXPECT_TRUE(back->package.previews.empty());
  EXPECT_EQ(back->package.assets.size(), 3u);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"book.vmr"});
}

TEST(PackageWriter, SavingOverAPackageReadsItsAssetsAndCreationTime) {
  TempFolder dir;
  const SharedDocument doc = build_sample_document(3);
  const fs::path target = dir.path / "book.vmr";
  const PackageAssets old = old_package();
  ASSERT_TRUE(save_package(*doc, new_package_manifest(), target, &old));
  // No assets are passed this time: the image and the creation time checked below have to be taken
  // from the package already at the target.
  ASSERT_TRUE(save_package(*doc, new_package_manifest(), target));
  auto back = read_package_archive(target);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->package.manifest.created_at, "2001-02-03T04:05:06Z");
  EXPECT_EQ(back->package.assets.at("images/b.png"), (PackageBytes{1, 2, 3}));

  // A file that is not a package is replaced, nothing carried over.
  const fs::path other = dir.path / "junk.vmr";
  {
    std::FILE* f = std::fopen(other.c_str(), "w");
    std::fputs("not a zip", f);
    std::fclose(f);
  }
  ASSERT_TRUE(save_package(*doc, new_package_manifest(), other));
  ASSERT_TRUE(read_package_archive(other));
}

TEST(PackageWriter, CreateNewNeverReplaces) {
  TempFolder dir;
  const SharedDocument doc = build_sample_document(2);
  const fs::path target = dir.path / "book.vmr";
  auto first =
      save_package(*doc, new_package_manifest(), target, nullptr, {}, SaveTarget::kCreateNew);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, SaveOutcome::kSaved);
  const auto size = fs::file_size(target);
  const auto time = fs::last_write_time(target);
  // Anything at the target refuses the save, a dangling link too.
  fs::create_symlink(dir.path / "nowhere", dir.path / "link.vmr");
  for (const fs::path& taken : {target, dir.path / "link.vmr"}) {
    // The second document has five paragraphs instead of two, so a replacement by mistake would
    // show in the file size compared below.
    auto again = save_package(*build_sample_document(5), new_package_manifest(), taken, nullptr, {},
                              SaveTarget::kCreateNew);
    // A taken target is reported as a value, not as an error: the result holds kTargetExists and
    // the call itself counts as successful.
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, SaveOutcome::kTargetExists);
  }
  EXPECT_EQ(fs::file_size(target), size);
  EXPECT_EQ(fs::last_write_time(target), time);
  // is_symlink looks at the link itself and does not follow it. The list of names below also shows
  // that the link's missing file "nowhere" was not created.
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.vmr"));
  auto names = dir.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"book.vmr", "link.vmr"}));
}

TEST(PackageWriter, FailuresLeaveTheTargetAndNoTemporaryFile) {
  TempFolder dir;
  const SharedDocument doc = build_sample_document(2);
  fs::create_directories(dir.path / "folder");
  // A folder stands where the package should go. Only the start of the message is compared, which
  // leaves the system's own wording open.
  auto r = save_package(*doc, new_package_manifest(), dir.path / "folder");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().display().starts_with("Storage error: Atomic save failed: "))
      << r.error().display();
  EXPECT_EQ(dir.names(), std::vector<std::string>{"folder"});

  // A path that ends in ".." names no file, so the save is refused with the path quoted in the
  // message.
  auto dots = save_package(*doc, new_package_manifest(), dir.path / "x" / "..");
  ASSERT_FALSE(dots);
  EXPECT_NE(dots.error().display().find("Atomic save failed: invalid path \""), std::string::npos)
      << dots.error().display();

  if (::geteuid() == 0) GTEST_SKIP() << "running as root: a read-only folder does not stop root";
  fs::create_directories(dir.path / "ro");
  // Without the write right the folder can still be entered and listed, but no file can be created
  // in it, which gives error 13.
  fs::permissions(dir.path / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  auto ro = save_package(*doc, new_package_manifest(), dir.path / "ro" / "b.vmr");
  // The rights come back before the assertions, since a failed ASSERT returns at once and the
  // destructor of TempFolder must still be able to delete whatever is inside.
  fs::permissions(dir.path / "ro", fs::perms::owner_all);
  ASSERT_FALSE(ro);
  EXPECT_EQ(ro.error().display(), "Storage error: I/O error: Permission denied (os error 13)");
  EXPECT_TRUE(fs::is_empty(dir.path / "ro"));
}

// Entries above a mebibyte are deflated in pieces on several threads; what
// is read back (inflated, its CRC checked) must be the bytes given, for an
// empty entry, one of exactly one piece and ones that repeat across pieces.
TEST(PackageWriter, LargeEntriesReadBackWhole) {
  TempFolder dir;
  const SharedDocument doc = build_sample_document(2);
  PackageAssets assets;
  assets.manifest = new_package_manifest();
  // A xorshift generator with a fixed seed: the bytes hardly compress, yet are the same in each
  // run.
  std::uint64_t x = 88172645463325252u;
  const auto next = [&] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return static_cast<std::uint8_t>(x);
  };
  PackageBytes mixed;
  // Three mebibytes and five bytes, so the data does not end on a mebibyte boundary. Each block of
  // 4096 bytes starts with 2048 bytes of repeated text and goes on with 2048 generated ones; the
  // last five bytes, at offsets 0 to 4 of a new block, are "velmo".
  for (int i = 0; i < (3 << 20) + 5; ++i)
    mixed.push_back(i % 4096 < 2048 ? static_cast<std::uint8_t>("velmora "[i % 8]) : next());
  assets.assets["images/mixed.bin"] = mixed;
  assets.assets["images/one-piece.bin"] = PackageBytes(1u << 20, 7);
  assets.assets["images/empty.bin"] = {};
  const fs::path target = dir.path / "big.vmr";
  ASSERT_TRUE(save_package(*doc, new_package_manifest(), target, &assets));
  auto back = read_package_archive(target);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(back->package.assets, assets.assets);
}

TEST(PackageWriter, FontNamesAndUsedFamilies) {
  EXPECT_EQ(sanitize_font_file_name("David CLM"), "David_CLM");
  // Three Hebrew letters take six bytes in UTF-8 but give three underscores: the replacement goes
  // by character, not by byte.
  EXPECT_EQ(sanitize_font_file_name("\xD7\x90\xD7\x91\xD7\x92"), "___");
  EXPECT_EQ(sanitize_font_file_name("a/b\\c:d-e.f_g"), "a_b_c_d-e.f_g");

  PackageAssets p;
  const std::vector<std::uint8_t> bytes{1, 2};
  // Both paths end in X.ttf and so lead to the one key fonts/X.ttf; adding it again must not
  // repeat it in the manifest's list.
  add_embedded_font_assets(p, "/assets/assets/X.ttf", bytes);
  add_embedded_font_assets(p, "fonts/X.ttf", bytes);
  EXPECT_EQ(p.manifest.embedded_assets, std::vector<std::string>{"fonts/X.ttf"});
  EXPECT_EQ(p.assets.size(), 1u);

  core::DocumentRoot blank = *build_sample_document(1);
  // A family of blanks alone counts as none, just like an unset one. With the sections cleared as
  // well, no text is left that could name a font.
  for (auto& s : blank.paragraph_styles) s.font_family = " \t";
  for (auto& s : blank.character_styles) s.font_family.reset();
  blank.sections.clear();
  EXPECT_TRUE(collect_used_font_families(blank).empty());
}

}  // namespace
}  // namespace vmr::engine

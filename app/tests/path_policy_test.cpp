/*
 * Checks which paths the commands may touch. A policy starts with the projects folder and grows as
 * files are allowed or update files registered; a check then returns the resolved path or an error
 * that names the text it was given. Links are followed before the decision, so the tests build
 * real folders and links on disk. Ordinary paths and update paths are decided by separate checks.
 */
#include "vmr/app/path_policy.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

TEST(PathPolicy, ProjectsFolderAndChosenFiles) {
  testing::TempDir dir;
  // The temporary directory may itself lie behind a link, and results are compared with resolved
  // paths.
  const fs::path base = fs::canonical(dir.path);
  const fs::path root = base / "Books";
  fs::create_directories(root / "sub");
  // Shares its first letters with "Books", so comparing plain text prefixes would wrongly let it
  // in.
  fs::create_directories(base / "Books2");
  fs::create_directories(base / "Work" / "img");
  testing::write_text(root / "sub" / "a.vmr", "x");
  fs::create_symlink(root / "sub" / "a.vmr", base / "link.vmr");
  // Links inside the projects folder whose targets lie outside it, existing
  // or not yet; and dangling links that stay inside (one relative, one a chain).
  testing::write_text(base / "outside.vmr", "x");
  fs::create_symlink(base / "outside.vmr", root / "to-outside.vmr");
  fs::create_symlink(base / "Books2" / "new.vmr", root / "dangling-out.vmr");
  // A relative target counts from the link's own folder: from Books this leads to outside-too.vmr
  // beside it.
  fs::create_symlink("../outside-too.vmr", root / "dangling-up.vmr");
  fs::create_symlink("sub/later.vmr", root / "dangling-in.vmr");
  // Two steps lead outside: chain-out to dangling-out, then to Books2/new.vmr. Following only the
  // first link would end inside the projects folder.
  fs::create_symlink(root / "dangling-out.vmr", root / "sub" / "chain-out.vmr");
  // Points to itself, so following links has to stop and refuse.
  fs::create_symlink("loop.vmr", root / "loop.vmr");
  PathPolicy policy = make_path_policy(root);
  // Allowing a file also opens its folder for neighbours such as cover.png, but not the folders
  // below it such as img. The file itself need not exist.
  allow_path(policy, (base / "Work" / "book.vmr").string());
  allow_path(policy, "relative/never.vmr");

  const std::string denied = "Access denied for path: ";
  struct Case {
    std::string text;
    // No value means that access is denied. A path whose parent folder is missing is denied even
    // inside the projects folder.
    std::optional<fs::path> allowed;
  } cases[] = {
      {root.string(), root},
      {(root / "new.vmr").string(), root / "new.vmr"},
      {root.string() + "//sub/./a.vmr", root / "sub" / "a.vmr"},
      {(base / "link.vmr").string(), root / "sub" / "a.vmr"},
      {(root / "missing" / "x.vmr").string(), std::nullopt},
      {(root / "to-outside.vmr").string(), std::nullopt},
      {(root / "dangling-out.vmr").string(), std::nullopt},
      {(root / "dangling-up.vmr").string(), std::nullopt},
      {(root / "sub" / "chain-out.vmr").string(), std::nullopt},
      {(root / "dangling-in.vmr").string(), root / "sub" / "later.vmr"},
      {(root / "loop.vmr").string(), std::nullopt},
      {(root / "missing" / ".." / ".." / "Books2" / "x.vmr").string(), std::nullopt},
      {(base / "Books2" / "a.vmr").string(), std::nullopt},
      {(base / "Work" / "cover.png").string(), base / "Work" / "cover.png"},
      {(base / "Work" / "img" / "cover.png").string(), std::nullopt},
      {"relative/never.vmr", fs::path("relative/never.vmr")},
      // An allowed path that could not be canonicalised lends its folder too.
      {"relative/other.vmr", fs::path("relative/other.vmr")},
      {"relative/deeper/x.vmr", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = check_path(policy, c.text);
    if (c.allowed) {
      // ASSERT stops here, as reading the value of a refused path below would be undefined.
      ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error();
      EXPECT_EQ(*got, *c.allowed) << c.text;
    } else {
      ASSERT_FALSE(got.has_value()) << c.text;
      // The error repeats the text as given, not the resolved path, so a link's target is not
      // shown.
      EXPECT_EQ(got.error(), denied + c.text);
    }
  }
}

TEST(PathPolicy, UpdatePathsAreSeparate) {
  testing::TempDir dir;
  const fs::path base = fs::canonical(dir.path);
  fs::create_directories(base / "Books");
  PathPolicy policy = make_path_policy(base / "Books");
  // Neither the file nor its folder exists; registering does not depend on that.
  register_update_file(policy, base / "usb" / "setup.exe");
  allow_path(policy, base / "chosen.exe");
  const std::string in_root = (base / "Books" / "setup.exe").string();
  const std::string scanned = (base / "usb" / "setup.exe").string();
  const std::string chosen = (base / "chosen.exe").string();
  EXPECT_TRUE(check_path(policy, in_root).has_value());
  // Being in the projects folder is not enough for an update file.
  EXPECT_EQ(check_update_path(policy, in_root).error(),
            "Access denied for update path: " + in_root);
  EXPECT_TRUE(check_update_path(policy, scanned).has_value());
  // Registering works in one direction only: it gives no ordinary access to the same file.
  EXPECT_FALSE(check_path(policy, scanned).has_value());
  EXPECT_TRUE(check_path(policy, chosen).has_value());
  // A file allowed as an ordinary path passes both checks.
  EXPECT_TRUE(check_update_path(policy, chosen).has_value());
}

// Repeated slashes, "." components and a trailing slash vanish from the key, but the root keeps
// its slash. Upper and lower case stay distinct.
TEST(PathPolicy, KeysCompareComponents) {
  EXPECT_EQ(path_key("/a//b/./c"), "/a/b/c");
  EXPECT_EQ(path_key("/"), "/");
  EXPECT_EQ(path_key("a/./b/"), "a/b");
  EXPECT_NE(path_key("/A/b"), path_key("/a/b"));
}

TEST(PathPolicy, StartupFileIsAllowedBySetup) {
  testing::TempDir elsewhere;
  // The book is never written; its extension alone makes it a document argument.
  const fs::path book = fs::canonical(elsewhere.path) / "Book.vmr";
  testing::TestShell t({"velmora", book.string()});
  auto policy = t.state().path_policy.lock();
  EXPECT_TRUE(check_path(**policy, book.string()).has_value());
  // The startup file lends its folder in the same way as any other allowed file.
  EXPECT_TRUE(check_path(**policy, (book.parent_path() / "cover.png").string()).has_value());
  EXPECT_EQ(t.state().startup_file, book.string());
}

}  // namespace
}  // namespace vmr::app

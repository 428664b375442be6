// The URI list of a drop on the main window, and the document it hands to
// the page.
#include "vmr/app/file_drop.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

// Comment lines and URIs that are not local files are skipped rather than ending the search, so a
// web link ahead of a file does not hide it. A host other than localhost makes a file URI foreign,
// and file:relative.vmr has no absolute path to give. Escapes are decoded as UTF-8 bytes.
TEST(file_drop, ThePathOfTheFirstLocalFileUri) {
  const struct {
    std::string list;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///srv/books/a%20b.vmr", "/srv/books/a b.vmr"},
      {"file:///srv/books/a%20b.vmr\r\n", "/srv/books/a b.vmr"},
      {"# dragged from the file manager\r\nfile:///srv/a.vmr\r\n", "/srv/a.vmr"},
      {"https://x/a.vmr", std::nullopt},
      {"https://x/a.vmr\r\nfile:///srv/b.vmr\r\n", "/srv/b.vmr"},
      {"file:///srv/first.vmr\r\nfile:///srv/second.vmr\r\n", "/srv/first.vmr"},
      {"file://otherhost/srv/a.vmr\r\nfile://localhost/srv/b.vmr", "/srv/b.vmr"},
      {"file:///%D7%A1%D7%A4%D7%A8.vmr", "/ספר.vmr"},
      {"", std::nullopt},
      {"\r\n\r\n# only a comment\r\n", std::nullopt},
      {"file:relative.vmr", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = dropped_file_path(c.list);
    EXPECT_EQ(got ? std::optional(got->string()) : std::nullopt, c.path) << c.list;
  }
}

// The refusal before the drop matters: it shows that the later change of answer comes from
// on_file_drop and not from a folder that was allowed all along.
TEST(file_drop, EmitsTheOpenEventAndAllowsThePath) {
  testing::TestShell t;
  const fs::path book = t.dir.path / "drop" / "a b.vmr";
  const std::string args = nlohmann::json{{"filePath", book.string()}}.dump();
  EXPECT_EQ(t.invoke("vmr_open_document", args),
            testing::rejected("Access denied for path: " + book.string()));
  // The folder's path begins with a slash, so the URI gets its three slashes and an empty host.
  on_file_drop(t.shell, "# x\r\nhttps://x/a.vmr\r\nfile://" + t.dir.path.string() + "/drop/a%20b.vmr\r\n");
  ASSERT_EQ(t.events.events.size(), 1u);
  EXPECT_EQ(t.events.events[0].first, "vmr:open-file");
  EXPECT_EQ(t.events.events[0].second, nlohmann::json(book.string()).dump());
  // Allowed now: the open gets past the path check to the missing file.
  EXPECT_EQ(t.invoke("vmr_open_document", args).payload.rfind("File does not exist: ", 0), 0u)
      << t.invoke("vmr_open_document", args).payload;
  // With no local file in the list nothing is emitted, so the count stays at one.
  on_file_drop(t.shell, "https://x/a.vmr\r\n");
  EXPECT_EQ(t.events.events.size(), 1u);
}

}  // namespace
}  // namespace vmr::app

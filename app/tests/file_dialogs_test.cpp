// The file dialog commands against a scripted dialog service: what each
// dialog is asked to show, and what a choice allows.
#include <gtest/gtest.h>

#include "file_dialogs.hpp"
#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;
using Kind = FileDialogRequest::Kind;
using testing::rejected;
using testing::resolved;

struct FileDialogs : ::testing::Test {
  testing::TestShell t;
  fs::path root;
  void SetUp() override { root = t.projects(); }
  // The one request the command made.
  FileDialogRequest asked(const char* command, std::string_view args) {
    const std::size_t before = t.file_dialogs.requests().size();
    const auto answer = t.invoke(command, args);
    EXPECT_EQ(answer, resolved("null")) << command << " " << args;
    const auto requests = t.file_dialogs.requests();
    EXPECT_EQ(requests.size(), before + 1);
    return requests.empty() ? FileDialogRequest{} : requests.back();
  }
  testing::Answer import_read(const fs::path& file) {
    return t.invoke("vmr_read_import_file", answer_json_value({{"filePath", file.string()}}));
  }
};

std::string line(const FileDialogRequest& r) {
  return file_dialog_request_line(r);
}

TEST_F(FileDialogs, WithoutOptions) {
  EXPECT_EQ(line(asked("vmr_show_save_dialog", "{}")), line({Kind::kSave, root, std::nullopt, {}}));
  EXPECT_EQ(line(asked("vmr_show_save_dialog", R"({"options":null})")),
            line({Kind::kSave, root, std::nullopt, {}}));
  EXPECT_EQ(line(asked("vmr_show_open_dialog", "{}")), line({Kind::kOpen, root, std::nullopt, {}}));
  const auto import = asked("vmr_show_import_dialog", "{}");
  EXPECT_EQ(line(import), line({Kind::kOpen, root, std::nullopt, import_filters()}));
  EXPECT_EQ(
      line(import),
      "{\"dialog\":\"open\",\"folder\":" + answer_string(root.string()) +
          R"x(,"name":null,"filters":[)x"
          R"x({"name":"כל המסמכים הנתמכים (*.docx, *.md, *.txt)","extensions":["docx","md","txt"]},)x"
          R"x({"name":"מסמכי Microsoft Word (*.docx)","extensions":["docx"]},)x"
          R"x({"name":"מסמכי Markdown (*.md)","extensions":["md"]},)x"
          R"x({"name":"קובצי טקסט פשוט (*.txt)","extensions":["txt"]}]})x");
}

TEST_F(FileDialogs, DefaultPathOfTheSaveDialog) {
  const fs::path dir = t.dir.path / "work";
  fs::create_directories(dir / "sub");
  testing::write_text(t.dir.path / "plain", "a file");
  const struct {
    std::string default_path;
    fs::path folder;
    std::optional<std::string> name;
  } cases[] = {
      {(dir / "book.vmr").string(), dir, "book.vmr"},
      {(t.dir.path / "missing" / "book.vmr").string(), root, "book.vmr"},
      {(t.dir.path / "plain" / "book.vmr").string(), root, "book.vmr"},  // parent is a file
      {"book.vmr", root, "book.vmr"},
      {"", root, ""},
      {"/book.vmr", "/", "book.vmr"},  // the root is a component
      {"/", root, "/"},
      {dir.string() + "//./book.vmr", dir, "book.vmr"},  // the parent as written
      {(dir / "sub" / "..").string(), dir / "sub", std::nullopt},
      {(dir / "sub").string() + "/", dir, "sub"},
  };
  for (const auto& c : cases) {
    const auto r = save_dialog_request(root, DialogOptions{c.default_path, std::nullopt});
    EXPECT_EQ(r.folder, c.folder) << c.default_path;
    EXPECT_EQ(r.name, c.name) << c.default_path;
  }
  // Through the command, with the page's filters in their order.
  const auto r =
      asked("vmr_show_save_dialog",
            answer_json_value(
                {{"options",
                  {{"defaultPath", (dir / "book.vmr").string()},
                   {"filters",
                    {{{"name", "Velmora"}, {"extensions", {"vmr"}}}, {"PDF", {"pdf", "PDF"}}}}}}}));
  EXPECT_EQ(line(r),
            line({Kind::kSave, dir, "book.vmr", {{"Velmora", {"vmr"}}, {"PDF", {"pdf", "PDF"}}}}));
}

TEST_F(FileDialogs, OpenDialogsStartAtTheProjectsFolder) {
  const std::string dir = (t.dir.path / "work").string();
  fs::create_directories(dir);
  const std::string own = R"([{"name":"Text","extensions":["txt"]}])";
  EXPECT_EQ(line(asked("vmr_show_open_dialog", R"({"options":{"defaultPath":")" + dir +
                                                   R"(/a.vmr","filters":)" + own + "}}")),
            line({Kind::kOpen, root, std::nullopt, {{"Text", {"txt"}}}}));
  EXPECT_EQ(line(asked("vmr_show_import_dialog", R"({"options":{"filters":)" + own + "}}")),
            line({Kind::kOpen, root, std::nullopt, {{"Text", {"txt"}}}}));
  for (const char* args :
       {R"({"options":{"filters":[]}})", R"({"options":{"filters":null}})",
        R"({"options":{"defaultPath":"/x/a.docx"}})", R"({"options":[null,[]]})"})
    EXPECT_EQ(line(asked("vmr_show_import_dialog", args)),
              line({Kind::kOpen, root, std::nullopt, import_filters()}))
        << args;
}

TEST_F(FileDialogs, AChoiceAllowsItsFolderOnly) {
  const fs::path dir = t.dir.path / "elsewhere";
  testing::write_text(dir / "a.docx", "");
  testing::write_text(dir / "b.txt", "b");
  testing::write_text(dir / "sub" / "c.txt", "c");
  EXPECT_FALSE(import_read(dir / "b.txt").ok);

  // A cancel answers null and allows nothing.
  EXPECT_EQ(t.invoke("vmr_show_import_dialog", "{}"), resolved("null"));
  EXPECT_EQ(import_read(dir / "b.txt"),
            rejected("Access denied for path: " + (dir / "b.txt").string()));

  // The answer is the path as the dialog gave it.
  const std::string given = dir.string() + "//a.docx";
  t.file_dialogs.set_answer(given);
  EXPECT_EQ(t.invoke("vmr_show_import_dialog", "{}"), resolved(answer_string(given)));
  EXPECT_TRUE(import_read(dir / "a.docx").ok);
  EXPECT_TRUE(import_read(dir / "b.txt").ok);
  EXPECT_EQ(import_read(dir / "sub" / "c.txt"),
            rejected("Access denied for path: " + (dir / "sub" / "c.txt").string()));

  // A save dialog allows the new file before it exists.
  t.file_dialogs.set_answer((t.dir.path / "out" / "new.vmr").string());
  fs::create_directories(t.dir.path / "out");
  EXPECT_TRUE(t.invoke("vmr_show_save_dialog", "{}").ok);
  testing::write_text(t.dir.path / "out" / "n.txt", "n");
  EXPECT_TRUE(import_read(t.dir.path / "out" / "n.txt").ok);
}

TEST_F(FileDialogs, UrlsAndFaults) {
  const fs::path dir = t.dir.path / "urls";
  testing::write_text(dir / "a b.txt", "x");
  t.file_dialogs.set_answer("file://" + dir.string() + "/a%20b.txt");
  EXPECT_EQ(t.invoke("vmr_show_open_dialog", "{}"),
            resolved(answer_string((dir / "a b.txt").string())));
  EXPECT_TRUE(import_read(dir / "a b.txt").ok);
  for (const std::string& url :
       std::vector<std::string>{"https://example.com/a.txt", "file://elsewhere.example/a.txt",
                                "file://" + dir.string() + "/%zz"}) {
    t.file_dialogs.set_answer(url);
    EXPECT_EQ(t.invoke("vmr_show_open_dialog", "{}"), rejected("URL is not a valid path")) << url;
  }

  // Malformed options fail before any dialog; so does a poisoned policy.
  const std::size_t before = t.file_dialogs.requests().size();
  EXPECT_EQ(t.invoke("vmr_show_save_dialog", R"({"options":{"filters":[{"name":"x"}]}})"),
            rejected("invalid args `options` for command `vmr_show_save_dialog`: missing field "
                     "`extensions`"));
  EXPECT_EQ(t.invoke("vmr_show_open_dialog", R"({"options":7})"),
            rejected("invalid args `options` for command `vmr_show_open_dialog`: invalid type: "
                     "integer `7`, expected struct DialogOptions"));
  t.state().path_policy.poison();
  EXPECT_EQ(t.invoke("vmr_show_save_dialog", "{}"), rejected("PathPolicy lock poisoned"));
  EXPECT_EQ(t.file_dialogs.requests().size(), before);
}

}  // namespace
}  // namespace vmr::app

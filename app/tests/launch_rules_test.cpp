/*
 * Checks the decisions made at start-up: which folders hold data and projects, which command-line
 * argument names a document, and which switches count as on. The rules take their inputs as
 * parameters, so the tests pass fixed environments, known folders and registry roots, while
 * folders and files are real ones below a temporary directory. Most tests walk a table whose rows
 * each remove or spoil one source, so that the next source in the order has to answer. Several of
 * the calls also create the folder they return, which is why results are checked on disk as well
 * as by value.
 */
#include "vmr/app/launch_rules.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "vmr/app/folders.hpp"

namespace vmr::app {
namespace {

using testing::TempDir;
using testing::write_text;
namespace fs = std::filesystem;

// The order is VMR_USER_DATA_DIR, then APPDATA, then the known data folder, then the temporary
// one. A value of only white space counts as unset, and a usable one is trimmed: "  <own> \t"
// gives exactly <own>. "Velmora" is appended to APPDATA and to the temporary folder, but not to
// the other two.
TEST(DataFolder, RulesInOrder) {
  TempDir dir;
  FixedKnownFolders known;
  known.app_data = dir.path / "xdg" / "velmora";
  known.temp = dir.path / "tmp";
  fs::create_directories(known.temp);
  const std::string own = (dir.path / "own").string();
  const std::string appdata = (dir.path / "roaming").string();
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    fs::path expected;
  } cases[] = {
      {{{"VMR_USER_DATA_DIR", "  " + own + " \t"}}, own},
      {{{"VMR_USER_DATA_DIR", " \t "}, {"APPDATA", appdata}}, fs::path(appdata) / "Velmora"},
      {{{"VMR_USER_DATA_DIR", ""}, {"APPDATA", " "}}, dir.path / "xdg" / "velmora"},
  };
  for (const auto& c : cases) {
    const fs::path got = resolve_data_dir(fixed_environment(c.env), known);
    EXPECT_EQ(got, c.expected);
    // None of the expected folders was made by the test, so the call itself must create them,
    // parents included.
    EXPECT_TRUE(fs::is_directory(got));
  }
  // With neither variables nor a data folder left, only the temporary folder remains.
  known.app_data.reset();
  EXPECT_EQ(resolve_data_dir(fixed_environment({}), known), known.temp / "Velmora");
}

// Other users can write to a shared temporary folder, so the name "Velmora" may already be taken
// there by a link or by a folder with open permissions. In both cases another folder must be
// returned, and the same one on later calls, or data would be lost between starts.
TEST(DataFolder, SharedTemporaryFolderIsUsedOnlyWhenPrivate) {
  TempDir dir;
  const fs::path temp = dir.path;
  // A fresh one is created private.
  EXPECT_EQ(private_temp_folder(temp), temp / "Velmora");
  struct stat st {};
  ASSERT_EQ(::stat((temp / "Velmora").c_str(), &st), 0);
  // The mask drops the file type bits; 0700 leaves access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  TempDir planted;
  fs::create_directories(planted.path / "elsewhere");
  // The link leads to a real folder, so a check that follows links would accept it.
  fs::create_directory_symlink(planted.path / "elsewhere", planted.path / "Velmora");
  const fs::path via_link = private_temp_folder(planted.path);
  EXPECT_NE(via_link, planted.path / "Velmora");
  EXPECT_TRUE(fs::is_directory(via_link));
  // symlink_status looks at the entry itself, whereas is_directory above follows a link.
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(via_link)));

  // The folder taken instead is found again at the next start.
  EXPECT_EQ(private_temp_folder(planted.path), via_link);

  TempDir open_to_all;
  // The mode given at creation is reduced by the umask, so chmod sets 0777 afterwards.
  fs::create_directory(open_to_all.path / "Velmora");
  ::chmod((open_to_all.path / "Velmora").c_str(), 0777);
  const fs::path instead = private_temp_folder(open_to_all.path);
  EXPECT_NE(instead, open_to_all.path / "Velmora");
  EXPECT_EQ(private_temp_folder(open_to_all.path), instead);
}

// Works on text alone, so the home folder need not exist. The last valid entry wins: "a" followed
// by "b" gives home/b. $HOME counts only as a whole first component, which is why $HOMEX is
// refused, and a trailing slash is dropped.
TEST(XdgFolders, UserDirsEntries) {
  const fs::path home = "/home/u";
  struct Case {
    std::string text;
    std::optional<fs::path> expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home / "Dokumente"},
      {"# comment\n  XDG_DOCUMENTS_DIR = \"/srv/docs/\"", fs::path("/srv/docs")},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Books\\\"\"\n", home / "My \"Books\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
      {"XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", home / "b"},
      // Relative, other variables, unclosed quotes and other keys are not taken.
      {"XDG_DOCUMENTS_DIR=\"Documents\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOMEX/d\"\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/d\n", std::nullopt},
      {"XDG_DOCUMENTS_DIRS=\"/x\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(user_dirs_entry(c.text, "XDG_DOCUMENTS_DIR", home), c.expected) << c.text;
}

TEST(XdgFolders, HomesWithAndWithoutUserDirs) {
  TempDir dir;
  const fs::path home = dir.path / "home";
  // The default configuration folder exists but holds no user-dirs.dirs, so the first row falls
  // back to "Documents".
  fs::create_directories(home / ".config");
  fs::create_directories(dir.path / "config");
  // This file is seen only when XDG_CONFIG_HOME points to its folder. $HOME in it stands for the
  // HOME of the given environment, so the result is home/Papers.
  write_text(dir.path / "config" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  const std::string h = home.string(), c = (dir.path / "config").string();
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    // Neither folder has to exist to be returned, but the home folder must: a relative or missing
    // HOME gives no value for both.
    std::optional<fs::path> documents, data;
  } cases[] = {
      {{{"HOME", h}}, home / "Documents", home / ".local" / "share"},
      {{{"HOME", h}, {"XDG_CONFIG_HOME", c}, {"XDG_DATA_HOME", c}}, home / "Papers", fs::path(c)},
      // A relative XDG folder is not one.
      {{{"HOME", h}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"}},
       home / "Documents",
       home / ".local" / "share"},
      {{}, std::nullopt, std::nullopt},
      {{{"HOME", "relative/home"}}, std::nullopt, std::nullopt},
      {{{"HOME", (dir.path / "gone").string()}}, std::nullopt, std::nullopt},
  };
  for (const auto& k : cases) {
    const Environment env = fixed_environment(k.env);
    EXPECT_EQ(xdg_documents_dir(env), k.documents);
    EXPECT_EQ(xdg_data_home(env), k.data);
  }
  EXPECT_EQ(temp_folder(fixed_environment({{"TMPDIR", c}})), fs::path(c));
  // A relative TMPDIR is ignored in favour of /tmp, as its meaning would depend on the current
  // folder.
  EXPECT_EQ(temp_folder(fixed_environment({{"TMPDIR", "rel"}})), fs::path("/tmp"));
}

// Each value is searched separately through the roots, and an unusable one does not stop the
// search: the user's "de" is passed over for the machine's "he". Languages are trimmed and
// lowercased, so " EN " gives "en".
TEST(Registry, FirstUsableValueOfEachRootWins) {
  struct Case {
    std::map<std::string, std::string, std::less<>> user, machine;
    std::optional<std::string> language, projects;
  } cases[] = {
      {{{"Language", " EN "}}, {}, "en", std::nullopt},
      {{{"Language", "de"}}, {{"Language", "he"}}, "he", std::nullopt},
      {{{"Language", "he"}}, {{"Language", "en"}}, "he", std::nullopt},
      {{{"ProjectsDir", "  "}}, {{"ProjectsDir", " /srv/books "}}, std::nullopt, "/srv/books"},
      {{{"ProjectsDir", "/u"}}, {{"ProjectsDir", "/m"}}, std::nullopt, "/u"},
      {{}, {}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    FixedRegistryRoot user, machine;
    user.values = c.user;
    machine.values = c.machine;
    // The order of this array is the priority: user before machine.
    RegistryRoot* roots[] = {&user, &machine};
    const auto got = read_registry_values(roots);
    EXPECT_EQ(got.language, c.language);
    EXPECT_EQ(got.projects_dir, c.projects);
  }
}

// A folder from the registry is used as it stands and created with its parents, while the
// fallbacks get "Velmora" appended.
TEST(ProjectsFolder, RegistryFolderElseDocumentsElsePrivateTemp) {
  TempDir dir;
  FixedKnownFolders known;
  known.documents = dir.path / "Documents";
  known.temp = dir.path / "tmp";
  fs::create_directories(known.temp);
  const fs::path wanted = dir.path / "books" / "deep";
  EXPECT_EQ(resolve_projects_dir(wanted.string(), known), wanted);
  EXPECT_TRUE(fs::is_directory(wanted));
  // A plain file stands where the folder should be, so it cannot be created and the documents
  // folder is used instead.
  write_text(dir.path / "a-file", "x");
  EXPECT_EQ(resolve_projects_dir((dir.path / "a-file").string(), known),
            dir.path / "Documents" / "Velmora");
  known.documents.reset();
  EXPECT_EQ(resolve_projects_dir(std::nullopt, known), known.temp / "Velmora");
}

// The first fitting argument wins. A name with the extension .vmr in any case fits without
// existing; other names must be existing files, so a folder does not fit. Arguments starting with
// a dash are skipped, even "-x.vmr".
TEST(DocumentArgument, SetupAndSecondStartShareTheRule) {
  TempDir dir;
  write_text(dir.path / "notes.txt", "x");
  // A name that is only ".vmr" has no extension, so it is taken here because it exists, while
  // "x/.vmr" is refused.
  write_text(dir.path / ".vmr", "x");
  fs::create_directories(dir.path / "folder.d");
  const std::string txt = (dir.path / "notes.txt").string();
  const std::string folder = (dir.path / "folder.d").string();
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> expected;
  } cases[] = {
      {{"velmora", "--safe-mode", "Missing.VMR"}, "Missing.VMR"},
      {{"velmora", "-x.vmr", folder}, std::nullopt},
      {{"velmora", txt}, txt},
      {{"velmora", "", "a.b.vmr"}, "a.b.vmr"},
      {{"velmora", "/no/such.txt", "book.vmr", "other.vmr"}, "book.vmr"},
      {{"velmora", "/no/..", "x/.vmr"}, std::nullopt},
      {{"velmora", (dir.path / ".vmr").string()}, (dir.path / ".vmr").string()},
      {{"book.vmr"}, std::nullopt},  // the program's path is never taken
  };
  // Without a folder as second parameter the chosen argument comes back unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(choose_document_argument(c.args, std::nullopt), c.expected) << c.args.back();
}

TEST(DocumentArgument, SecondStartResolvesRelativePathsInItsOwnFolder) {
  TempDir dir;
  write_text(dir.path / "rel" / "notes.txt", "x");
  const std::vector<std::string> rel{"velmora", "rel/book.vmr"};
  // Only notes.txt was written, so book.vmr is taken by its extension and joined to the folder
  // without existing.
  EXPECT_EQ(choose_document_argument(rel, dir.path), (dir.path / "rel/book.vmr").string());
  // Existence is tested in the second start's folder, not the running one's.
  const std::vector<std::string> existing{"velmora", "rel/notes.txt"};
  EXPECT_EQ(choose_document_argument(existing, dir.path), (dir.path / "rel/notes.txt").string());
  const std::vector<std::string> absolute{"velmora", "/abs/book.vmr"};
  EXPECT_EQ(choose_document_argument(absolute, dir.path), "/abs/book.vmr");
}

// A variable turns a switch on only with the exact text "1"; it is not trimmed, unlike the folder
// variables.
TEST(Switches, OnlyExactlyOneCounts) {
  const std::vector<std::string> no_args{"velmora"};
  struct Case {
    std::string value;
    bool on;
  } cases[] = {{"1", true}, {" 1", false}, {"1 ", false}, {"true", false}, {"", false}};
  for (const auto& c : cases) {
    // Both variables carry the same value, so one table serves both functions.
    const auto env = fixed_environment({{"SAFER_MODE", c.value}, {"VMR_SAFE_MODE", c.value}});
    EXPECT_EQ(filter_mode_requested(no_args, env), c.on) << c.value;
    EXPECT_EQ(forced_safe_mode_requested(no_args, env), c.on) << c.value;
  }
  // An empty environment shows that the argument alone is enough.
  const auto none = fixed_environment({});
  EXPECT_TRUE(filter_mode_requested(std::vector<std::string>{"velmora", "--safer"}, none));
  EXPECT_TRUE(
      forced_safe_mode_requested(std::vector<std::string>{"velmora", "--disable-plugins"}, none));
  // Arguments are compared whole, so a form with "=1" does not count.
  EXPECT_FALSE(
      forced_safe_mode_requested(std::vector<std::string>{"velmora", "--safe-mode=1"}, none));
}

TEST(Environment, TraceValueIsTrimmedAndBlankIsOff) {
  EXPECT_EQ(
      usable_env_value(fixed_environment({{"VMR_STARTUP_TRACE", "  exit "}}), "VMR_STARTUP_TRACE"),
      "exit");
  EXPECT_EQ(
      usable_env_value(fixed_environment({{"VMR_STARTUP_TRACE", " \n"}}), "VMR_STARTUP_TRACE"),
      std::nullopt);
  // The comparison is case-sensitive.
  EXPECT_FALSE(exit_mode(std::string("EXIT")));
  EXPECT_TRUE(exit_mode(std::string("exit")));
}

}  // namespace
}  // namespace vmr::app

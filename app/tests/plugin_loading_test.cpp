#include <gtest/gtest.h>
#include <unicode/regex.h>
#include <unicode/utf8.h>

#include <map>
#include <memory>
#include <random>
#include <optional>
#include <string>

#include "shell_fixture.hpp"
#include "vmr/app/loaded_plugin.hpp"
#include "vmr/app/plugin_entry.hpp"
#include "vmr/app/typescript_strip.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::write_text;

std::string manifest(std::string_view id, std::string_view main) {
  return fmt::format(R"({{"id":"{}","name":"N","version":"1","description":"d","main":"{}"}})", id,
                     main);
}

// One plugin folder: its manifest text and its files.
struct Folder {
  std::string name;
  std::string manifest;
  std::map<std::string, std::string> files;
};

// What the listing says of one folder; none: the folder is not listed.
struct Listed {
  Listed(std::string id, std::string code, std::optional<std::string> error = std::nullopt,
         bool enabled = true, std::string source_type = "js")
      : id(std::move(id)),
        code(std::move(code)),
        error(std::move(error)),
        enabled(enabled),
        source_type(std::move(source_type)) {}
  std::string id;
  std::string code;
  std::optional<std::string> error;
  bool enabled;
  std::string source_type;
};

struct PluginsFolder {
  testing::TempDir dir;
  fs::path root = dir.path / "plugins";

  void add(const Folder& f) {
    if (!f.manifest.empty()) write_text(root / f.name / "plugin.json", f.manifest);
    fs::create_directories(root / f.name);
    for (const auto& [name, text] : f.files) write_text(root / f.name / name, text);
  }

  const LoadedPlugin* find(const std::vector<LoadedPlugin>& list, std::string_view folder) const {
    for (const auto& p : list)
      if (p.dir_path == (root / folder).string()) return &p;
    return nullptr;
  }
};

TEST(plugin_loading, FoldersManifestsAndEntries) {
  const std::string js_with_types = "export function f(a: number): string { return a as any; }\n";
  // The "as" cast rewrite tries every start in the run of spaces.
  // Every line an interface that never opens its body: the engine backtracks
  // through the rest of the text from each.
  std::string hostile_ts;
  for (int i = 0; i < 20000; ++i) hostile_ts += "interface A extends B\n";
  const std::string ts_function =
      "export async function run(doc: Document, opts?: Options): Promise<void> {\n}\n";

  struct Case {
    Folder folder;
    std::optional<Listed> listed;
  };
  const Case cases[] = {
      // Absent from the list.
      {{"no-manifest", "", {{"index.js", "x"}}}, std::nullopt},
      {{"no-main", R"({"id":"m","name":"N","version":"1"})", {}}, std::nullopt},
      {{"twice", R"({"id":"t","id":"u","name":"N","version":"1","main":"i.js"})", {}},
       std::nullopt},
      {{"trailing", manifest("t", "i.js") + " {}", {{"i.js", ""}}}, std::nullopt},
      {{"null-description",
        R"({"id":"n","name":"N","version":"1","description":null,"main":"i.js"})",
        {{"i.js", ""}}},
       std::nullopt},
      {{"wrong-type", R"({"id":"w","name":"N","version":1,"main":"i.js"})", {{"i.js", ""}}},
       std::nullopt},
      {{"eight-values", R"(["e","N","1","d",null,"i.js",null,null])", {{"i.js", ""}}},
       std::nullopt},
      {{"not-utf8", "{\"id\":\"\xff\",\"name\":\"N\",\"version\":\"1\",\"main\":\"i.js\"}",
        {{"i.js", ""}}},
       std::nullopt},
      // Manifest forms.
      {{"array", R"(["arr","N","1","d",null,"i.js",false,["document"],null])", {{"i.js", "A"}}},
       Listed{"arr", "A", std::nullopt, false}},
      {{"no-description", R"({"id":"nd","name":"N","version":"1","main":"i.js","other":[1]})",
        {{"i.js", "B"}}},
       Listed{"nd", "B"}},
      {{"same-id-1", manifest("same", "i.js"), {{"i.js", "1"}}}, Listed{"same", "1"}},
      {{"same-id-2", manifest("same", "i.js"), {{"i.js", "2"}}}, Listed{"same", "2"}},
      // Enable state: the stored one beats the manifest's.
      {{"stored-off", R"({"id":"off","name":"N","version":"1","main":"i.js","enabled":true})",
        {{"i.js", ""}}},
       Listed{"off", "", std::nullopt, false}},
      // Entry checks.
      {{"dotdot", manifest("dd", "../x"), {}}, Listed{"dd", "", "Unsafe plugin entry path"}},
      {{"dots-in-name", manifest("dn", "a..b.js"), {{"a..b.js", "x"}}},
       Listed{"dn", "", "Unsafe plugin entry path"}},
      {{"absolute", manifest("ab", "/abs.js"), {}}, Listed{"ab", "", "Unsafe plugin entry path"}},
      {{"sub-folder", manifest("sf", "lib"), {{"lib/i.js", "x"}}},
       Listed{"sf", "", "Plugin entry escapes plugin directory"}},
      {{"empty-main", manifest("em", ""), {}},
       Listed{"em", "", "Plugin entry escapes plugin directory"}},
      {{"missing", manifest("mi", "gone.js"), {}}, Listed{"mi", "", "No such file or directory"}},
      {{"bad-utf8", manifest("bu", "i.js"), {{"i.js", "\xc3("}}},
       Listed{"bu", "", "Invalid or incomplete multibyte or wide character"}},
      {{"nested", manifest("ne", "src/main.js"), {{"src/main.js", "N"}}}, Listed{"ne", "N"}},
      // Code: JavaScript as it is, TypeScript stripped, a hostile entry fails alone.
      {{"js", manifest("js", "index.js"), {{"index.js", js_with_types}}},
       Listed{"js", js_with_types}},
      {{"ts", manifest("ts", "index.TS"), {{"index.TS", ts_function}}},
       Listed{"ts", "async function run(doc, opts) {\n}\n", std::nullopt, true, "ts"}},
      {{"ts-fixture", manifest("tf", "plugin.ts"),
        {{"plugin.ts", read_text(VMR_TEST_DATA_DIR "/plugin_entry.ts")}}},
       Listed{"tf", read_text(VMR_TEST_DATA_DIR "/plugin_entry.stripped.js"), std::nullopt, true,
              "ts"}},
      {{"ts-hostile", manifest("th", "h.ts"), {{"h.ts", hostile_ts}}},
       Listed{"th", "", std::string(kStripFailedText) +
                            "interfaces took too long (U_REGEX_TIME_OUT)",
              true, "ts"}},
      // Bounded: texts beyond their bounds list the plugin with an error and
      // read nothing of it; an entry beyond its bound is not read.
      {{"long-main", manifest("lm", std::string(kMaxManifestMainBytes + 1, 'm') + ".js"),
        {{"i.js", "never read"}}},
       Listed{"lm", "", "plugin.json field \"main\" is longer than 1024 bytes"}},
      {{"long-name",
        fmt::format(R"({{"id":"ln","name":"{}","version":"1","main":"i.js"}})",
                    std::string(kMaxManifestNameBytes + 1, 'n')),
        {{"i.js", "never read"}}},
       Listed{"ln", "", "plugin.json field \"name\" is longer than 256 bytes"}},
      {{"large-entry", manifest("le", "i.js"), {{"i.js", std::string(kMaxEntryBytes + 1, ' ')}}},
       Listed{"le", "", std::string(kEntryTooLargeText)}},
      {{"large-manifest",
        fmt::format(R"({{"id":"lg","name":"N","version":"1","main":"i.js","description":"{}"}})",
                    std::string(kMaxManifestBytes, 'd')),
        {{"i.js", "x"}}},
       std::nullopt},
  };

  PluginsFolder plugins;
  for (const auto& c : cases) plugins.add(c.folder);
  write_text(plugins.root / "plain-file", manifest("pf", "i.js"));
  // An entry that is a link out of its folder.
  write_text(plugins.dir.path / "outside.js", "secret");
  plugins.add({"link-out", manifest("lo", "out.js"), {}});
  fs::create_symlink(plugins.dir.path / "outside.js", plugins.root / "link-out" / "out.js");

  const auto list = load_plugins(plugins.root, {{"off", false}}, false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.name);
    const LoadedPlugin* p = plugins.find(list, c.folder.name);
    ASSERT_EQ(p != nullptr, c.listed.has_value());
    if (!p) continue;
    EXPECT_EQ(p->manifest.id, c.listed->id);
    EXPECT_EQ(p->compiled_code, c.listed->code);
    EXPECT_EQ(p->error, c.listed->error);
    EXPECT_EQ(p->enabled, c.listed->enabled);
    EXPECT_EQ(p->source_type, c.listed->source_type);
    EXPECT_FALSE(p->safe_mode_blocked);
  }
  const LoadedPlugin* link_out = plugins.find(list, "link-out");
  ASSERT_NE(link_out, nullptr);
  EXPECT_EQ(link_out->error, "Plugin entry escapes plugin directory");
  EXPECT_EQ(plugins.find(list, "plain-file"), nullptr);

  const LoadedPlugin* array = plugins.find(list, "array");
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->manifest.enabled, false);
  EXPECT_EQ(array->manifest.permissions, std::vector<std::string>{"document"});
  EXPECT_EQ(array->manifest.author, std::nullopt);
  EXPECT_EQ(plugins.find(list, "no-description")->manifest.description, "");
  // The listing holds the cut texts, never the whole.
  EXPECT_EQ(plugins.find(list, "long-main")->manifest.main.size(), kMaxManifestMainBytes);
  EXPECT_EQ(plugins.find(list, "long-name")->manifest.name, std::string(kMaxManifestNameBytes, 'n'));
}

TEST(plugin_loading, ByteOrderOfFolderNames) {
  PluginsFolder plugins;
  for (const char* name : {"a", "C", "B"}) plugins.add({name, manifest(name, "i.js"), {{"i.js", ""}}});
  // A link to a plugin folder counts as a folder.
  const fs::path elsewhere = plugins.dir.path / "elsewhere";
  write_text(elsewhere / "plugin.json", manifest("linked", "i.js"));
  write_text(elsewhere / "i.js", "");
  fs::create_directory_symlink(elsewhere, plugins.root / "Linked");

  std::vector<std::string> ids;
  for (const auto& p : load_plugins(plugins.root, {}, false)) ids.push_back(p.manifest.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"B", "C", "linked", "a"}));
  EXPECT_TRUE(load_plugins(plugins.dir.path / "none", {}, false).empty());
}

TEST(plugin_loading, BlockedPluginsAreListedWithoutCode) {
  PluginsFolder plugins;
  plugins.add({"unsafe", manifest("u", "../../etc/passwd"), {}});
  plugins.add({"fine", manifest("f", "i.js"), {{"i.js", "run()"}}});
  for (const auto& p : load_plugins(plugins.root, {}, true)) {
    SCOPED_TRACE(p.manifest.id);
    EXPECT_TRUE(p.safe_mode_blocked);
    EXPECT_EQ(p.compiled_code, "");
    EXPECT_EQ(p.error, std::nullopt);
  }
}

TEST(plugin_loading, TypeScriptRewrites) {
  struct Case {
    std::string_view ts, js;
  } cases[] = {
      // Export keyword, both parameter annotations with the optional mark, return type.
      {"  export async function load(path: string, retries?: number): Promise<Data> {",
       "async function load(path, retries) {"},
      {"x\n\n\nexport function f() {}", "x\nfunction f() {}"},
      {"const MODES = [\"a\", \"b\"] as const;", "const MODES = [\"a\", \"b\"];"},
      {"const p = { name: label, size: 3 };", "const p = { name, size: 3 };"},
      {"const g = (a: number): number => a;", "const g = (a) => a;"},
      {"import type { A } from \"./a\";\nlet a = 1;", "\nlet a = 1;"},
      {"type Id = string;\nlet b = 2;", "\nlet b = 2;"},
      {"interface P<T> extends Q {\n  x: T;\n}\nlet c;", "\nlet c;"},
      // An interface whose body holds a brace stays.
      {"interface R { f: { g: number } }", "interface R { f: { g: number } }"},
      // Comments are text like any other.
      {"// note: see below, ok", "// note, ok"},
      // Unicode word and white-space classes.
      {"a\u05d1: b,", "a\u05d1,"},
      {"a\u00a0: b,", "a,"},
      // Only a line feed ends a line.
      {"type A = 1;\r\nlet x;", "\nlet x;"},
      {"a\rtype B = 2;", "a\rtype B = 2;"},
  };
  for (const auto& c : cases) {
    const auto got = strip_typescript(c.ts);
    ASSERT_TRUE(got) << c.ts;
    EXPECT_EQ(*got, c.js) << c.ts;
  }
  EXPECT_TRUE(strip_typescript("a b c d e f g h", 1));  // within one unit
}

// Runs of a million characters, which overflowed the match engine's stack,
// strip as short ones do; a rewrite that the engine gives up fails with the
// stripping's own text, naming it.
TEST(plugin_loading, LongRunsStripAndFailuresNameTheRewrite) {
  const std::string spaces(1'000'000, ' ');
  const struct {
    std::string ts, js;
  } cases[] = {
      {"const a = b" + spaces + "as const;", "const a = b;"},
      {"const a = b" + spaces + "as" + spaces + "Label;", "const a = b;"},
      {"let x" + spaces + "= 1;", "let x" + spaces + "= 1;"},
      {"f(a" + spaces + ") {}", "f(a" + spaces + ") {}"},
      {spaces + "export function f() {}", "function f() {}"},
      {"type A = " + spaces + "B;\nlet b;", "\nlet b;"},
      {spaces + "import type X;\nlet c;", "\nlet c;"},
      {"interface A " + spaces + "{ }\nlet d;", "\nlet d;"},
      {"f(a) : T" + spaces + "{", "f(a)" + spaces + "{"},
  };
  for (const auto& c : cases) {
    const auto got = strip_typescript(c.ts);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, c.js);
  }
  std::string hostile;
  for (int i = 0; i < 20000; ++i) hostile += "interface A extends B\n";
  const auto refused = strip_typescript(hostile);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            std::string(kStripFailedText) + "interfaces took too long (U_REGEX_TIME_OUT)");
}

// A rewrite as written plainly with the match engine, pass after pass: each
// match replaced by group 1 (when the pattern has one) and its last character
// (when `keep_last`).
std::string plain_rewrite(std::string text, const char* pattern_text, bool keep_last) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString source = icu::UnicodeString::fromUTF8(pattern_text);
  UParseError where;
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(source, UREGEX_UNIX_LINES, where, status));
  for (int pass = 0; pass < 4; ++pass) {
    const icu::UnicodeString in = icu::UnicodeString::fromUTF8(text);
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(in, status));
    icu::UnicodeString out;
    int32_t copied = 0;
    while (m->find(status)) {
      out.append(in, copied, m->start(status) - copied);
      if (m->groupCount() > 0) out.append(m->group(1, status));
      if (keep_last) out.append(in.charAt(m->end(status) - 1));
      copied = m->end(status);
    }
    out.append(in, copied, in.length() - copied);
    std::string next;
    out.toUTF8String(next);
    if (next == text) break;
    text = std::move(next);
  }
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return text;
}

TEST(plugin_loading, CastRewriteFindsWhatThePlainPatternFinds) {
  // Characters that none of the other rewrites can match on: no ":", "{",
  // "=" or keyword; the cast's own words in pieces, white space of both
  // kinds, word characters beside ASCII and the cast's type characters.
  const std::vector<std::string> alphabet = {
      "a",  "s",   "as", "const", "con", "x",  "_",      "$",      "1",      "\u05d1",
      " ",  "\n", "\t", "\u00a0", "\u3000", ".",  "<",      ">",      "|",      "[",
      "]",  "(",   ";",  "\u0301", "\U0001D400", "\u200d", "\U0001F600", "A",  "c"};
  std::mt19937 random(11);
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % (i % 4 == 0 ? 120 : 30));
    for (int c = 0; c < length; ++c) text += alphabet[random() % alphabet.size()];
    const auto got = strip_typescript(text);
    ASSERT_TRUE(got) << text;
    ASSERT_EQ(*got, plain_rewrite(text, R"(\s+as\s+(?:const|[A-Za-z_$][\w$.<>|\[\]]*))", false))
        << text;
  }
}

// The parameter rewrite as written plainly, pass after pass.
std::string plain_parameter_rewrite(std::string text) {
  return plain_rewrite(text, R"(([A-Za-z_$][\w$]*)\s*\??:\s*[A-Za-z_$][\w$.<>|\[\]\s]*(?:[,)]))",
                       true);
}

TEST(plugin_loading, ParameterRewriteFindsWhatThePlainPatternFinds) {
  // Characters that none of the other six rewrites can match on: no "{",
  // "=", keyword or "as". Beside ASCII: letters, marks, digits and
  // connector punctuation of \w (one outside the BMP), the two joiners,
  // white space that is not ASCII, and characters of neither class.
  const std::vector<std::string> alphabet = {
      "a",      "b",      "x",      "_",      "$",          "1",      "\u05d1", "\u0301",
      " ",      "\n",     "\t",     "?",      ":",          ",",      ")",       "(",
      ".",      "<",      ">",      "|",      "[",          "]",      "\r",     "\v",
      "\u00a0", "\u2028", "\u3000", "\u0085", "\U0001D400", "\u200c", "\u200d",  "\u203f",
      "\u0661", "\u00e9", "\U0001F600", "\u00b7", ";",      "\u001c"};
  std::mt19937 random(7);
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % (i % 4 == 0 ? 200 : 40));
    for (int c = 0; c < length; ++c) text += alphabet[random() % alphabet.size()];
    const auto got = strip_typescript(text);
    ASSERT_TRUE(got) << text;
    ASSERT_EQ(*got, plain_parameter_rewrite(text)) << text;
  }
}

TEST(plugin_loading, ParameterRewriteClassifiesEveryCharacterAsTheRegexEngine) {
  // For each character c one line "ac:bc,;": c in \w joins the name, c in
  // \s lies between name and colon, and the type's run takes c when it is
  // either or one of "$.<>|[]". Planes 4 to 13 are unassigned and 15 and
  // 16 are for private use: neither class holds any of their characters.
  std::string text;
  char buffer[4];
  for (UChar32 c = 1; c < 0xf0000; ++c) {
    if (c == 0x40000) c = 0xe0000;
    if (U_IS_SURROGATE(c) || c == '{' || c == '=' || c == 's') continue;
    std::int32_t size = 0;
    U8_APPEND_UNSAFE(buffer, size, c);
    const std::string one(buffer, static_cast<std::size_t>(size));
    text += "a" + one + ":b" + one + ",;";
  }
  const auto got = strip_typescript(text);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, plain_parameter_rewrite(text));
}

}  // namespace
}  // namespace vmr::app

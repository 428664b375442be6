// The user font commands through the dispatcher, over fonts folders built
// from copies of the DejaVu faces.
#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;
using testing::rejected;

// These faces come from the system. When they are absent the first test stops at its check for
// empty bytes, which names the package needed.
const fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu";
const fs::path kSans = kDejaVu / "DejaVuSans.ttf";
const fs::path kSerif = kDejaVu / "DejaVuSerif.ttf";

std::string bytes_of(const fs::path& p) {
  return testing::read_text(p);
}

// Reads four bytes, most significant first, as font files store numbers. The cast to unsigned char
// comes first because a signed char of 0x80 or more would spread its sign over the upper bits. The
// caller must make sure that four bytes are there.
std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(b[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(b[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(b[at + 3])};
}

// The face with its OS/2 fsType set to `fs_type`.
std::string with_fs_type(std::string font, std::uint16_t fs_type) {
  // The number of tables is a big-endian 16-bit value at offset 4 of the font header.
  const std::size_t tables = (std::size_t{static_cast<unsigned char>(font[4])} << 8) |
                             static_cast<unsigned char>(font[5]);
  for (std::size_t i = 0; i < tables; ++i) {
    // The header takes 12 bytes and each table record 16: tag, checksum, offset and length, four
    // bytes each. The third record therefore starts at 44, and its table's offset is read at 52.
    const std::size_t record = 12 + 16 * i;
    if (font.compare(record, 4, "OS/2") != 0) continue;
    // fsType follows four two-byte fields of the OS/2 table, hence the 8 added to the table's
    // offset.
    const std::size_t at = be32(font, record + 8) + 8;
    font[at] = static_cast<char>(fs_type >> 8);
    font[at + 1] = static_cast<char>(fs_type & 0xFF);
    return font;
  }
  ADD_FAILURE() << "no OS/2 table";
  return font;
}

// The WOFF signature and padding, 64 bytes in all. It is enough to be recognised by content but
// holds no usable font.
const std::string kWoff = std::string("wOFF") + std::string(60, '\0');

// A rejected command is recorded as a failure and yields null JSON, so the test goes on to its
// other checks instead of throwing on text that is not JSON.
nlohmann::json parsed(const testing::Answer& a) {
  EXPECT_TRUE(a.ok) << a.payload;
  return a.ok ? nlohmann::json::parse(a.payload) : nlohmann::json();
}

std::vector<std::string> listed_names(testing::TestShell& t) {
  std::vector<std::string> names;
  for (const auto& entry : parsed(t.invoke("vmr_list_user_fonts", "{}")))
    names.push_back(entry["fileName"]);
  return names;
}

std::string font_path_args(const fs::path& p) {
  return nlohmann::json{{"fontPath", p.string()}}.dump();
}

TEST(font_commands, ListingKeepsOnlyAcceptedFontFilesInByteOrder) {
  testing::TestShell t;
  const fs::path fonts = t.state().fonts_dir;
  const std::string sans = bytes_of(kSans);
  ASSERT_FALSE(sans.empty()) << "fonts-dejavu-core is needed";
  // No font has been written yet, and the answer is an empty array rather than an error.
  EXPECT_EQ(parsed(t.invoke("vmr_list_user_fonts", "{}")), nlohmann::json::array());
  const struct {
    std::string name, bytes;
  } files[] = {
      {"b.ttf", sans},
      {"A.otf", sans},
      {"a.TTF", bytes_of(kSerif)},
      {"font.woff", kWoff},
      {"font.ttf", kWoff},
      {"restricted.ttf", with_fs_type(sans, 0x0002)},
      {"short.ttf", "OTTO"},
      {"ttf", sans},
      {".ttf", sans},
      {"sub/c.ttf", sans},
  };
  // Content decides as well as the name: WOFF bytes are left out even when called font.ttf, and so
  // are a restricted face and a file of four bytes. Names with nothing before the extension are
  // left out too, and subfolders are not searched.
  for (const auto& f : files) testing::write_text(fonts / f.name, f.bytes);
  fs::create_directories(fonts / "folder.ttf");
  fs::create_symlink(fonts / "missing.ttf", fonts / "dangling.ttf");

  const auto listing = parsed(t.invoke("vmr_list_user_fonts", "{}"));
  ASSERT_EQ(listing.size(), 3u) << listing;
  // Byte order puts capitals first: A is 0x41, a is 0x61 and b is 0x62.
  EXPECT_EQ(listed_names(t), (std::vector<std::string>{"A.otf", "a.TTF", "b.ttf"}));
  const auto& first = listing[0];
  EXPECT_EQ(first["path"], (fonts / "A.otf").string());
  EXPECT_EQ(first["assetUrl"], "vmr-asset://localhost/fonts/A.otf");
  EXPECT_EQ(first["report"]["family_name"], "DejaVu Sans");
  EXPECT_EQ(listing[1]["report"]["family_name"], "DejaVu Serif");
  // The plain JSON type sorts its keys, so the order in which the command writes them can be seen
  // only through the ordered type.
  const auto in_order = nlohmann::ordered_json::parse(t.invoke("vmr_list_user_fonts", "{}").payload);
  std::vector<std::string> keys;
  for (const auto& [key, value] : in_order[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"fileName", "path", "assetUrl", "report"}));
}

TEST(font_commands, InspectAndInstallAnswerEveryForm) {
  testing::TestShell t;
  const fs::path chosen = t.projects();
  const std::string sans = bytes_of(kSans);
  testing::write_text(chosen / "font.ttf", kWoff);
  testing::write_text(chosen / "restricted.ttf", with_fs_type(sans, 0x0002));
  for (const std::string name : {"My Font.TTF", "Arial", "x.ttf.bak"})
    testing::write_text(chosen / name, sans);
  fs::create_directories(chosen / "folder.ttf");
  const fs::path fonts = t.state().fonts_dir;

  // A refused font is still a resolved command; the refusal is inside the answer. Comparing parsed
  // values leaves key order out of it.
  EXPECT_EQ(parsed(t.invoke("vmr_inspect_font", font_path_args(chosen / "font.ttf"))),
            nlohmann::json::parse(R"({"error":"RejectWoff","message":"Web font formats (WOFF/WOFF2) are not supported for PDF/X prepress; supply a TTF font.","report":null,"valid":false})"));

  const auto restricted = parsed(t.invoke("vmr_install_font", font_path_args(chosen / "restricted.ttf")));
  EXPECT_EQ(restricted["error"], "RestrictedLicense");
  EXPECT_EQ(restricted["message"],
            "Font OS/2 fsType=0x0002 restricts embedding (Restricted License); commercial PDF "
            "embedding prohibited.");
  EXPECT_EQ(restricted["report"]["fs_type"], 2);
  EXPECT_EQ(restricted["success"], false);
  EXPECT_EQ(restricted["valid"], false);
  // This has to come before the installs below: it shows that a refused font does not even create
  // the fonts folder.
  EXPECT_FALSE(fs::exists(fonts));

  const struct {
    std::string source, installed;
  } installs[] = {
      {"My Font.TTF", "My_Font.TTF"},
      {"Arial", "Arial.ttf"},
      {"x.ttf.bak", "x.ttf.bak.ttf"},
  };
  // A space becomes an underscore. An extension of ttf in either case is kept, and any other
  // ending gets .ttf added, so x.ttf.bak becomes x.ttf.bak.ttf.
  for (const auto& c : installs) {
    const auto answer = parsed(t.invoke("vmr_install_font", font_path_args(chosen / c.source)));
    EXPECT_EQ(answer["success"], true) << c.source;
    EXPECT_EQ(answer["path"], (fonts / c.installed).string());
    EXPECT_EQ(answer["assetUrl"], "vmr-asset://localhost/fonts/" + c.installed);
    EXPECT_EQ(answer["report"]["family_name"], "DejaVu Sans");
    EXPECT_EQ(bytes_of(fonts / c.installed), sans) << c.installed;
  }
  EXPECT_EQ(listed_names(t), (std::vector<std::string>{"Arial.ttf", "My_Font.TTF", "x.ttf.bak.ttf"}));

  // The message holds the resolved path, so the expected text is built from the canonical one, in
  // case the temporary folder is reached through a link.
  const fs::path folder = fs::canonical(chosen / "folder.ttf");
  const std::string not_found = "Font file not found: " + folder.string();
  EXPECT_EQ(t.invoke("vmr_inspect_font", font_path_args(folder)),
            (testing::Answer{true, R"({"error":"FileNotFound","message":")" + not_found +
                                       R"(","valid":false})"}));
  EXPECT_EQ(t.invoke("vmr_install_font", font_path_args(folder)),
            (testing::Answer{true, R"({"error":"FileNotFound","message":")" + not_found +
                                       R"(","success":false})"}));

  // Outside the allowed folders the command itself is rejected, before anything is said about the
  // font.
  const std::string elsewhere = (t.dir.path / "elsewhere.ttf").string();
  testing::write_text(elsewhere, sans);
  for (const std::string command : {"vmr_inspect_font", "vmr_install_font"})
    EXPECT_EQ(t.invoke(command, font_path_args(elsewhere)),
              rejected("Access denied for path: " + elsewhere))
        << command;
}

// Each Hebrew letter becomes one underscore, so both names turn into ___.ttf and the second font
// must take a number. Installing either again has to find its own earlier copy: the fourth row
// compares with ___-2.ttf and must not go on to a third name.
TEST(font_commands, InstallingNeverReplacesADifferentFont) {
  testing::TestShell t;
  const fs::path chosen = t.projects();
  testing::write_text(chosen / "אבג.ttf", bytes_of(kSans));
  testing::write_text(chosen / "דהו.ttf", bytes_of(kSerif));
  const fs::path fonts = t.state().fonts_dir;
  const struct {
    std::string source, installed;
  } installs[] = {
      {"אבג.ttf", "___.ttf"},
      {"דהו.ttf", "___-2.ttf"},
      {"אבג.ttf", "___.ttf"},  // the same bytes again: replaced in place
      {"דהו.ttf", "___-2.ttf"},
  };
  for (const auto& c : installs) {
    const auto answer = parsed(t.invoke("vmr_install_font", font_path_args(chosen / c.source)));
    EXPECT_EQ(answer["path"], (fonts / c.installed).string()) << c.source;
    EXPECT_EQ(answer["assetUrl"], "vmr-asset://localhost/fonts/" + c.installed);
  }
  // The hyphen (0x2D) sorts before the dot (0x2E), so the numbered name comes first.
  EXPECT_EQ(listed_names(t), (std::vector<std::string>{"___-2.ttf", "___.ttf"}));
  // Counts the folder's real entries, since the listing would not show a leftover file that is no
  // accepted font.
  EXPECT_EQ(std::distance(fs::directory_iterator(fonts), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace vmr::app

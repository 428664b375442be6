/*
 * Checks the store that maps names to font faces: what build_font_store puts in, how a family and
 * a weight resolve to a face, how fallback chains are put together, and what registering fonts,
 * singly or by folder, changes. Tests that only look share one built store; those that register
 * fonts or edit fields work on a copy, so no test sees another's changes. Several keys can lead to
 * the same face record, so many checks compare the records and not just the names.
 */
#include "vmr/typeset/fonts/font_store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "font_test_files.hpp"
#include "sfnt_builder.hpp"

namespace vmr::typeset {
namespace {

using test::ByteVec;

// Built at the first call and kept for the whole process, as tests need it again and again. It is
// const, so a test that changes anything has to copy it first.
const FontStore& built_store() {
  static const FontStore store = build_font_store();
  return store;
}

// Lists the names of the face records, primary first, and not the keys asked for: a chain for
// "Vilna" begins with "Frank Ruhl Libre". A chain without a primary begins with "-".
std::vector<std::string> chain_names(const FontChain& chain) {
  std::vector<std::string> out;
  out.push_back(chain.primary ? chain.primary->face->name : "-");
  for (const ChainEntry& e : chain.fallbacks) out.push_back(e.face->name);
  return out;
}

// A small font with one Hebrew and one Latin letter. An empty family makes registration fall back
// to the hint, and an fs_type of 0x0002 makes it refuse the font.
ByteVec font_named(const std::string& family, std::uint16_t weight, std::uint16_t fs_type = 0) {
  test::SfntBuilder b = test::tiny_font({0x05D0, U'a'}, family);
  b.tables["OS/2"] = test::os2_table(96, weight, fs_type);
  return b.build();
}

TEST(FontStore, BuildHoldsTheSixFacesAndTheirAliases) {
  const FontStore& store = built_store();
  std::vector<std::string> keys;
  for (const auto& [key, face] : store.faces) keys.push_back(key);
  // Twelve keys for six faces; the other six are aliases. The keys are compared in the store's own
  // sorted order, so a new alias has to go into its sorted place here.
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "David", "David CLM", "David Libre", "Frank Ruehl CLM", "Frank Ruhl Libre",
                      "Frank Ruhl Libre Bold", "Noto Rashi Hebrew", "Noto Rashi Hebrew Bold",
                      "Noto Serif Hebrew", "Rashi", "Taamey Frank CLM", "Vilna"}));
  EXPECT_EQ(store.default_family, "Frank Ruhl Libre");
  EXPECT_EQ(store.fallback_families,
            (std::vector<std::string>{"Noto Serif Hebrew", "David Libre"}));
  EXPECT_EQ(store.weights.size(), 2u);
  EXPECT_EQ(store.weights.at("Noto Rashi Hebrew").at(700), "Noto Rashi Hebrew Bold");
  // Custom faces and analyses are kept for registered fonts only; the built-in ones leave both
  // empty.
  EXPECT_TRUE(store.custom_faces.empty());
  EXPECT_TRUE(store.analyses.empty());
  // Aliases share the target's record and bytes.
  EXPECT_EQ(store.faces.at("Vilna"), store.faces.at("Frank Ruhl Libre"));
  EXPECT_EQ(store.faces.at("Rashi"), store.faces.at("Noto Rashi Hebrew"));
  EXPECT_EQ(store.faces.at("David CLM"), store.faces.at("David Libre"));
  for (const auto& [key, face] : store.faces) {
    ASSERT_NE(face->shaping, nullptr) << key;
    EXPECT_GT(face->metrics.units_per_em, 0) << key;
  }
  EXPECT_EQ(store.faces.at("Frank Ruhl Libre Bold")->name, "Frank Ruhl Libre Bold");
}

TEST(FontStore, ResolvesFaceForWeight) {
  struct Case {
    const char* family;
    std::uint16_t weight;
    const char* face;
  };
  // The bold face is taken from 501 up, the regular one at 500 and below. An alias follows its
  // target's weights, and an unknown family such as "Times" goes to the default family and then by
  // weight. A family without a bold face keeps its regular one at 700, and a key that names a bold
  // face stays bold even at 400.
  const Case cases[] = {
      {"Frank Ruhl Libre", 700, "Frank Ruhl Libre Bold"},
      {"Frank Ruhl Libre", 600, "Frank Ruhl Libre Bold"},
      {"Frank Ruhl Libre", 501, "Frank Ruhl Libre Bold"},
      {"Frank Ruhl Libre", 500, "Frank Ruhl Libre"},
      {"Frank Ruhl Libre", 400, "Frank Ruhl Libre"},
      {"Frank Ruhl Libre", 300, "Frank Ruhl Libre"},
      {"Frank Ruhl Libre", 900, "Frank Ruhl Libre Bold"},
      {"Vilna", 700, "Frank Ruhl Libre Bold"},
      {"Taamey Frank CLM", 400, "Frank Ruhl Libre"},
      {"Times", 700, "Frank Ruhl Libre Bold"},
      {"Times", 400, "Frank Ruhl Libre"},
      {"Rashi", 700, "Noto Rashi Hebrew Bold"},
      {"Noto Serif Hebrew", 700, "Noto Serif Hebrew"},
      {"David", 700, "David Libre"},
      {"Frank Ruhl Libre Bold", 400, "Frank Ruhl Libre Bold"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolve_face_for_weight(built_store(), c.family, c.weight), c.face)
        << c.family << " " << c.weight;

  EXPECT_EQ(lookup_face(built_store(), "Times"), built_store().faces.at("Frank Ruhl Libre"));
  const FontStore empty;
  EXPECT_EQ(lookup_face(empty, "Times"), nullptr);
  // With no face to fall back on, the family name comes back as it was given.
  EXPECT_EQ(resolve_face_for_weight(empty, "Times", 700), "Times");
}

TEST(FontStore, LookupWithoutDefaultFamilyTakesTheSmallestKey) {
  FontStore store = built_store();
  // An empty default means the first key in order, here "David". A default that is set but not in
  // the store gives null instead, with no further search.
  store.default_family.clear();
  EXPECT_EQ(lookup_face(store, "Times"), store.faces.at("David"));
  store.default_family = "Missing";
  EXPECT_EQ(lookup_face(store, "Times"), nullptr);
}

TEST(FontStore, ChainsListFallbacksInOrderWithoutThePrimary) {
  struct Case {
    const char* family;
    std::vector<std::string> names;
  };
  // A fallback is left out if it is the primary's own record, even under another name: "David"
  // leads to the David Libre face, so "David Libre" does not follow it.
  const std::vector<Case> cases = {
      {"Frank Ruhl Libre", {"Frank Ruhl Libre", "Noto Serif Hebrew", "David Libre"}},
      {"Vilna", {"Frank Ruhl Libre", "Noto Serif Hebrew", "David Libre"}},
      {"Noto Serif Hebrew", {"Noto Serif Hebrew", "David Libre"}},
      {"David", {"David Libre", "Noto Serif Hebrew"}},
      {"Rashi", {"Noto Rashi Hebrew", "Noto Serif Hebrew", "David Libre"}},
  };
  for (const Case& c : cases) {
    const FontChain chain = font_chain_for_family(built_store(), c.family);
    EXPECT_EQ(chain_names(chain), c.names) << c.family;
    // The chain points back to the store it was made from and does not own it, so the store has to
    // outlive the chain.
    EXPECT_EQ(chain.store, &built_store());
  }
  FontStore store = built_store();
  // "David" and "David Libre" are one record and give one entry, at the place of the first; the
  // missing name is skipped.
  store.fallback_families = {"David", "Missing", "David Libre", "Noto Serif Hebrew"};
  EXPECT_EQ(chain_names(font_chain_for_family(store, "Frank Ruhl Libre")),
            (std::vector<std::string>{"Frank Ruhl Libre", "David Libre", "Noto Serif Hebrew"}));
}

TEST(FontStore, RegistersAFontUnderFaceAndFamilyNames) {
  FontStore store = built_store();
  const auto analysis = register_font_data(store, font_named("My Serif", 700), "file");
  ASSERT_TRUE(analysis.has_value()) << analysis.error().display();
  EXPECT_TRUE(analysis->is_bold);
  ASSERT_TRUE(store.faces.contains("My Serif Bold"));
  // The family had no face yet, so its plain name leads to the bold one as well. That is why
  // weight 400 still resolves to "My Serif Bold" below.
  EXPECT_EQ(store.faces.at("My Serif"), store.faces.at("My Serif Bold"));
  EXPECT_EQ(store.faces.at("My Serif Bold")->name, "My Serif Bold");
  EXPECT_EQ(store.weights.at("My Serif").at(700), "My Serif Bold");
  EXPECT_EQ(store.custom_faces, (std::set<std::string, std::less<>>{"My Serif Bold"}));
  EXPECT_EQ(store.analyses.at("My Serif Bold").family_name, "My Serif");
  EXPECT_EQ(resolve_face_for_weight(store, "My Serif", 400), "My Serif Bold");

  // A regular face of the family is named after the family, so it takes that key over.
  ASSERT_TRUE(register_font_data(store, font_named("My Serif", 400), "file").has_value());
  EXPECT_NE(store.faces.at("My Serif"), store.faces.at("My Serif Bold"));
  EXPECT_EQ(resolve_face_for_weight(store, "My Serif", 400), "My Serif");
  EXPECT_EQ(resolve_face_for_weight(store, "My Serif", 700), "My Serif Bold");

  // A family name that already ends in "Bold" does not get the word a second time.
  ASSERT_TRUE(register_font_data(store, font_named("Heavy Bold", 700), "file").has_value());
  EXPECT_TRUE(store.faces.contains("Heavy Bold"));
  EXPECT_FALSE(store.faces.contains("Heavy Bold Bold"));

  // Lists each registered face once, sorted by its key and not by the order of registration; the
  // built-in faces are not among them.
  const auto custom = custom_font_faces(store);
  ASSERT_EQ(custom.size(), 3u);
  EXPECT_EQ(custom[0].first, "Heavy Bold");
  EXPECT_EQ(custom[1].first, "My Serif");
  EXPECT_EQ(custom[2].first, "My Serif Bold");
  EXPECT_EQ(custom[2].second, store.faces.at("My Serif Bold"));
}

TEST(FontStore, RefusedFontLeavesTheStoreUnchanged) {
  FontStore store = built_store();
  const auto keys = store.faces.size();
  // The two fonts fail at different stages: this one is readable but may not be embedded, the next
  // one has outlines the probe refuses. Neither may leave a trace in the store.
  const auto restricted = register_font_data(store, font_named("Locked", 400, 0x0002), "file");
  ASSERT_FALSE(restricted.has_value());
  EXPECT_EQ(restricted.error().kind, FontProbeErrorKind::RestrictedEmbedding);
  const auto cff = register_font_data(store, test::read_bytes(test::kDavidClmOtf), "DavidCLM");
  ASSERT_FALSE(cff.has_value());
  EXPECT_EQ(cff.error().kind, FontProbeErrorKind::CffOutlines);
  EXPECT_EQ(store.faces.size(), keys);
  EXPECT_TRUE(store.custom_faces.empty());
  EXPECT_TRUE(store.weights.size() == 2 && store.analyses.empty());
}

TEST(FontStore, RegisteredFaceReplacesABuiltInKeyButNotEarlierAliases) {
  FontStore store = built_store();
  // Holds on to the old record, which the aliases are compared with after the key has been taken
  // over. An alias points to a record and not to a name, so "David" stays with the old face.
  const SharedFace before = store.faces.at("David Libre");
  ASSERT_TRUE(register_font_data(store, font_named("David Libre", 400), "x").has_value());
  EXPECT_NE(store.faces.at("David Libre"), before);
  EXPECT_EQ(store.faces.at("David"), before);
  EXPECT_EQ(store.faces.at("David CLM"), before);
  // The chain takes the new record for the fallback name.
  const FontChain chain = font_chain_for_family(store, "Frank Ruhl Libre");
  ASSERT_EQ(chain.fallbacks.size(), 2u);
  EXPECT_EQ(chain.fallbacks[1].face, store.faces.at("David Libre"));
}

TEST(FontStore, LookupFontInfo) {
  FontStore store = built_store();
  const auto builtin = lookup_font_info(store, "Vilna");
  ASSERT_TRUE(builtin.has_value());
  EXPECT_EQ(builtin->family_name, "Frank Ruhl Libre");
  // Unlike lookup_face, this lookup does not fall back to the default family for an unknown name.
  EXPECT_EQ(lookup_font_info(store, "Times"), std::nullopt);
  // The font has no family name, so the trimmed hint becomes both the family and the key.
  ASSERT_TRUE(register_font_data(store, font_named("", 400), "  stem  ").has_value());
  const auto registered = lookup_font_info(store, "stem");
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(*registered, store.analyses.at("stem"));
}

class FontFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps the tests of one suite, which CTest runs as
    // separate processes at the same time, out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() /
           ("vmr-font-folder-" + std::to_string(::getpid()) + "-" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const std::string& name, const ByteVec& bytes) {
    // The stream closes at the end of the function, so the file is complete before a scan reads
    // it.
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path dir_;
};

TEST_F(FontFolder, RegistersTtfAndOtfFilesInPathOrder) {
  // Only a.otf, b.TTF and e.ttf get an outcome. The extension is matched without regard to case,
  // and ".ttf" is a bare stem with no extension. The folder d.ttf and the link f.ttf are passed
  // over, though the link leads to a good font. The five bytes of e.ttf are tried and reported as
  // an error, which does not stop the scan.
  write("b.TTF", font_named("Bee", 400));
  write("a.otf", font_named("", 400));
  write("c.woff", font_named("See", 400));
  write(".ttf", font_named("Dot", 400));
  write("e.ttf", ByteVec(5, 0));
  std::filesystem::create_directory(dir_ / "d.ttf");
  std::filesystem::create_symlink(dir_ / "b.TTF", dir_ / "f.ttf");

  FontStore store = built_store();
  const auto outcomes = register_fonts(store, dir_);
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].path.filename(), "a.otf");
  ASSERT_TRUE(std::holds_alternative<FontAnalysis>(outcomes[0].outcome));
  EXPECT_EQ(std::get<FontAnalysis>(outcomes[0].outcome).family_name, "a");  // the file stem
  EXPECT_EQ(outcomes[1].path.filename(), "b.TTF");
  EXPECT_TRUE(std::holds_alternative<FontAnalysis>(outcomes[1].outcome));
  EXPECT_EQ(outcomes[2].path.filename(), "e.ttf");
  ASSERT_TRUE(std::holds_alternative<FontProbeError>(outcomes[2].outcome));
  EXPECT_EQ(std::get<FontProbeError>(outcomes[2].outcome).detail,
            "file smaller than 12-byte sfnt header");
  EXPECT_EQ(store.custom_faces, (std::set<std::string, std::less<>>{"Bee", "a"}));
}

TEST_F(FontFolder, UnreadableFolderRegistersNothing) {
  FontStore store = built_store();
  // A folder that does not exist gives an empty list and no exception.
  EXPECT_TRUE(register_fonts(store, dir_ / "missing").empty());
  EXPECT_EQ(store.faces.size(), built_store().faces.size());
}

}  // namespace
}  // namespace vmr::typeset

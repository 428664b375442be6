// The plugin host: registration, the shared execute steps and the edits the
// built-in plugins make to a document.
#include <gtest/gtest.h>

#include <stdexcept>

#include "log_capture.hpp"
#include "vmr/core/ids.hpp"
#include "vmr/plugins/plugin_host.hpp"
#include "vmr/plugins/text_plugins.hpp"

namespace vmr::plugins {
namespace {

using core::DeleteText;
using core::InsertFormattedText;
using core::TextSpan;
using testing::LogCapture;
using testing::LogLine;

// All ids here share the high half and differ in the low one. document_of takes 0xFFFF and 0xFFFE
// for the document and its section, so small values of n stay distinct from both.
core::Ulid paragraph_id(std::uint64_t n) {
  return core::Ulid{0x018F2E0A4C000000ull, n};
}

// One section with one flow holding a paragraph for each text.
core::DocumentRoot document_of(std::vector<core::ParagraphNode> paragraphs) {
  core::DocumentRoot d;
  d.id = core::Ulid{0x018F2E0A4C000000ull, 0xFFFF};
  core::SectionNode section;
  section.id = core::Ulid{0x018F2E0A4C000000ull, 0xFFFE};
  section.name = "s";
  section.flows.push_back(core::Flow{"main", core::FlowType::Main, std::move(paragraphs), {}, {}});
  d.sections.push_back(std::move(section));
  return d;
}

core::ParagraphNode paragraph(std::uint64_t n, std::string text, std::vector<TextSpan> spans = {}) {
  core::ParagraphNode p;
  p.id = paragraph_id(n);
  p.index = "m";
  p.style_id = "body";
  p.text = std::move(text);
  p.spans = std::move(spans);
  return p;
}

core::CharacterFormat bold() {
  core::CharacterFormat f;
  f.font_weight = 700;
  return f;
}

// The reference points into d and is valid only as long as d is. at() throws on an empty list,
// which fails the test, where [] would be undefined.
const core::ParagraphNode& first_paragraph(const core::DocumentRoot& d) {
  return d.sections.at(0).flows.at(0).paragraphs.at(0);
}

// A plugin with a manifest of the test's choosing that appends one to every
// paragraph's text, counting the paragraphs it looked at.
class AppendingPlugin final : public TextRewritePlugin {
 public:
  explicit AppendingPlugin(std::vector<PluginCapability> capabilities)
      : manifest_{"test.appending", "Appending", "0", "", "", std::move(capabilities)} {}
  const NativePluginManifest& manifest() const override { return manifest_; }
  // Mutable because report() is const, as is the whole walk over the document.
  mutable int looked_at = 0;

 protected:
  TextRewrite rewrite(std::string_view text) const override {
    // The result differs from every input, so each paragraph reached needs ModifyText. The change
    // list can stay empty because the character goes in behind the last one, where it moves no
    // span.
    return {std::string(text) + "1", {}};
  }
  // collect_edits calls this before it rewrites and checks ModifyText, so the count includes the
  // paragraph at which a refusal stops the walk.
  void report(const core::ParagraphNode&) const override { ++looked_at; }

 private:
  NativePluginManifest manifest_;
};

// Thrown can be any copyable type, not just an exception class: manifest() is const, so its throw
// copies the member and can be repeated.
template <class Thrown>
class PanickingPlugin final : public NativePlugin {
 public:
  explicit PanickingPlugin(Thrown thrown) : thrown_(std::move(thrown)) {}
  const NativePluginManifest& manifest() const override { throw thrown_; }
  PluginStatus collect_edits(core::Transaction&, const core::DocumentRoot&) const override {
    return {};
  }
  PluginResult<core::Transaction> execute(core::DocumentRoot&) const override {
    return core::Transaction{};
  }
  void pre_typeset(core::DocumentRoot&) const override {}

 private:
  Thrown thrown_;
};

TEST(native_plugins, PanickingManifestLeavesTheRegistryUnchanged) {
  struct Case {
    std::unique_ptr<NativePlugin> plugin;
    std::string error;
  };
  // The runtime_error has a what() text, which ends the message. An int has none, so a fixed
  // phrase stands in for it.
  Case cases[] = {
      {std::make_unique<PanickingPlugin<std::runtime_error>>(std::runtime_error("no metadata")),
       "Plugin execution failed: plugin metadata panicked: no metadata"},
      {std::make_unique<PanickingPlugin<int>>(7),
       "Plugin execution failed: plugin metadata panicked: unknown panic payload"},
  };
  for (Case& c : cases) {
    PluginHost host;
    // A plugin that is already registered gives the failing call something to disturb; afterwards
    // its id must still be the only one.
    ASSERT_TRUE(host.register_plugin(make_divine_shield()));
    auto registered = host.register_plugin(std::move(c.plugin));
    ASSERT_FALSE(registered);
    EXPECT_EQ(registered.error().display(), c.error);
    EXPECT_EQ(host.ids(), std::vector<std::string>{std::string(kDivineShieldId)});
  }
}

TEST(native_plugins, BuiltinRegistrationLogsItsFailure) {
  LogCapture log;
  PluginHost host;
  // The failure is looked for in the log and not in a result. The good plugin registered next
  // shows that the host carries on after it.
  host.register_builtin_plugin(
      std::make_unique<PanickingPlugin<std::logic_error>>(std::logic_error("bad")));
  host.register_builtin_plugin(make_acronym_styler());
  EXPECT_EQ(host.ids(), std::vector<std::string>{std::string(kAcronymStylerId)});
  EXPECT_EQ(log.captured(),
            (std::vector<LogLine>{{log::Level::Error, "vmr_plugin_host",
                                   "Plugin execution failed: plugin metadata panicked: bad"}}));
}

TEST(native_plugins, RegisteringAnIdAgainReplacesThePlugin) {
  PluginHost host;
  ASSERT_TRUE(host.register_plugin(make_divine_shield()));
  // This pointer is only compared, never followed, since the second registration may destroy its
  // plugin. The addresses must differ because the new plugin is built while the host still holds
  // the old one.
  const NativePlugin* first = host.find(kDivineShieldId);
  ASSERT_TRUE(host.register_plugin(make_divine_shield()));
  EXPECT_EQ(host.ids().size(), 1u);
  EXPECT_NE(host.find(kDivineShieldId), first);
}

TEST(native_plugins, NothingToChangeGivesAnEmptyTransaction) {
  struct Case {
    std::unique_ptr<NativePlugin> plugin;
    std::string label;
  };
  Case cases[] = {
      {make_divine_shield(), "Plugin: מגן שמות קדושים (Divine Name Shield)"},
      {make_acronym_styler(), "Plugin: מעצב ראשי תיבות וציטוטים (GREP Acronym Styler)"},
  };
  for (Case& c : cases) {
    // The first paragraph has a span but nothing for either plugin to rewrite, and the second is
    // empty. collect_edits skips both because their rewritten text equals the old, so the
    // transaction has its label and no operations.
    core::DocumentRoot d =
        document_of({paragraph(1, "בראשית ברא", {{0, 3, bold()}}), paragraph(2, "")});
    const core::DocumentRoot before = d;
    auto ran = c.plugin->execute(d);
    ASSERT_TRUE(ran) << ran.error().display();
    EXPECT_EQ(*ran, (core::Transaction{c.label, {}}));
    EXPECT_EQ(d, before);
  }
}

TEST(native_plugins, MissingCapabilitiesAreRefused) {
  struct Case {
    std::vector<PluginCapability> capabilities;
    std::string error;
    int looked_at;
  };
  // Each list holds two grants, so the refusal comes from the one that is absent and not from an
  // empty list. In the second case the first paragraph is reported, "א" becomes "א1", and the
  // ModifyText check returns before the second paragraph is reached: one looked at out of two.
  const Case cases[] = {
      // Refused before the document is looked at.
      {{PluginCapability::ModifyText, PluginCapability{2}},
       "Permission denied: plugin test.appending lacks capability ReadDocument",
       0},
      {{PluginCapability::ReadDocument, PluginCapability{3}},
       "Permission denied: plugin test.appending lacks capability ModifyText",
       1},
  };
  for (const Case& c : cases) {
    AppendingPlugin plugin(c.capabilities);
    core::DocumentRoot d = document_of({paragraph(1, "א"), paragraph(2, "ב")});
    const core::DocumentRoot before = d;
    auto ran = plugin.execute(d);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().display(), c.error);
    EXPECT_EQ(plugin.looked_at, c.looked_at);
    EXPECT_EQ(d, before);
  }
}

TEST(native_plugins, AChangedParagraphGetsADeleteThenAnInsert) {
  // The span covers the letter and its apostrophe, 0 to 2. The apostrophe is replaced by one other
  // character, so the same span is expected in the delete, in the insert and in the document.
  const std::vector<TextSpan> spans = {{0, 2, bold()}};
  core::DocumentRoot d =
      document_of({paragraph(1, "שלום"), paragraph(2, "ר' יוסי", spans), paragraph(3, "עולם")});
  auto ran = make_acronym_styler()->execute(d);
  ASSERT_TRUE(ran) << ran.error().display();
  // Three paragraphs give two operations: the first and third come back unchanged and are skipped,
  // and the second gives a delete and an insert.
  ASSERT_EQ(ran->ops.size(), 2u);
  EXPECT_EQ(ran->ops[0], core::TransactionOp(DeleteText{paragraph_id(2), 0, "ר' יוסי", spans}));
  EXPECT_EQ(ran->ops[1],
            core::TransactionOp(InsertFormattedText{paragraph_id(2), 0, "ר׳ יוסי", spans}));
  // execute applies the transaction as well as returning it, so the document already has the new
  // text here.
  const auto& texts = d.sections[0].flows[0].paragraphs;
  EXPECT_EQ(texts[1].text, "ר׳ יוסי");
  EXPECT_EQ(texts[1].spans, spans);
  EXPECT_EQ(texts[2].text, "עולם");
}

// Offsets of the shield's texts: "ה-אלהים טוב" is ה 0, hyphen 1, the name
// 2..7, space 7, the last word 8..11; shielded, the name sits at 4..9 and
// the last word at 10..13.
TEST(native_plugins, SpansFollowInsertedAndRemovedJoiners) {
  struct Case {
    const char* what;
    std::string text;
    TextSpan before;
    TextSpan after;
  };
  // The joiners go in at old offsets 1 and 2. A start counts an insertion at its own offset and an
  // end does not, so for the hyphen's span {1, 2} the start becomes 1 + 1 = 2 and the end 2 + 1 =
  // 3. In the last case the old joiner at 1 is removed and two go in by offset 3, so {3, 8}
  // becomes {3 + 2 - 1, 8 + 2 - 1} = {4, 9}.
  const Case cases[] = {
      {"the word after the name", "ה-אלהים טוב", {8, 11, bold()}, {10, 13, bold()}},
      {"starts where a joiner goes in", "ה-אלהים טוב", {2, 7, bold()}, {4, 9, bold()}},
      {"ends where a joiner goes in", "ה-אלהים טוב", {0, 1, bold()}, {0, 1, bold()}},
      {"the hyphen alone", "ה-אלהים טוב", {1, 2, bold()}, {2, 3, bold()}},
      {"the whole form", "ה-אלהים טוב", {0, 7, bold()}, {0, 9, bold()}},
      {"a joiner taken out and put back", "ה\u2060-אלהים טוב", {3, 8, bold()}, {4, 9, bold()}},
  };
  for (const Case& c : cases) {
    core::DocumentRoot d = document_of({paragraph(1, c.text, {c.before})});
    auto ran = make_divine_shield()->execute(d);
    ASSERT_TRUE(ran) << c.what << ": " << ran.error().display();
    // One expected text serves all cases: the last input differs only by a joiner that the result
    // has as well.
    EXPECT_EQ(first_paragraph(d).text, "ה\u2060-\u2060אלהים טוב") << c.what;
    EXPECT_EQ(first_paragraph(d).spans, std::vector<TextSpan>{c.after}) << c.what;
  }
}

TEST(native_plugins, AFailedApplicationLeavesTheDocumentAsItWas) {
  // Two paragraphs under one id: the second delete meets the first
  // paragraph's new text, and the core rolls the first pair back.
  core::DocumentRoot d = document_of({paragraph(1, "ר' יוסי"), paragraph(1, "ש' אחר")});
  const core::DocumentRoot before = d;
  auto ran = make_acronym_styler()->execute(d);
  ASSERT_FALSE(ran);
  // Only the start is compared, because the rest of the message is the core's own wording.
  EXPECT_TRUE(ran.error().display().starts_with("Plugin execution failed: Invalid transaction: "))
      << ran.error().display();
  EXPECT_EQ(d, before);
}

TEST(native_plugins, DiagnosticsNameTheParagraph) {
  // The offsets count characters, not bytes: "ויאמר" and a space take 0 to 5, so the first name is
  // at 6, and 6 + 4 letters + 1 space puts the second at 11. Paragraph 4 already has the ״ sign
  // and is still logged, since collect_edits reports a paragraph before it compares the texts.
  core::DocumentRoot d = document_of({paragraph(1, "ויאמר יהוה צבאות"), paragraph(2, "רמב\"ם"),
                                      paragraph(3, "שלום"), paragraph(4, "אעפ״כ")});
  const std::string id1 = core::format_ulid(paragraph_id(1));
  const std::string id2 = core::format_ulid(paragraph_id(2));
  const std::string id4 = core::format_ulid(paragraph_id(4));
  {
    // The block ends this capture before the next begins, so the first sink is restored and the
    // two never nest. The acronym styler then runs on the document as the shield left it.
    LogCapture log;
    ASSERT_TRUE(make_divine_shield()->execute(d));
    EXPECT_EQ(log.captured(),
              (std::vector<LogLine>{
                  {log::Level::Info, "vmr_plugin_host",
                   "Shielded holy name 'יהוה' in paragraph " + id1 + " at char 6"},
                  {log::Level::Info, "vmr_plugin_host",
                   "Shielded holy name 'צבאות' in paragraph " + id1 + " at char 11"},
              }));
  }
  LogCapture log;
  ASSERT_TRUE(make_acronym_styler()->execute(d));
  EXPECT_EQ(log.captured(), (std::vector<LogLine>{
                                {log::Level::Info, "vmr_plugin_host",
                                 "Detected acronyms/abbreviations in paragraph " + id2},
                                {log::Level::Info, "vmr_plugin_host",
                                 "Detected acronyms/abbreviations in paragraph " + id4},
                            }));
}

TEST(native_plugins, PreTypesetLogsAFailureAndGoesOn) {
  LogCapture log;
  // Without ReadDocument the run is refused at once. pre_typeset returns nothing, so the log is
  // the only place where the refusal shows.
  AppendingPlugin plugin({PluginCapability::ModifyText});
  core::DocumentRoot d = document_of({paragraph(1, "א")});
  plugin.pre_typeset(d);
  EXPECT_EQ(
      log.captured(),
      (std::vector<LogLine>{{log::Level::Warn, "vmr_plugin_host",
                             "Plugin pre-typeset hook skipped/failed: Permission denied: plugin "
                             "test.appending lacks capability ReadDocument"}}));
}

TEST(native_plugins, ExecuteByIdNamesAnUnknownPlugin) {
  PluginHost host;
  host.register_builtin_plugin(make_divine_shield());
  core::DocumentRoot d = document_of({paragraph(1, "ה-אלהים")});
  auto missing = host.execute("vmr.builtin.nothing", d);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Plugin not found: vmr.builtin.nothing");
  // The unknown id must have left both host and document usable: the same document is now shielded
  // in place through the id that is registered.
  ASSERT_TRUE(host.execute(kDivineShieldId, d));
  EXPECT_EQ(first_paragraph(d).text, "ה\u2060-\u2060אלהים");
}

}  // namespace
}  // namespace vmr::plugins

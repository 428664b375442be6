// A typeset request that carries only what changed against the document the
// session typeset last: for every edit of a table and for its undo, the
// change's answer and the document the session then holds are those of the
// whole document sent to a second program.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "shell_fixture.hpp"
#include "vmr/app/typeset_change.hpp"
#include "vmr/core/document_json.hpp"
#include "vmr/engine/sample_document.hpp"
#include "vmr/json/tree_writer.hpp"
#include "vmr/json/value_tree.hpp"

namespace vmr::app {
namespace {

using testing::rejected;

// A parse failure is recorded with the first 200 characters of the text, and null comes back so
// the test can go on to its own checks.
nlohmann::json parsed(const std::string& text) {
  auto tree = json::parse_value_tree(text);
  EXPECT_TRUE(tree) << text.substr(0, 200);
  return tree ? std::move(*tree) : nlohmann::json();
}

nlohmann::json& flow_of(nlohmann::json& root, const std::string& id) {
  for (auto& flow : root["sections"][0]["flows"])
    if (flow["id"] == id) return flow["paragraphs"];
  ADD_FAILURE() << "no flow " << id;
  // The reference returned must outlive the call, so the fallback array is static.
  static nlohmann::json none = nlohmann::json::array();
  return none;
}

// The order keys the page gives a flow it sends whole.
void number_by_position(nlohmann::json& root) {
  for (auto& flow : root["sections"][0]["flows"])
    for (std::size_t i = 0; i < flow["paragraphs"].size(); ++i)
      flow["paragraphs"][i]["index"] = position_order_key(i);
}

std::string fresh_id(int n) {
  // Adding 1000 keeps the number at four digits, so the id has 26 characters for n from 0 to 8999.
  // The callers use 0 to 11, 100 and 200 to 399, which do not collide.
  std::string id = "01HWQ0MK00000200000000" + std::to_string(1000 + n);
  return id;
}

nlohmann::json paragraph(int n, std::string text, const char* style = "normal") {
  return {{"id", fresh_id(n)},
          {"index", "a00000"},
          {"style_id", style},
          {"text", std::move(text)},
          {"style_patches", nlohmann::json::array()}};
}

// A book's opening: the sample's pointed Mishnah as the main text, a second
// style for its headings, and a note with a catchword on every fifth
// paragraph in the bottom band.
nlohmann::json book() {
  std::string text;
  EXPECT_TRUE(core::write_document_json(text, *engine::build_sample_document(60)));
  nlohmann::json root = parsed(text);
  auto heading = root["paragraph_styles"][0];
  heading["id"] = "heading";
  heading["name"] = "heading";
  heading["font_size_pt"] = 16.0;
  root["paragraph_styles"].push_back(heading);
  nlohmann::json notes = nlohmann::json::array();
  for (int i = 0; i < 12; ++i)
    notes.push_back(paragraph(
        i, "וּבְקוּמֶךָ — " + std::to_string(i + 1) + ": זְמַן קְרִיאַת שְׁמַע שֶׁל שַׁחֲרִית, כִּדְאִיתָא לְעֵיל."));
  root["sections"][0]["flows"].push_back({{"id", "notes"},
                                          {"flow_type", "Footnote"},
                                          {"placement_role", "bottom_band"},
                                          {"paragraphs", std::move(notes)}});
  number_by_position(root);
  return root;
}

// The page's change from `before` to `after`: the head when anything but
// the paragraphs differs, and per flow one edit from the first paragraph
// that differs to the last.
nlohmann::json change_between(const nlohmann::json& before, const nlohmann::json& after,
                              std::uint64_t revision) {
  // root is taken by value, so emptying the paragraphs leaves the caller's document whole. What
  // remains is everything that an edit of paragraphs cannot carry, such as the title, the styles
  // and the flows themselves.
  auto head_of = [](nlohmann::json root) {
    for (auto& flow : root["sections"][0]["flows"]) flow["paragraphs"] = nlohmann::json::array();
    return root;
  };
  nlohmann::json change = {{"revision", revision}, {"document", after["id"]}};
  if (head_of(before) != head_of(after)) change["head"] = head_of(after);
  // The order key is left out of the comparison: inserting one paragraph renumbers those behind
  // it, and comparing keys would stretch the edit to the end of the flow.
  auto same = [](nlohmann::json a, nlohmann::json b) {
    a.erase("index");
    b.erase("index");
    return a == b;
  };
  nlohmann::json flows = nlohmann::json::array();
  for (const auto& flow : after["sections"][0]["flows"]) {
    const auto& now = flow["paragraphs"];
    // A flow that before does not have counts as empty, so all its paragraphs go in as added at 0.
    nlohmann::json was = nlohmann::json::array();
    for (const auto& old : before["sections"][0]["flows"])
      if (old["id"] == flow["id"]) was = old["paragraphs"];
    std::size_t prefix = 0, suffix = 0;
    while (prefix < now.size() && prefix < was.size() && same(now[prefix], was[prefix])) ++prefix;
    // The suffix stops where the prefix ended, so a paragraph is not counted twice and the
    // subtractions below stay at zero or above. For Enter in a flow of 60, prefix is 5 and suffix
    // 54: one paragraph is removed at 5 and two are added.
    while (suffix < now.size() - prefix && suffix < was.size() - prefix &&
           same(now[now.size() - 1 - suffix], was[was.size() - 1 - suffix]))
      ++suffix;
    // Flows without a difference are left out, so a new title gives a head and an empty list of
    // flows.
    if (prefix == now.size() && prefix == was.size()) continue;
    nlohmann::json added = nlohmann::json::array();
    for (std::size_t i = prefix; i < now.size() - suffix; ++i) added.push_back(now[i]);
    flows.push_back({{"flow", flow["id"]},
                     {"edits",
                      {{{"at", prefix},
                        {"removed", was.size() - prefix - suffix},
                        {"paragraphs", std::move(added)}}}}});
  }
  change["flows"] = std::move(flows);
  return change;
}

struct Edit {
  const char* name;
  std::function<void(nlohmann::json&)> apply;
};

// The first test applies these one on top of the other, so a position refers to the document the
// previous edit left. After the paste, for example, main[10] is one of the pasted paragraphs.
std::vector<Edit> edits() {
  return {
      {"a letter",
       [](nlohmann::json& r) {
         flow_of(r, "main")[3]["text"] = flow_of(r, "main")[3]["text"].get<std::string>() + "א";
       }},
      {"Enter",
       [](nlohmann::json& r) {
         auto& main = flow_of(r, "main");
         const std::string text = main[5]["text"];
         // The search starts in the middle of the bytes, and cutting at a space keeps the
         // multi-byte Hebrew letters whole.
         const std::size_t cut = text.find(' ', text.size() / 2);
         main[5]["text"] = text.substr(0, cut);
         main.insert(main.begin() + 6, paragraph(100, text.substr(cut + 1)));
       }},
      {"a paste of 200 paragraphs",
       [](nlohmann::json& r) {
         auto& main = flow_of(r, "main");
         main[7]["text"] = main[7]["text"].get<std::string>() + " בְּרֵאשִׁ֖ית";
         nlohmann::json pasted = nlohmann::json::array();
         // The 200 texts repeat the first 50 paragraphs with a running number, and they are
         // gathered before the insert so that main[i % 50] still means the old positions.
         for (int i = 0; i < 200; ++i)
           pasted.push_back(paragraph(
               200 + i, main[i % 50]["text"].get<std::string>() + " " + std::to_string(i)));
         main.insert(main.begin() + 8, pasted.begin(), pasted.end());
       }},
      {"a paragraph moved between flows",
       [](nlohmann::json& r) {
         auto& main = flow_of(r, "main");
         // A copy is taken before the erase, and it keeps its id in the other flow. The change
         // then has edits in two flows: one paragraph removed at 10 in main and one added at 2 in
         // notes.
         auto moved = main[10];
         main.erase(main.begin() + 10);
         auto& notes = flow_of(r, "notes");
         notes.insert(notes.begin() + 2, moved);
       }},
      {"a style change", [](nlohmann::json& r) { flow_of(r, "main")[2]["style_id"] = "heading"; }},
      {"a new title", [](nlohmann::json& r) { r["metadata"]["title"] = "ברכות, פרק ראשון"; }},
  };
}

// Two shells get the same documents by different roads, and expect_same compares them after each
// step. Null pages in a change's answer are filled from held, so a revision's pages have to be
// stored there before a change refers to it.
struct WholeAndChange : ::testing::Test {
  testing::TestShell changed;                    // the change road
  testing::TestShell whole;                      // the whole document, every time
  std::map<std::uint64_t, nlohmann::json> held;  // the pages of each revision

  testing::Answer typeset(testing::TestShell& shell, const nlohmann::json& args) {
    return shell.invoke("vmr_typeset_document", answer_json_value(args));
  }
  // Reads the document out of the session rather than out of an answer, so a difference that the
  // pages do not show is still found.
  nlohmann::json document_of(testing::TestShell& shell) {
    auto session = shell.shell.state->session->lock();
    EXPECT_TRUE(session && (**session).current_document);
    std::string text;
    EXPECT_TRUE(core::write_document_json(text, *(**session).current_document));
    return parsed(text);
  }
  // The whole road's answer for `root`, and the change road's from
  // `revision` with its null pages filled from what that revision gave;
  // the change road's new revision.
  std::uint64_t expect_same(const nlohmann::json& before, const nlohmann::json& root,
                            std::uint64_t revision) {
    const auto full = typeset(whole, {{"payload", {{"document", root}}}, {"glyphs", "first"}});
    // The payload is empty because the change is all that is sent. since and the change's own
    // revision name the same state.
    const auto answer = typeset(changed, {{"payload", nlohmann::json::object()},
                                          {"glyphs", "first"},
                                          {"since", revision},
                                          {"change", change_between(before, root, revision)}});
    EXPECT_TRUE(full.ok && answer.ok) << answer.payload.substr(0, 300);
    if (!full.ok || !answer.ok) return revision;
    auto tree = parsed(answer.payload);
    const std::uint64_t next = tree["revision"];
    EXPECT_GT(next, revision);
    auto pages = tree["pages"];
    // Null at i means page i is as it was in revision. at throws when that revision had no such
    // page, so a wrong null cannot pass unseen.
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i].is_null()) pages[i] = held[revision].at(i);
    const auto expected = parsed(full.payload);
    EXPECT_EQ(pages, expected["pages"]);
    EXPECT_EQ(tree["preflight"], expected["preflight"]);
    // The pages of the whole road are stored, not the filled ones, so an error in one step does
    // not colour the next.
    held[next] = expected["pages"];
    EXPECT_EQ(document_of(changed), document_of(whole));
    return next;
  }
};

TEST_F(WholeAndChange, EveryEditAndItsUndoGiveTheWholeDocumentsPages) {
  // states[0] is the book and states[i] the document after edit i - 1, seven in all for the six
  // edits.
  std::vector<nlohmann::json> states = {book()};
  for (const Edit& edit : edits()) {
    auto next = states.back();
    edit.apply(next);
    number_by_position(next);
    states.push_back(std::move(next));
  }
  // since with null sends the whole document and asks for a revision, which the first change needs
  // to refer to. The other shell gets no since, as it is sent whole documents only.
  const auto first = typeset(
      changed, {{"payload", {{"document", states[0]}}}, {"since", nullptr}, {"glyphs", "first"}});
  ASSERT_TRUE(first.ok) << first.payload;
  std::uint64_t revision = parsed(first.payload)["revision"];
  held[revision] = parsed(first.payload)["pages"];
  ASSERT_TRUE(typeset(whole, {{"payload", {{"document", states[0]}}}}).ok);

  const auto all = edits();
  for (std::size_t i = 1; i < states.size(); ++i) {
    SCOPED_TRACE(all[i - 1].name);
    revision = expect_same(states[i - 1], states[i], revision);
  }
  // Going back, the change is reckoned from the later state to the earlier one, so undoing the
  // paste removes 201 paragraphs and adds one.
  for (std::size_t i = states.size() - 1; i > 0; --i) {
    SCOPED_TRACE(std::string("undo of ") + all[i - 1].name);
    revision = expect_same(states[i], states[i - 1], revision);
  }
}

// Whatever the change cannot meet is refused, the session's document stays
// as it was, and the whole document answers as ever.
TEST_F(WholeAndChange, ChangesThatDoNotMeetTheHeldDocumentAreRefused) {
  const auto root = book();
  auto edited = root;
  // Only the text of main[3] changes, so the change from root to edited holds one edit: at 3,
  // removing 1, adding 1. The broken variants below are copies of it with one thing altered.
  edits()[0].apply(edited);
  const auto first = typeset(changed, {{"payload", {{"document", root}}}, {"since", nullptr}});
  ASSERT_TRUE(first.ok) << first.payload;
  const std::uint64_t revision = parsed(first.payload)["revision"];
  const auto held_before = document_of(changed);
  auto other_document = change_between(root, edited, revision);
  other_document["document"] = "01HWQ0MK000001000000000009";
  auto beyond_the_flow = change_between(root, edited, revision);
  beyond_the_flow["flows"][0]["edits"][0]["at"] = 61;
  auto unknown_flow = change_between(root, edited, revision);
  unknown_flow["flows"][0]["flow"] = "rashi";
  auto overlapping = change_between(root, edited, revision);
  // The second edit starts at 3 again although the first covers that paragraph, so it would touch
  // one already replaced.
  overlapping["flows"][0]["edits"].push_back(overlapping["flows"][0]["edits"][0]);
  const std::string mismatch(kTypesetChangeMismatch);
  // In the first case the fault lies in the change's own revision, 999 against a since of 1; the
  // edit itself would fit.
  const struct {
    const char* name;
    nlohmann::json args;
    std::string error;
  } cases[] = {
      {"a revision never given",
       {{"payload", nlohmann::json::object()},
        {"since", 1},
        {"change", change_between(root, edited, 999)}},
       mismatch},
      {"another document",
       {{"payload", nlohmann::json::object()}, {"since", 1}, {"change", other_document}},
       mismatch},
      {"an edit beyond the flow",
       {{"payload", nlohmann::json::object()}, {"since", 1}, {"change", beyond_the_flow}},
       "The change's edit at 61 removing 1 does not fit flow main of 60 paragraphs"},
      {"an unknown flow",
       {{"payload", nlohmann::json::object()}, {"since", 1}, {"change", unknown_flow}},
       "The change edits flow rashi, which the document does not have"},
      {"two edits of one paragraph",
       {{"payload", nlohmann::json::object()}, {"since", 1}, {"change", overlapping}},
       "The change's edit at 3 removing 1 does not fit flow main of 60 paragraphs"},
      {"a change with a document",
       {{"payload", {{"document", edited}}},
        {"since", 1},
        {"change", change_between(root, edited, revision)}},
       "A typeset change comes without a document or inputPath"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(typeset(changed, c.args), rejected(c.error));
    // Compared after each case, so a change that was applied halfway before its refusal would be
    // caught.
    EXPECT_EQ(document_of(changed), held_before);
  }
  EXPECT_FALSE(
      typeset(changed, {{"payload", nlohmann::json::object()}, {"change", {{"revision", "1"}}}})
          .ok);

  // A save or a typeset without a revision in between leaves the revision's
  // document held; a newer revision, or another document opened, does not.
  const auto good = change_between(root, edited, revision);
  const std::string saved = (changed.projects() / "book.vmr").string();
  ASSERT_TRUE(
      changed
          .invoke("vmr_save_document",
                  answer_json_value({{"payload", {{"document", root}, {"filePath", saved}}}}))
          .ok);
  ASSERT_TRUE(typeset(changed, {{"payload", {{"document", root}}}}).ok);
  const auto after_save = typeset(
      changed, {{"payload", nlohmann::json::object()}, {"since", revision}, {"change", good}});
  ASSERT_TRUE(after_save.ok) << after_save.payload;
  const std::uint64_t latest = parsed(after_save.payload)["revision"];
  // good still carries the first revision while since is the latest, so the two do not agree.
  EXPECT_EQ(typeset(changed,
                    {{"payload", nlohmann::json::object()}, {"since", latest}, {"change", good}}),
            rejected(mismatch));
  std::string other;
  ASSERT_TRUE(core::write_document_json(other, *engine::build_sample_document(2)));
  testing::write_text(changed.projects() / "other.json", other);
  ASSERT_TRUE(
      changed
          .invoke("vmr_open_document",
                  answer_json_value({{"filePath", (changed.projects() / "other.json").string()}}))
          .ok);
  // This change names the latest revision and fits the edited document, so the document opened in
  // between is the only reason for the refusal.
  EXPECT_EQ(typeset(changed, {{"payload", nlohmann::json::object()},
                              {"since", latest},
                              {"change", change_between(edited, root, latest)}}),
            rejected(mismatch));
  // The whole document answers as it always does.
  EXPECT_TRUE(typeset(changed, {{"payload", {{"document", edited}}}, {"since", latest}}).ok);
}

}  // namespace
}  // namespace vmr::app

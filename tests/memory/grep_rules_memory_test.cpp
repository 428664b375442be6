// Many GREP rules over one long paragraph: all of them share the
// paragraph's budget, so the probe finishes in bounded memory with the
// budget spent, where each match once took a span and a copy of its format.
#include <string>

#include "memory_fixture.hpp"

namespace vmr::testing {
namespace {

using GrepRulesMemory = MemoryTest;

TEST_F(GrepRulesMemory, TenThousandRulesOverALongParagraphStayWithinOneGibibyte) {
  std::string rules;
  for (int i = 0; i < 10000; ++i) {
    if (i) rules += ',';
    rules += R"({"id":"r)" + std::to_string(i) + R"(","name":"r","pattern":"a{1,3}","format":{"font_size_pt":)" +
             std::to_string(8 + i % 20) + "}}";
  }
  const auto document = write("grep.json", small_document(std::string(30000, 'a'), rules));
  const ChildRun run = probe({"grep", "--flow", "main"}, document, std::uint64_t{1} << 30);
  ASSERT_TRUE(run.exited) << "killed by signal " << run.signal;
  EXPECT_EQ(run.exit_code, 0) << run.out;
  RecordProperty("peak_rss_kib", std::to_string(run.peak_rss_kib));
  // The paragraph's id, its one span (the text in one format), and the budget spent.
  const auto first_line = run.out.find('\n');
  ASSERT_NE(first_line, std::string::npos);
  const std::string rest = run.out.substr(first_line + 1);
  EXPECT_TRUE(rest.starts_with("  0 30000 {\"font_size_pt\":")) << rest;
  EXPECT_TRUE(rest.ends_with("\n  budget spent\n")) << rest;
}

}  // namespace
}  // namespace vmr::testing

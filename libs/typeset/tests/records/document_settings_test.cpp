#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../document_fixture.hpp"
#include "vmr/typeset/records/page_setup.hpp"
#include "vmr/typeset/typeset_document.hpp"
#include "vmr/typeset/typeset_engine.hpp"

namespace vmr::typeset {
namespace {

using fixture::flow;
using fixture::paragraph;
using fixture::section;
using fixture::words;

// Two chapters of running text, long enough to fill a few small pages.
core::DocumentRoot chapters(const char* settings) {
  core::DocumentRoot document;
  document.metadata.document_settings = nlohmann::json::parse(settings);
  for (std::uint64_t s = 1; s <= 2; ++s) {
    core::Flow main = flow("main", core::FlowType::Main);
    for (std::uint64_t p = 0; p < 12; ++p)
      main.paragraphs.push_back(paragraph(s * 100 + p, words(18 + p * 5, s * 31 + p)));
    document.sections.push_back(section(s, {std::move(main)}));
  }
  return document;
}

bool reports_page_setup(const PageLayout& page) {
  for (const LayoutDiagnostic& d : page.diagnostics)
    if (d.code == kPageSetupUnusable) return true;
  return false;
}

// A session's engine holds the page setup read from the document; a run on
// an engine of any other setup lays the document out on the same pages,
// whichever road it takes: every road reads the settings as the page setup
// does, key for key and threshold for threshold.
TEST(DocumentSettings, EveryRoadLaysOutOnThePageSetupsPages) {
  const char* const cases[] = {
      R"({"pageWidthMm": 150, "pageHeightMm": 200, "marginTopMm": 12})",
      R"({"page_width_mm": 150, "page_height_mm": 200})",
      R"({"pageWidthPt": 420, "page_height_pt": 560, "marginTopPt": 40})",
      R"({"marginInnerMm": 30, "margin_outer_pt": 20})",
      // A page side of 10 mm or less is a slip: the default side, no error.
      R"({"pageWidthMm": 8, "pageHeightMm": 200})",
      R"({"pageWidthPt": 25, "page_height_mm": 180})",
      R"({"pageWidthMm": "150", "page_width_mm": 160, "chaptersStartOnOddPage": true})",
  };
  for (const char* settings : cases) {
    const core::DocumentRoot document = chapters(settings);
    const PageSetup setup = read_page_setup(document);
    const std::vector<PageLayout> expected = typeset_document(*new_typeset_engine(setup), document);
    ASSERT_GE(expected.size(), 2u) << settings;
    EXPECT_FALSE(reports_page_setup(expected.front())) << settings;
    EXPECT_FLOAT_EQ(expected.front().dimensions.width, setup.page_width_pt) << settings;
    EXPECT_FLOAT_EQ(expected.front().dimensions.height, setup.page_height_pt) << settings;

    const auto other = new_typeset_engine(PageSetup{});
    EXPECT_TRUE(typeset_document(*other, document) == expected) << "whole, " << settings;

    std::vector<PageLayout> streamed;
    typeset_document_streamed(*other, document, [&](std::vector<PageLayout>&& pages) {
      std::move(pages.begin(), pages.end(), std::back_inserter(streamed));
    });
    EXPECT_TRUE(streamed == expected) << "streamed, " << settings;

    const TypesetMemo memo =
        typeset_document_again(*other, std::make_shared<core::DocumentRoot>(document), nullptr);
    ASSERT_TRUE(memo.pages) << settings;
    EXPECT_TRUE(*memo.pages == expected) << "again, " << settings;
  }
}

}  // namespace
}  // namespace vmr::typeset

#include "pages/page_numbers.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace vmr::typeset {
namespace {

TEST(PageNumbers, FollowTheListWhateverTheStagesLeft) {
  // Pages as the stages hand them over: numbered from their own start, or
  // not at all, diagnostics pointing at the stage's page.
  std::vector<PageLayout> pages(3);
  pages[0].page_index = 5;
  pages[1].is_blank = true;
  pages[2].page_index = 0;
  pages[2].page_number_gematria = "א׳";
  pages[2].diagnostics.resize(2);
  pages[2].diagnostics[1].page_index = 7;
  number_pages(pages);
  const char* folios[] = {"א׳", "ב׳", "ג׳"};
  for (std::size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].page_index, i);
    EXPECT_EQ(pages[i].page_number_gematria, folios[i]);
  }
  for (const LayoutDiagnostic& d : pages[2].diagnostics) EXPECT_EQ(d.page_index, 2u);
  EXPECT_TRUE(pages[1].is_blank);
}

}  // namespace
}  // namespace vmr::typeset

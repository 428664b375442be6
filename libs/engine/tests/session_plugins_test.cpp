// The native plugins a new session carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vmr/engine/workspace_session.hpp"
#include "vmr/plugins/text_plugins.hpp"

namespace vmr::engine {
namespace {

TEST(native_plugins, NewSessionRegistersTheShieldThenTheAcronymStyler) {
  const WorkspaceSession session = new_workspace_session();
  // Whole vectors are compared, so a missing plugin, an extra one or a swapped order each fail the
  // test, and a failure prints both lists of ids.
  EXPECT_EQ(session.plugins.ids(),
            (std::vector<std::string>{std::string(plugins::kDivineShieldId),
                                      std::string(plugins::kAcronymStylerId)}));
}

}  // namespace
}  // namespace vmr::engine

// The daily log's sink and the log commands, through the dispatcher.
#include <gtest/gtest.h>

#include "shell_fixture.hpp"
#include "vmr/base/log.hpp"

namespace vmr::app {
namespace {

namespace fs = std::filesystem;

TEST(LogSink, RecordsOfEveryLibraryReachTheDaysFile) {
  testing::TestShell t;
  log::write(log::Level::Warn, "vmr_core::transaction", "rolled back");
  const fs::path day =
      t.state().logger->logs_dir() / FileLogger::file_name_for(system_seconds_clock()());
  const std::string text = testing::read_text(day);
  EXPECT_NE(text.find("] [WARN] vmr_core::transaction: rolled back\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vmr::app

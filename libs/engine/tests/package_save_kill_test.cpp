// A save killed at any moment never leaves the target unreadable: the
// package writer's temporary file is renamed over the target only once it is
// complete and on the disk, so the target is the old package or the new one;
// the temporary file a killed save leaves is removed by the next save.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>

#include "package_fixture.hpp"
#include "vmr/engine/package_writer.hpp"
#include "vmr/engine/sample_document.hpp"

namespace vmr::engine {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

void sleep_ns(std::uint64_t ns) {
  struct timespec t {
    static_cast<time_t>(ns / 1000000000u), static_cast<long>(ns % 1000000000u)
  };
  while (::nanosleep(&t, &t) != 0) {
  }
}

TEST(PackageSaveKill, TargetIsAlwaysTheOldPackageOrTheNew) {
  TempFolder dir;
  const fs::path target = dir.path() / "book.vmr";
  const SharedDocument old_doc = build_sample_document(20);
  const SharedDocument new_doc = build_sample_document(3000);
  PackageAssets assets;
  assets.manifest = new_package_manifest();
  std::mt19937_64 rng(20261226);  // fixed: the same kill points every run
  PackageBytes image(4u << 20);
  for (auto& b : image) b = static_cast<std::uint8_t>(rng());  // does not compress
  assets.assets["images/plate.png"] = std::move(image);

  // One save's duration sets the range of kill points; nothing is asserted about it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(save_package(*new_doc, new_package_manifest(), dir.path() / "probe.vmr", &assets));
  const auto save_ns = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count());
  fs::remove(dir.path() / "probe.vmr");
  std::uniform_int_distribution<std::uint64_t> kill_point(0, save_ns + save_ns / 4);

  for (int round = 0; round < 8; ++round) {
    ASSERT_TRUE(save_package(*old_doc, new_package_manifest(), target));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const bool saved =
          save_package(*new_doc, new_package_manifest(), target, &assets).has_value();
      ::_exit(saved ? 0 : 1);
    }
    sleep_ns(kill_point(rng));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);  // a killed child is reaped at once
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << "round " << round;
    }

    auto back = read_package_archive(target);
    ASSERT_TRUE(back) << "round " << round << ": " << back.error().display();
    const core::Ulid id = back->document->id;
    EXPECT_TRUE(id == old_doc->id || id == new_doc->id) << "round " << round;
    if (id == new_doc->id) {
      EXPECT_EQ(back->package.assets.at("images/plate.png"), assets.assets.at("images/plate.png"));
    }
    // A killed child may leave its temporary file; nothing else may be there.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "book.vmr" || name.starts_with(".book.vmr.tmp_")) << name;
    }
    // One later save removes it.
    ASSERT_TRUE(save_package(*old_doc, new_package_manifest(), target));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
        << "round " << round;
  }
}

}  // namespace
}  // namespace vmr::engine

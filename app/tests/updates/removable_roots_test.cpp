/*
 * Checks that the mount points of removable disks are picked out of a mountinfo table by looking
 * up each device in a sysfs tree. Both inputs are written into a temporary folder, so no real
 * device is needed. SysfsTree builds the folders and links, and the tests pass the paths to
 * removable_roots or feed text straight to parse_mountinfo.
 */
#include <gtest/gtest.h>

#include "removable_roots.hpp"
#include "shell_fixture.hpp"

namespace vmr::app::updates {
namespace {

namespace fs = std::filesystem;

// A sysfs tree: /sys/dev/block/MAJ:MIN links to the device's folder, a
// partition's folder sits inside its disk's and holds a "partition" file.
struct SysfsTree {
  testing::TempDir dir;
  // Must stay below dir, since members are initialized in the order of declaration and this one
  // reads dir.path.
  fs::path root = dir.path / "sys";

  void disk(const std::string& name, const std::string& dev, bool removable) {
    const fs::path folder = root / "devices" / name;
    testing::write_text(folder / "removable", removable ? "1\n" : "0\n");
    link(dev, folder);
  }
  // A partition gets no removable file of its own, so the answer has to come from the disk's
  // folder above it.
  void partition(const std::string& disk_name, const std::string& name, const std::string& dev) {
    const fs::path folder = root / "devices" / disk_name / name;
    testing::write_text(folder / "partition", "1\n");
    link(dev, folder);
  }
  void link(const std::string& dev, const fs::path& folder) {
    fs::create_directories(root / "dev" / "block");
    fs::create_directory_symlink(folder, root / "dev" / "block" / dev);
  }
};

TEST(RemovableRoots, KeepsRemovableDisksAndTheirPartitions) {
  SysfsTree sys;
  sys.disk("sda", "8:0", false);
  sys.partition("sda", "sda1", "8:1");
  sys.disk("sdb", "8:16", true);
  sys.partition("sdb", "sdb1", "8:17");
  sys.disk("sdc", "8:32", true);  // a whole removable disk, no partition table
  sys.disk("sdd", "8:48", false); // a USB hard disk says 0
  // Stick comes before Alpha in the table and is mounted twice, yet the result is sorted and names
  // it once. Lines with a fixed disk, an unknown device or too few fields drop out without
  // stopping the rest.
  const std::string mountinfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:21 / /proc rw - proc proc rw\n"
      "24 22 0:5 / /dev rw - devtmpfs udev rw\n"
      "40 22 8:17 / /media/user/Stick\\040Two rw - vfat /dev/sdb1 rw\n"
      "41 22 8:32 / /media/user/Alpha rw - vfat /dev/sdc rw\n"
      "42 22 8:48 / /media/user/Disk rw - ext4 /dev/sdd rw\n"
      "43 22 8:17 / /media/user/Stick\\040Two rw - vfat /dev/sdb1 rw\n"  // mounted twice
      "malformed line\n"
      "44 22 9:9 / /media/gone rw - vfat /dev/nothing rw\n";
  testing::write_text(sys.dir.path / "mountinfo", mountinfo);
  EXPECT_EQ(removable_roots(sys.dir.path / "mountinfo", sys.root),
            (std::vector<fs::path>{"/media/user/Alpha", "/media/user/Stick Two"}));
}

TEST(RemovableRoots, MountPointsDecoded) {
  // Mountinfo writes special characters as a backslash and three octal digits: 040 is a space, 011
  // a tab, 134 the backslash itself.
  const auto entries = parse_mountinfo(
      "36 35 98:0 /mnt1 /mnt/a\\040b\\011c\\134d rw,noatime master:1 - ext3 /dev/root rw\n"
      "37 35 98:1 / /x\\04 rw - ext3 /dev/r rw\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].device, "98:0");
  EXPECT_EQ(entries[0].mount_point, "/mnt/a b\tc\\d");
  EXPECT_EQ(entries[1].mount_point, "/x\\04");  // a cut escape stays as it is
  // Missing input gives an empty list, not an exception.
  EXPECT_TRUE(removable_roots("/nonexistent/mountinfo", "/nonexistent").empty());
}

}  // namespace
}  // namespace vmr::app::updates

#pragma once
// The mount points of removable drives, from the mount table and each block
// device's removable flag in sysfs.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vmr::app::updates {

struct MountEntry {
  std::string device;  // "MAJ:MIN"
  std::filesystem::path mount_point;
};

// The entries of a mountinfo text, mount points with their octal escapes
// ("\040") decoded; malformed lines are skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// The mount points whose block device (a partition's parent disk) says
// removable, each once, in byte order.
std::vector<std::filesystem::path> removable_roots(
    const std::filesystem::path& mountinfo = "/proc/self/mountinfo",
    const std::filesystem::path& sysfs = "/sys");

}  // namespace vmr::app::updates

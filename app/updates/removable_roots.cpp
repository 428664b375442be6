/*
 * Lists the mount points of removable drives by joining two kernel sources. parse_mountinfo takes
 * each mount's device number and path from the mount table, and is_removable looks that number up
 * in sysfs. Both locations are parameters, so any folder laid out the same way can stand in for
 * the real ones. Whatever cannot be read counts as no mount or not removable, never as an error.
 */
#include "removable_roots.hpp"

#include <algorithm>
#include <set>
#include <system_error>

#include "vmr/base/read_regular_file.hpp"

namespace vmr::app::updates {

namespace fs = std::filesystem;

namespace {

// Far beyond the mount table of a busy machine (a few hundred lines).
constexpr std::size_t kMaxMountTableBytes = std::size_t{4} << 20;

// The mount table writes a space in a path as \040, since spaces part its fields: 4 shifted left
// by 3 is 32, the space. A backslash without three octal digits after it is kept as it is.
std::string decode_octal(std::string_view field) {
  const auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() &&
        octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                               (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}


// The number, such as 8:17, names a link under dev/block that leads to the device's own folder. It
// must be resolved first, because the parent of the link is not the disk.
bool is_removable(const fs::path& sysfs, const std::string& device) {
  std::error_code ec;
  fs::path folder = fs::canonical(sysfs / "dev" / "block" / device, ec);
  if (ec) return false;
  // A partition's flag is its disk's.
  if (fs::exists(folder / "partition", ec)) folder = folder.parent_path();
  // The flag file holds "1" and a newline, hence the test of the first character only.
  const auto flag = base::read_regular_file(folder / "removable", 64);
  return flag && flag->starts_with('1');
}

}  // namespace

// "36 25 8:17 / /media/My\040Disk rw" gives device 8:17 and mount point "/media/My Disk". Decoding
// comes after the split, or the restored space would cut the path in two.
std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> entries;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // id parent MAJ:MIN root mount-point ...
    std::vector<std::string_view> fields;
    while (!line.empty() && fields.size() < 5) {
      const auto start = line.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      const auto end = line.find(' ');
      fields.push_back(line.substr(0, end));
      line = end == std::string_view::npos ? std::string_view{} : line.substr(end);
    }
    // Blank or cut-off lines, and those whose third field is no device number, are dropped without
    // stopping the rest.
    if (fields.size() < 5 || fields[2].find(':') == std::string_view::npos) continue;
    entries.push_back({std::string(fields[2]), decode_octal(fields[4])});
  }
  return entries;
}

std::vector<fs::path> removable_roots(const fs::path& mountinfo, const fs::path& sysfs) {
  // A file that cannot be read lists no mounts.
  const std::string text = base::read_regular_file(mountinfo, kMaxMountTableBytes).value_or("");
  // A path mounted over more than once appears several times in the table but is returned once.
  std::set<std::string> roots;  // byte order, each once
  for (const MountEntry& entry : parse_mountinfo(text))
    if (is_removable(sysfs, entry.device)) roots.insert(entry.mount_point.string());
  return {roots.begin(), roots.end()};
}

}  // namespace vmr::app::updates

#include "vmr/core/dependency_tracker_json.hpp"

#include <charconv>

namespace vmr::core {

json::ReadResult<PageNumber> PageNumberKey::from_key(const json::MapKey& key) {
  constexpr std::string_view kNotANumber = "invalid value: expected key to be a number in quotes";
  const std::string_view raw = key.raw;
  if (raw.empty() || raw[0] < '0' || raw[0] > '9')
    return json::read_failure(key.error_at(0, std::string(kNotANumber)));
  if (raw[0] == '0' && raw.size() > 1) return json::read_failure(key.error_at(1, "invalid number"));
  PageNumber page = 0;
  const auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), page);
  const auto at = static_cast<std::size_t>(end - raw.data());
  if (ec == std::errc::result_out_of_range)
    return json::read_failure(key.error_at(
        at - 1, fmt::format("invalid value: integer `{}`, expected usize", raw.substr(0, at))));
  if (at != raw.size()) return json::read_failure(key.error_at(at, std::string(kNotANumber)));
  return page;
}

std::string PageNumberKey::to_key(PageNumber page) {
  char digits[20];
  const auto res = std::to_chars(digits, digits + sizeof digits, page);
  return std::string(digits, res.ptr);
}

const json::RecordDescriptor<DocumentDependencyTracker>& dependency_tracker_descriptor() {
  using R = DocumentDependencyTracker;
  static const json::RecordDescriptor<R> d("struct DocumentDependencyTracker",
                                           {
                                               json::required<&R::revision, json::U64>("revision"),
                                               json::required<&R::node_to_pages>("node_to_pages"),
                                               json::required<&R::page_to_nodes>("page_to_nodes"),
                                               json::required<&R::anchor_to_page>("anchor_to_page"),
                                               json::required<&R::dirty_nodes>("dirty_nodes"),
                                               json::required<&R::dirty_pages>("dirty_pages"),
                                           });
  return d;
}

}  // namespace vmr::core

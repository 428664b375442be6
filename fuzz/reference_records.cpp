// The outline, cross-reference, anchor map, dependency tracker and metadata
// readers on any bytes, on the text and the tree road: a value or an error,
// never a crash; whatever reads writes, and what is written reads back as the
// same value on both roads. The first byte picks the record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "vmr/core/anchors_json.hpp"
#include "vmr/core/cross_reference_json.hpp"
#include "vmr/core/custom_metadata_json.hpp"
#include "vmr/core/dependency_tracker_json.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/core/outline_json.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/writer.hpp"

namespace {

namespace json = vmr::json;
using namespace vmr::core;

void require(bool ok) {
  if (!ok) std::abort();
}

// The writer gives every outline node its `children`, an empty array at the
// leaves: one level more than a leaf written without it. Inside a document
// the budget leaves room for it; an outline read on its own may use it up.
template <class R>
bool over_budget(const json::ReadResult<typename R::Value>& read) {
  return std::is_same_v<R, OutlineReader> && !read &&
         read.error().message == "recursion limit exceeded";
}

template <class R>
void round_trip(const typename R::Value& value) {
  std::string text;
  json::Writer w(text, json::Layout::kCompact);
  require(R::write(w, value).has_value());
  const auto again = json::read_text<R>(text);
  require((again.has_value() && *again == value) || over_budget<R>(again));
  const auto from_tree = json::read_text_through_tree<R>(text);
  require((from_tree.has_value() && *from_tree == value) || over_budget<R>(from_tree));
}

template <class R>
void check(std::string_view input) {
  if (auto v = json::read_text<R>(input)) round_trip<R>(*v);
  if (auto v = json::read_text_through_tree<R>(input)) round_trip<R>(*v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0:
      check<DependencyTrackerReader>(input);
      break;
    case 1:
      check<OutlineReader>(input);
      break;
    case 2:
      check<CrossReferenceRegistryReader>(input);
      break;
    case 3:
      check<MultiFlowAnchorMapReader>(input);
      break;
    case 4:
      check<DocumentMetadataReader>(input);
      break;
    default:
      check<CustomMetadataReader>(input);
      break;
  }
  return 0;
}

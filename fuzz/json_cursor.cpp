// The reading engine on any bytes: the cursor, the skipper, the tree builder
// and the generic record reader on both sources must return a value or an
// error, never crash; skipping and building agree on every syntax error; and
// a tree written back by the writer reads back to the same tree.
#include <array>
#include <cstdint>
#include <map>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "vmr/json/record_reader.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/text_cursor.hpp"
#include "vmr/json/value_tree.hpp"
#include "vmr/json/value_writer.hpp"
#include "vmr/json/variant_reader.hpp"
#include "vmr/json/writer.hpp"

namespace {

constexpr std::string_view kTooLarge = "value tree too large for its text";

using namespace vmr::json;

enum class Side : std::uint8_t { Left, Right };

struct SideReader {
  using Value = Side;
  template <class S>
  static ReadResult<Side> read(S& src) {
    static const std::string_view names[] = {"Left", "Right"};
    static const VariantTable table = VariantTable::units(names);
    return read_unit_variant<Side>(src, table);
  }
  static WriteStatus write(Writer& w, Side s) {
    w.string_value(s == Side::Left ? "Left" : "Right");
    return {};
  }
};

struct Probe {
  std::string id;
  std::optional<float> size;
  std::uint16_t weight = 0;
  Side side = Side::Left;
  std::vector<Probe> children;
  std::array<float, 4> cmyk{};
  std::optional<nlohmann::json> settings;
};

const RecordDescriptor<Probe>& probe_descriptor();
using ProbeReader = RecordOf<Probe, &probe_descriptor>;

const RecordDescriptor<Probe>& probe_descriptor() {
  static const RecordDescriptor<Probe> d(
      "struct Probe",
      {required<&Probe::id>("id"), optional<&Probe::size>("size"),
       defaulted<&Probe::weight>("weight", [](Probe& p) { p.weight = 400; }),
       defaulted<&Probe::side, SideReader>("side"), defaulted<&Probe::children, List<ProbeReader>>("children"),
       defaulted<&Probe::cmyk, Tuple<F32, 4>>("cmyk"), defaulted<&Probe::settings, Optional<JsonValue>>("settings")});
  return d;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto tree = parse_value_tree(text);
  TextCursor skipper(text);
  auto skipped = skipper.skip_value();
  if (skipped) skipped = skipper.finish();
  // Only the nesting budget and the tree's allowance of memory, which
  // skipping does not spend, separate the two.
  if (tree) {
    check(skipped.has_value());
  } else if (tree.error().message != "recursion limit exceeded" &&
             tree.error().message != kTooLarge) {
    check(!skipped && skipped.error() == tree.error());
  }

  // Checking walks as building does, to the same error; it tells a repeated
  // key exactly where the refusing tree refuses; a checked text is skipped
  // by its brackets and string ends alone, to the same end.
  TextCursor checker(text);
  auto checked = check_value_tree(checker);
  ReadStatus checked_end = checked ? checker.finish() : ReadStatus{};
  check(tree.has_value() == (checked && checked_end));
  if (!tree) check((checked ? checked_end.error() : checked.error()) == tree.error());
  if (tree) {
    auto refused = parse_value_tree(text, RepeatedKeys::kRefuse);
    check(*checked == (!refused && refused.error().message.starts_with("duplicate field ")));
    TextCursor full(text), trusted(text);
    trusted.trust_checked();
    check(full.skip_value().has_value());
    trusted.skip_value();
    check(full.offset() == trusted.offset());
  }

  if (tree) {
    std::string out;
    Writer w(out, Layout::kCompact);
    write_json_value(w, *tree);
    // Written compact, the text may be too short for its own tree's
    // allowance (whitespace, escapes and long numbers dropped); else it
    // reads back the same.
    auto again = parse_value_tree(out);
    if (again)
      check(*again == *tree);
    else
      check(again.error().message == kTooLarge && out.size() < text.size());
  }

  auto record = read_text<ProbeReader>(text);
  if (record) {
    std::string out;
    Writer w(out, Layout::kCompact);
    // An f32 beyond its range is a reading error, so whatever reads has a
    // JSON form and reads back.
    check(ProbeReader::write(w, *record).has_value());
    check(read_text<ProbeReader>(out).has_value());
  } else {
    check(record.error().has_position());
  }
  (void)read_text_through_tree<ProbeReader>(text);
  (void)read_text<List<Optional<Usize>>>(text);
  (void)read_text_through_tree<Map<std::map<std::string, std::int64_t>, TextKey, I64>>(text);
  return 0;
}

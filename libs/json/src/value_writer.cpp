/*
 * Walks an nlohmann::json tree depth first and replays it as calls on a Writer, which alone
 * decides separators, indentation and escaping.
 */
#include "vmr/json/value_writer.hpp"

#include "vmr/json/tree_writer.hpp"

namespace vmr::json {

void write_json_value(Writer& writer, const nlohmann::json& value) {
  using Kind = nlohmann::json::value_t;
  switch (value.type()) {
    case Kind::object:
      // nlohmann::json keeps its members in a std::map<std::string, ...>,
      // whose order is the byte order of the keys.
      writer.begin_object();
      for (const auto& [name, member] : value.items()) {
        writer.key(name);
        write_json_value(writer, member);
      }
      writer.end_object();
      return;
    case Kind::array:
      writer.begin_array();
      // Each level of nesting takes another call frame, so the depth of the tree sets how much
      // stack the walk needs.
      for (const auto& element : value) write_json_value(writer, element);
      writer.end_array();
      return;
    case Kind::string:
      writer.string_value(value.get_ref<const std::string&>());
      return;
    case Kind::boolean:
      writer.bool_value(value.get<bool>());
      return;
    // The two integer kinds stay apart: 18446744073709551615 fits only the unsigned one and -5
    // only the signed one.
    case Kind::number_unsigned:
      writer.uint_value(value.get<std::uint64_t>());
      return;
    case Kind::number_integer:
      writer.int_value(value.get<std::int64_t>());
      return;
    case Kind::number_float:
      writer.f64_value(value.get<double>());
      return;
    case Kind::null:
    case Kind::binary:     // never produced by our readers; has no JSON text
    case Kind::discarded:  // likewise
      writer.null_value();
      return;
  }
}

std::string compact_text(const nlohmann::json& value) {
  std::string out;
  Writer writer(out, Layout::kCompact);
  // The writer appends straight to out, so the text is complete once the walk returns.
  write_json_value(writer, value);
  return out;
}

}  // namespace vmr::json

/*
 * Reads and writes a colour as a JSON variant whose content is a record. One descriptor per kind
 * lists the fields and serves both directions. ColorReader::table gives the variant names,
 * read_color picks the descriptor by the index found there, and write picks it by the type the
 * variant holds.
 */
#include "vmr/core/color_json.hpp"

#include <variant>

#include "vmr/core/enum_json.hpp"

namespace vmr::core {

const json::RecordDescriptor<Rgb>& rgb_descriptor() {
  static const json::RecordDescriptor<Rgb> d("struct variant Color::Rgb",
                                             {
                                                 json::required<&Rgb::r>("r"),
                                                 json::required<&Rgb::g>("g"),
                                                 json::required<&Rgb::b>("b"),
                                             });
  return d;
}

const json::RecordDescriptor<DeviceCmyk>& device_cmyk_descriptor() {
  static const json::RecordDescriptor<DeviceCmyk> d("struct variant Color::DeviceCmyk",
                                                    {
                                                        json::required<&DeviceCmyk::c>("c"),
                                                        json::required<&DeviceCmyk::m>("m"),
                                                        json::required<&DeviceCmyk::y>("y"),
                                                        json::required<&DeviceCmyk::k>("k"),
                                                    });
  return d;
}

const json::RecordDescriptor<Spot>& spot_descriptor() {
  static const json::RecordDescriptor<Spot> d(
      "struct variant Color::Spot", {
                                        json::required<&Spot::name>("name"),
                                        json::required<&Spot::tint>("tint"),
                                        json::required<&Spot::fallback_cmyk>("fallback_cmyk"),
                                    });
  return d;
}

namespace {

// One template serves both sources, the text and the tree; the two read overloads below
// instantiate it, so its body can stay in this file.
template <class S>
json::ReadResult<Color> read_color(S& src) {
  return json::read_variant<Color>(
      src, ColorReader::table(),
      [](std::size_t) -> json::ReadResult<Color> {
        // table() declares struct content for each variant, so there is no colour without content
        // for this callback to build.
        return json::read_failure(std::string("unreachable"));
      },
      [](std::size_t index, auto& content) -> json::ReadResult<Color> {
        // Lifts the result for one kind of colour into a result for Color and passes an error on
        // unchanged.
        auto as_color = [](auto v) -> json::ReadResult<Color> {
          if (!v) return json::read_failure(v.error());
          return Color{std::move(*v)};
        };
        // The index is the position in kColorVariantNames, so these tests must follow the order of
        // that list. If the names were reordered alone, content would be read with the wrong
        // descriptor.
        if (index == 0) return as_color(json::read_struct_variant(content, rgb_descriptor()));
        if (index == 1)
          return as_color(json::read_struct_variant(content, device_cmyk_descriptor()));
        return as_color(json::read_struct_variant(content, spot_descriptor()));
      });
}

}  // namespace

const json::VariantTable& ColorReader::table() {
  static const json::VariantTable t =
      variant_table(kColorVariantNames, [](std::size_t) { return json::VariantContent::kStruct; });
  return t;
}

json::ReadResult<Color> ColorReader::read(json::TextSource& src) {
  return read_color(src);
}
json::ReadResult<Color> ColorReader::read(json::TreeSource& src) {
  return read_color(src);
}

json::WriteStatus ColorReader::write(json::Writer& w, const Color& color) {
  // A variant can lose its value when an assignment throws. std::visit would then throw as well,
  // so this state is reported as a write fault before the name is looked up.
  if (color.valueless_by_exception()) return json::write_fault("holds no colour");
  return json::write_variant_content(w, color_variant_name(color), [&](json::Writer& c) {
    return std::visit(
        [&](const auto& v) -> json::WriteStatus {
          using V = std::decay_t<decltype(v)>;
          // The last branch takes whatever is neither Rgb nor DeviceCmyk, so a further kind of
          // colour needs a branch of its own ahead of it.
          if constexpr (std::is_same_v<V, Rgb>)
            return json::write_record(c, rgb_descriptor(), v);
          else if constexpr (std::is_same_v<V, DeviceCmyk>)
            return json::write_record(c, device_cmyk_descriptor(), v);
          else
            return json::write_record(c, spot_descriptor(), v);
        },
        color);
  });
}

}  // namespace vmr::core

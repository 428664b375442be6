#pragma once
// Colours in JSON: always a one-member object naming the variant, whose value
// is the variant's record, {"Rgb": {"r": 1, "g": 0.5, "b": 0}}; from text the
// record may also be an array in field order, {"Rgb": [1, 0.5, 0]}. No
// component has a range test.
#include "vmr/core/color.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/read_error.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/variant_reader.hpp"

namespace vmr::core {

const json::RecordDescriptor<Rgb>& rgb_descriptor();
const json::RecordDescriptor<DeviceCmyk>& device_cmyk_descriptor();
const json::RecordDescriptor<Spot>& spot_descriptor();

struct ColorReader {
  using Value = Color;
  static const json::VariantTable& table();
  static json::ReadResult<Color> read(json::TextSource& src);
  static json::ReadResult<Color> read(json::TreeSource& src);
  static json::WriteStatus write(json::Writer& w, const Color& color);
};

}  // namespace vmr::core

template <>
struct vmr::json::DefaultReader<vmr::core::Color> {
  using type = vmr::core::ColorReader;
};

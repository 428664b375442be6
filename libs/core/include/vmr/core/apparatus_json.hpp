/*
 * Leads generic JSON code from a footnote or running header config to its reader: DefaultReader
 * names a RecordOf type, which is formed from the address of a descriptor function.
 */
#pragma once
// The record tables of the page furniture: footnote apparatuses and running headers.
#include "vmr/core/apparatus.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/numbering_json.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

// Declared ahead of the reader alias because its address is part of that type.
const json::RecordDescriptor<FootnoteApparatusConfig>& footnote_apparatus_descriptor();
const json::RecordDescriptor<RunningHeaderConfig>& running_header_descriptor();

using FootnoteApparatusReader =
    json::RecordOf<FootnoteApparatusConfig, &footnote_apparatus_descriptor>;
using RunningHeaderReader = json::RecordOf<RunningHeaderConfig, &running_header_descriptor>;

}  // namespace vmr::core

template <>
struct vmr::json::DefaultReader<vmr::core::FootnoteApparatusConfig> {
  using type = vmr::core::FootnoteApparatusReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::RunningHeaderConfig> {
  using type = vmr::core::RunningHeaderReader;
};

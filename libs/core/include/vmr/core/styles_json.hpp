/*
 * Maps the style records to JSON through descriptor functions, whose addresses select the RecordOf
 * readers that DefaultReader then names for each type. Paragraph styles and style patches carry
 * the same drop cap, optical margin and last line records, so a change to one of those tables
 * reaches both.
 */
#pragma once
// The record tables of the styles and the small configuration records they
// carry (record_descriptor.hpp tells how a table reads and writes).
#include "vmr/core/color_json.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/styles.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

const json::RecordDescriptor<OpenTypeFeatureSetting>& opentype_feature_descriptor();
const json::RecordDescriptor<DropCapConfig>& drop_cap_descriptor();
const json::RecordDescriptor<OpticalMarginConfig>& optical_margin_descriptor();
const json::RecordDescriptor<LastLineConstraintConfig>& last_line_constraint_descriptor();
const json::RecordDescriptor<ParagraphStyle>& paragraph_style_descriptor();
// Kept apart from the table of CharacterFormat although many fields match: a character style has
// bold where a format has font_weight, and it has no underline or link_url.
const json::RecordDescriptor<CharacterStyle>& character_style_descriptor();
// Of the 25 fields of a paragraph style, 19 have a counterpart here; id, name, ahalterm_stretch,
// keep_with_next, orphan_control and widow_control have none. The twentieth field, tracking_em,
// has no counterpart in the style.
const json::RecordDescriptor<StylePatch>& style_patch_descriptor();

using OpenTypeFeatureReader = json::RecordOf<OpenTypeFeatureSetting, &opentype_feature_descriptor>;
using DropCapReader = json::RecordOf<DropCapConfig, &drop_cap_descriptor>;
using OpticalMarginReader = json::RecordOf<OpticalMarginConfig, &optical_margin_descriptor>;
using LastLineConstraintReader =
    json::RecordOf<LastLineConstraintConfig, &last_line_constraint_descriptor>;
using ParagraphStyleReader = json::RecordOf<ParagraphStyle, &paragraph_style_descriptor>;
using CharacterStyleReader = json::RecordOf<CharacterStyle, &character_style_descriptor>;
using StylePatchReader = json::RecordOf<StylePatch, &style_patch_descriptor>;

}  // namespace vmr::core

// FeatureSettings is only an alias of a std::vector, so the entry is made for its element type.
template <>
struct vmr::json::DefaultReader<vmr::core::OpenTypeFeatureSetting> {
  using type = vmr::core::OpenTypeFeatureReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::DropCapConfig> {
  using type = vmr::core::DropCapReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::OpticalMarginConfig> {
  using type = vmr::core::OpticalMarginReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::LastLineConstraintConfig> {
  using type = vmr::core::LastLineConstraintReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::ParagraphStyle> {
  using type = vmr::core::ParagraphStyleReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::CharacterStyle> {
  using type = vmr::core::CharacterStyleReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::StylePatch> {
  using type = vmr::core::StylePatchReader;
};

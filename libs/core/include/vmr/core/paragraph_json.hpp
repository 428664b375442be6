/*
 * Gives each record type here a descriptor function, a reader built on that function's address,
 * and a DefaultReader entry that leads from the type to the reader. The types nest: a flow holds
 * paragraphs, a paragraph holds spans, locks, an image or an ornament, and a span holds a format.
 */
#pragma once
// The record tables of flows, paragraphs and what a paragraph carries:
// character formats, spans, layout locks, images and ornaments.
#include "vmr/core/color_json.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/numbering_json.hpp"
#include "vmr/core/paragraph.hpp"
#include "vmr/core/styles_json.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

// An absent field and a present one are different values to ==, and a present but empty
// opentype_features makes a format non-empty, so the table has to keep the two apart.
const json::RecordDescriptor<CharacterFormat>& character_format_descriptor();
const json::RecordDescriptor<TextSpan>& text_span_descriptor();
const json::RecordDescriptor<LayoutLockOverrides>& layout_lock_descriptor();
const json::RecordDescriptor<ImageAttachment>& image_attachment_descriptor();
const json::RecordDescriptor<OrnamentRef>& ornament_ref_descriptor();
// ParagraphNodeReader is also the element reader of the lists read on several threads, so this
// function and the tables it reaches must bear simultaneous calls.
const json::RecordDescriptor<ParagraphNode>& paragraph_node_descriptor();
const json::RecordDescriptor<Flow>& flow_descriptor();

using CharacterFormatReader = json::RecordOf<CharacterFormat, &character_format_descriptor>;
using TextSpanReader = json::RecordOf<TextSpan, &text_span_descriptor>;
using LayoutLockReader = json::RecordOf<LayoutLockOverrides, &layout_lock_descriptor>;
using ImageAttachmentReader = json::RecordOf<ImageAttachment, &image_attachment_descriptor>;
using OrnamentRefReader = json::RecordOf<OrnamentRef, &ornament_ref_descriptor>;
using ParagraphNodeReader = json::RecordOf<ParagraphNode, &paragraph_node_descriptor>;
using FlowReader = json::RecordOf<Flow, &flow_descriptor>;

}  // namespace vmr::core

// A specialisation must be declared before the first use that would instantiate DefaultReader for
// its type. A later one makes the program ill-formed, and the compiler need not report it.
template <>
struct vmr::json::DefaultReader<vmr::core::CharacterFormat> {
  using type = vmr::core::CharacterFormatReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::TextSpan> {
  using type = vmr::core::TextSpanReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::LayoutLockOverrides> {
  using type = vmr::core::LayoutLockReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::ImageAttachment> {
  using type = vmr::core::ImageAttachmentReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::OrnamentRef> {
  using type = vmr::core::OrnamentRefReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::ParagraphNode> {
  using type = vmr::core::ParagraphNodeReader;
};
template <>
struct vmr::json::DefaultReader<vmr::core::Flow> {
  using type = vmr::core::FlowReader;
};

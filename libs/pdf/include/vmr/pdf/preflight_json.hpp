#pragma once
// The record tables of the preflight report, its checks and its font
// problems. The preflight command answers the report as a value tree
// (json/tree_writer.hpp), so its keys arrive in byte order.
#include <nlohmann/json.hpp>

#include "vmr/core/enum_json.hpp"
#include "vmr/core/enum_names.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"
#include "vmr/json/write_status.hpp"
#include "vmr/pdf/preflight.hpp"

VMR_CORE_ENUM_NAMES(vmr::pdf::CheckStatus, "Pass", "Warning", "Fail");

namespace vmr::pdf {

const json::RecordDescriptor<PreflightCheck>& preflight_check_descriptor();
const json::RecordDescriptor<FontCoverageIssue>& font_coverage_issue_descriptor();
const json::RecordDescriptor<MissingGlyph>& missing_glyph_descriptor();
const json::RecordDescriptor<FallbackFace>& fallback_face_descriptor();
const json::RecordDescriptor<PreflightReport>& preflight_report_descriptor();

using PreflightCheckReader = json::RecordOf<PreflightCheck, &preflight_check_descriptor>;
using FontCoverageIssueReader = json::RecordOf<FontCoverageIssue, &font_coverage_issue_descriptor>;
using MissingGlyphReader = json::RecordOf<MissingGlyph, &missing_glyph_descriptor>;
using FallbackFaceReader = json::RecordOf<FallbackFace, &fallback_face_descriptor>;
using PreflightReportReader = json::RecordOf<PreflightReport, &preflight_report_descriptor>;

}  // namespace vmr::pdf

template <>
struct vmr::json::DefaultReader<vmr::pdf::CheckStatus> {
  using type = vmr::core::EnumReader<vmr::pdf::CheckStatus>;
};
template <>
struct vmr::json::DefaultReader<vmr::pdf::PreflightCheck> {
  using type = vmr::pdf::PreflightCheckReader;
};
template <>
struct vmr::json::DefaultReader<vmr::pdf::FontCoverageIssue> {
  using type = vmr::pdf::FontCoverageIssueReader;
};
template <>
struct vmr::json::DefaultReader<vmr::pdf::MissingGlyph> {
  using type = vmr::pdf::MissingGlyphReader;
};
template <>
struct vmr::json::DefaultReader<vmr::pdf::FallbackFace> {
  using type = vmr::pdf::FallbackFaceReader;
};

namespace vmr::pdf {

// The report's object for the typeset and preflight answers. A report has
// no number that can fail to write; the fault is passed on all the same.
std::expected<nlohmann::json, json::WriteFault> preflight_report_to_value(
    const PreflightReport& report);

}  // namespace vmr::pdf

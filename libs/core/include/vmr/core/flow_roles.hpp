#pragma once
// What a flow's name says about its role. Each stage that reads a role has
// its own rule, and the rules differ on purpose (case, exact names, the
// frame's placement); they are named after their use and kept side by side
// here, so that the differences stay visible.
#include <span>
#include <string_view>

#include "vmr/core/apparatus.hpp"
#include "vmr/core/enums.hpp"

namespace vmr::core {

// Flow names that mean something of their own.
inline constexpr std::string_view kMainFlowId = "main";
inline constexpr std::string_view kGemaraFlowId = "gemara";
inline constexpr std::string_view kRashiFlowId = "rashi";
inline constexpr std::string_view kTosafotFlowId = "tosafot";
inline constexpr std::string_view kNotesFlowId = "notes";
inline constexpr std::string_view kFootnoteFlowId = "footnote";

// The name contains "note" anywhere, case-sensitive ("notes", "footnote",
// "biurim_notes"; not "Notes"): the band flows of a footnote-band layout and
// the frames that the multi-flow page's height balancing leaves alone.
constexpr bool names_notes(std::string_view flow_id) {
  return flow_id.find("note") != std::string_view::npos;
}

// A frame the printer's marks treat as notes: "biurim" or "sources" exactly,
// or a name that contains "note" or "apparatus".
constexpr bool is_note_frame_flow(std::string_view flow_id) {
  return flow_id == "biurim" || flow_id == "sources" || names_notes(flow_id) ||
         flow_id.find("apparatus") != std::string_view::npos;
}

// A frame the multi-flow page placement sets as a footnote band: placed as
// the bottom band, or its flow names notes.
constexpr bool is_band_frame(bool bottom_band_role, std::string_view flow_id) {
  return bottom_band_role || names_notes(flow_id);
}

// A template frame that takes footnote lines on the multi-flow page: a band
// frame, a flow named "footnote", or a flow an apparatus names.
constexpr bool is_footnote_slot(bool bottom_band_role, std::string_view flow_id,
                                bool names_an_apparatus) {
  return is_band_frame(bottom_band_role, flow_id) || flow_id == kFootnoteFlowId ||
         names_an_apparatus;
}

// The layout classifier's footnote flow: placed as the bottom band, of the
// footnote type, "notes" or "heorot" in any ASCII case, or a name that
// contains "footnote".
bool is_classified_footnote(bool bottom_band_role, FlowType type, std::string_view flow_id);

// The flow type of a story of the front end's document form: the main text
// by "main" or "gemara", the two commentaries by name, notes by "notes", by
// an apparatus's name or by a name that contains "note"; any other story is
// main text.
FlowType story_flow_type(std::string_view story,
                         std::span<const FootnoteApparatusConfig> apparatuses);

// An apparatus of the list is named by its id or its flow id.
bool names_apparatus(std::span<const FootnoteApparatusConfig> apparatuses, std::string_view name);

}  // namespace vmr::core

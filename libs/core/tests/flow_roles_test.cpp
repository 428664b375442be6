/*
 * Checks how a flow's id, together with its placement, type and the declared apparatuses, decides
 * whether it counts as notes and which FlowType its story gets. The rules are free functions, and
 * each is asked separately because they disagree: "Notes" is a footnote to the classifier alone.
 * The first test holds the other inputs neutral and goes through names; the second varies those
 * inputs.
 */
#include "vmr/core/flow_roles.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace vmr::core {
namespace {

// One row per flow id, one column per rule; the frames here are not placed
// as bottom bands, the classifier sees a main-text flow, and no apparatus is
// declared, so each column shows what the name alone decides.
TEST(FlowRoles, WhatEachRuleReadsInAName) {
  // Five bools stand side by side, so two swapped columns would still compile; keep the rows in
  // this order.
  struct Row {
    std::string_view id;
    bool names_notes, note_frame, band_frame, footnote_slot, classified_footnote;
    FlowType story;
  };
  const Row rows[] = {
      // id            notes  marks  band   slot   classif story
      {"notes",        true,  true,  true,  true,  true,  FlowType::Footnote},
      {"Notes",        false, false, false, false, true,  FlowType::Main},
      {"footnote",     true,  true,  true,  true,  true,  FlowType::Footnote},
      {"biurim",       false, true,  false, false, false, FlowType::Main},
      {"biurim_x",     false, false, false, false, false, FlowType::Main},
      {"sources",      false, true,  false, false, false, FlowType::Main},
      {"apparatus2",   false, true,  false, false, false, FlowType::Main},
      {"heorot",       false, false, false, false, true,  FlowType::Main},
      {"mekorot",      false, false, false, false, false, FlowType::Main},
      {"main",         false, false, false, false, false, FlowType::Main},
      {"gemara",       false, false, false, false, false, FlowType::Main},
  };
  for (const Row& r : rows) {
    // The id is printed on failure, and EXPECT lets the other rules and rows still run.
    EXPECT_EQ(names_notes(r.id), r.names_notes) << r.id;
    EXPECT_EQ(is_note_frame_flow(r.id), r.note_frame) << r.id;
    EXPECT_EQ(is_band_frame(false, r.id), r.band_frame) << r.id;
    EXPECT_EQ(is_footnote_slot(false, r.id, false), r.footnote_slot) << r.id;
    EXPECT_EQ(is_classified_footnote(false, FlowType::Main, r.id), r.classified_footnote) << r.id;
    EXPECT_EQ(story_flow_type(r.id, {}), r.story) << r.id;
  }
}

TEST(FlowRoles, PlacementTypeAndApparatusCountBesideTheName) {
  EXPECT_TRUE(is_band_frame(true, "rashi"));
  // For rashi either flag alone, the first or the last, makes a footnote slot.
  EXPECT_TRUE(is_footnote_slot(true, "rashi", false));
  EXPECT_TRUE(is_footnote_slot(false, "rashi", true));
  EXPECT_TRUE(is_classified_footnote(true, FlowType::Main, "rashi"));
  EXPECT_TRUE(is_classified_footnote(false, FlowType::Footnote, "rashi"));
  EXPECT_FALSE(is_classified_footnote(false, FlowType::CommentA, "rashi"));

  EXPECT_EQ(story_flow_type("rashi", {}), FlowType::CommentA);
  EXPECT_EQ(story_flow_type("tosafot", {}), FlowType::CommentB);
  // One apparatus names its story by id, the other by flow_id. Both ways make the story a
  // Footnote, and "second" shows that the id still counts when flow_id is set.
  FootnoteApparatusConfig by_id;
  by_id.id = "mekorot";
  FootnoteApparatusConfig by_flow;
  by_flow.id = "second";
  by_flow.flow_id = "biurim";
  const FootnoteApparatusConfig apparatuses[] = {by_id, by_flow};
  EXPECT_EQ(story_flow_type("mekorot", apparatuses), FlowType::Footnote);
  EXPECT_EQ(story_flow_type("biurim", apparatuses), FlowType::Footnote);
  EXPECT_EQ(story_flow_type("second", apparatuses), FlowType::Footnote);
  // is_note_frame_flow accepts sources by name, yet without a declaration its story stays Main.
  EXPECT_EQ(story_flow_type("sources", apparatuses), FlowType::Main);
}

}  // namespace
}  // namespace vmr::core

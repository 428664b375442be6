/*
 * Binds the rule's table to a reader type and makes that the default, so a list of GrepRule needs
 * no reader named.
 */
#pragma once
// The record table of GREP rules.
#include "vmr/core/grep_rule.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/json/record_descriptor.hpp"
#include "vmr/json/record_reader.hpp"

namespace vmr::core {

const json::RecordDescriptor<GrepRule>& grep_rule_descriptor();
using GrepRuleReader = json::RecordOf<GrepRule, &grep_rule_descriptor>;

}  // namespace vmr::core

template <>
struct vmr::json::DefaultReader<vmr::core::GrepRule> {
  using type = vmr::core::GrepRuleReader;
};

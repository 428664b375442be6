#include <algorithm>

#include "vmr/plugins/text_plugins.hpp"

namespace vmr::plugins {
namespace {

// Where old offset `offset` lands: removals before it pull it back (they are
// distinct characters before it, so never more than the offset), insertions
// before it push it on; `take_insertions_at` says whether those at the
// offset itself count (a span's start moves past them, its end not).
std::size_t move_offset(std::size_t offset, std::span<const TextChange> changes,
                        bool take_insertions_at) {
  std::size_t inserted = 0;
  std::size_t removed = 0;
  for (const TextChange& c : changes) {
    if (c.inserted) {
      if (c.offset < offset || (take_insertions_at && c.offset == offset)) ++inserted;
    } else if (c.offset < offset) {
      ++removed;
    }
  }
  return offset + inserted - removed;
}

}  // namespace

core::TextSpan move_span(const core::TextSpan& span, std::span<const TextChange> changes) {
  if (changes.empty()) return span;
  const std::size_t start = move_offset(span.start, changes, true);
  const std::size_t end = move_offset(span.end, changes, false);
  return {start, std::max(start, end), span.format};
}

PluginStatus TextRewritePlugin::collect_edits(core::Transaction& transaction,
                                              const core::DocumentRoot& document) const {
  const NativePluginManifest& own = manifest();
  for (const core::SectionNode& section : document.sections) {
    for (const core::Flow& flow : section.flows) {
      for (const core::ParagraphNode& paragraph : flow.paragraphs) {
        report(paragraph);
        TextRewrite rewritten = rewrite(paragraph.text);
        if (rewritten.text == paragraph.text) continue;
        if (!own.grants(PluginCapability::ModifyText))
          return std::unexpected(permission_denied(own.id, PluginCapability::ModifyText));
        std::vector<core::TextSpan> spans;
        spans.reserve(paragraph.spans.size());
        for (const core::TextSpan& span : paragraph.spans)
          spans.push_back(move_span(span, rewritten.changes));
        transaction.ops.emplace_back(
            core::DeleteText{paragraph.id, 0, paragraph.text, paragraph.spans});
        transaction.ops.emplace_back(core::InsertFormattedText{
            paragraph.id, 0, std::move(rewritten.text), std::move(spans)});
      }
    }
  }
  return {};
}

PluginResult<core::Transaction> TextRewritePlugin::execute(core::DocumentRoot& document) const {
  return execute_plugin(*this, document);
}

void TextRewritePlugin::pre_typeset(core::DocumentRoot& document) const {
  pre_typeset_plugin(*this, document);
}

}  // namespace vmr::plugins

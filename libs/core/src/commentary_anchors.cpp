/*
 * Links comments to the paragraphs of a main text by the Hebrew words they open with.
 * commentary_lemma takes the catchword from a comment, build_multi_flow_anchors looks it up among
 * the numbered words of the main flow, and the two insert functions record the result in the maps
 * of a MultiFlowAnchorMap. section_anchor_map prefers stored anchors and computes them when it
 * finds none. The lookup functions read such a map from either side and return pointers into it,
 * which later changes of the map can invalidate.
 */
#include "vmr/core/commentary_anchors.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "vmr/base/utf8.hpp"
#include "vmr/core/flow_roles.hpp"

namespace vmr::core {
namespace {

// These are the code points with the Unicode White_Space property. The zero-width space U+200B is
// not one of them, so it does not end a word.
bool is_white_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// The range runs from alef to tav and includes the final forms. Vowel points and cantillation
// marks lie below it, so pointed and plain spellings compare equal once split_words has dropped
// them.
bool is_hebrew_letter(char32_t cp) {
  return cp >= 0x05D0 && cp <= 0x05EA;
}

// The Hebrew words between the first `open` and the first `close` after it.
std::vector<std::string> tagged_words(std::string_view text, std::string_view open,
                                      std::string_view close) {
  // The tags are matched byte for byte: one in capitals or with attributes is not found, and the
  // empty result sends commentary_lemma on to its next rule.
  const std::size_t a = text.find(open);
  if (a == std::string_view::npos) return {};
  const std::size_t from = a + open.size();
  const std::size_t b = text.find(close, from);
  if (b == std::string_view::npos) return {};
  return split_words(text.substr(from, b - from));
}

std::string join_words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += ' ';
    out += w;
  }
  return out;
}

}  // namespace

// Only white space ends a word. Other characters are dropped without a break, so two Hebrew words
// joined by a hyphen come out as one.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded d = utf8::decode(text, pos);
    if (d.valid && is_hebrew_letter(d.code_point)) {
      current.append(text.substr(pos, d.length));
    } else if (d.valid && is_white_space(d.code_point) && !current.empty()) {
      words.push_back(std::move(current));
      current.clear();
    }
    // Invalid bytes are stepped over by the length decode reports, which must be at least one for
    // the loop to advance.
    pos += d.length;
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

// The rules run from the surest sign of a catchword to the weakest: bold text, strong text, a
// short opening before a separator, then the first three words. The result is empty when the text
// has no Hebrew words.
std::vector<std::string> commentary_lemma(std::string_view text) {
  if (auto bold = tagged_words(text, "<b>", "</b>"); !bold.empty()) return bold;
  if (auto strong = tagged_words(text, "<strong>", "</strong>"); !strong.empty()) return strong;
  // Separators are tried in this order, not in the order they stand in the text. With eight words
  // before the first colon and two before the first full stop, the colon is passed over and the
  // two words are returned.
  static constexpr std::array<std::string_view, 4> kSeparators = {":", "-", "\u2014", "."};
  for (std::string_view separator : kSeparators) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) continue;
    auto words = split_words(text.substr(0, at));
    if (!words.empty() && words.size() <= 6) return words;
  }
  auto words = split_words(text);
  if (words.size() > 3) words.resize(3);
  return words;
}

MultiFlowAnchorMap build_multi_flow_anchors(const Flow& primary,
                                            std::span<const Flow> commentaries) {
  MultiFlowAnchorMap map;
  if (primary.paragraphs.empty()) return map;
  // Every match of a lemma starts at an occurrence of its first word: the
  // words are numbered, the main text kept as numbers, and the occurrences
  // of each word listed in text order, all in one array.
  struct Occurrence {
    std::uint32_t paragraph;
    std::uint32_t at;  // index in `text`
  };
  constexpr std::uint32_t kUnknown = UINT32_MAX;
  std::unordered_map<std::string, std::uint32_t> ids;
  std::vector<std::uint32_t> text;        // every word's number, paragraph after paragraph
  std::vector<std::uint32_t> text_end;    // where each paragraph's words end in `text`
  std::vector<std::uint32_t> paragraph_of;
  for (std::size_t i = 0; i < primary.paragraphs.size(); ++i) {
    for (std::string& word : split_words(primary.paragraphs[i].text)) {
      // The size is taken before the insertion, so a new word gets the next free number and a
      // known word keeps its own: the words A B A are stored as 0 1 0.
      const auto it = ids.try_emplace(std::move(word), static_cast<std::uint32_t>(ids.size())).first;
      text.push_back(it->second);
      paragraph_of.push_back(static_cast<std::uint32_t>(i));
    }
    // A paragraph without words gets an entry too, which keeps text_end indexed by paragraph
    // number.
    text_end.push_back(static_cast<std::uint32_t>(text.size()));
  }
  // Counts are stored one slot up and then summed. For the text 0 1 0 the counts 0 2 1 become 0 2
  // 3, so word 0 owns slots 0 and 1, and word 1 owns slot 2.
  std::vector<std::uint32_t> first(ids.size() + 1, 0);  // each word's occurrences begin
  for (const std::uint32_t id : text) ++first[id + 1];
  for (std::size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
  std::vector<Occurrence> occurrences(text.size());
  {
    // Holds the next free slot of each word. Filling in text order leaves the occurrences of a
    // word sorted by paragraph, which the lower_bound below relies on.
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    for (std::uint32_t at = 0; at < text.size(); ++at)
      occurrences[fill[text[at]]++] = {paragraph_of[at], at};
  }
  for (const Flow& flow : commentaries) {
    // A flow comments on the main text in its order: each comment is looked
    // for from the paragraph of the comment before it on.
    std::optional<std::size_t> previous;
    for (std::size_t p = 0; p < flow.paragraphs.size(); ++p) {
      const ParagraphNode& comment = flow.paragraphs[p];
      const std::vector<std::string> lemma = commentary_lemma(comment.text);
      if (lemma.empty()) continue;
      const std::size_t from = previous.value_or(0);
      std::vector<std::uint32_t> wanted;
      for (const std::string& w : lemma) {
        const auto id = ids.find(w);
        // A word the main text lacks gets a number that matches nothing there, so a run of matches
        // ends at it.
        wanted.push_back(id == ids.end() ? kUnknown : id->second);
      }
      // The paragraph that holds most of the catchword's opening words in a
      // row; the earliest of equals.
      std::optional<std::size_t> found;
      if (wanted[0] != kUnknown) {
        const auto begin = occurrences.begin() + first[wanted[0]];
        const auto end = occurrences.begin() + first[wanted[0] + 1];
        std::size_t matched = 0;
        for (auto o = std::lower_bound(begin, end, from,
                                       [](const Occurrence& x, std::size_t paragraph) {
                                         return x.paragraph < paragraph;
                                       });
             o != end && matched < wanted.size(); ++o) {
          // A match may not run on into the next paragraph. The count starts at one because each
          // occurrence visited already matches the first word.
          const std::uint32_t stop = text_end[o->paragraph];
          std::size_t n = 1;
          while (n < wanted.size() && o->at + n < stop && text[o->at + n] == wanted[n]) ++n;
          if (n > matched) {
            matched = n;
            found = o->paragraph;
          }
        }
      }
      // A catchword found nowhere from there stays with the comment before.
      if (!found) found = previous;
      // There is nothing to fall back on before the first match, so such a comment gets no anchor.
      if (!found) continue;
      previous = found;
      const Ulid& target = primary.paragraphs[*found].id;
      AnchorDefinition anchor;
      // The id is built from the flow and the comment alone, so building again from the same flows
      // gives the same ids.
      anchor.id = "anc_" + flow.id + "_" + format_ulid(comment.id);
      anchor.primary_flow_id = primary.id;
      anchor.primary_node_id = target;
      anchor.primary_anchor = TextAnchor{target, "a", AnchorBias::Before};
      anchor.label = join_words(lemma);
      // The link copies the anchor's id, so it must be made before the anchor is moved away. The
      // comment's position serves as priority and keeps comments in flow order.
      CommentaryLink link{flow.id, comment.id, anchor.id, static_cast<std::uint32_t>(p)};
      insert_anchor_definition(map, std::move(anchor));
      insert_commentary_link(map, std::move(link));
    }
  }
  return map;
}

MultiFlowAnchorMap section_anchor_map(const DocumentRoot& document, const SectionNode& section,
                                      std::string_view primary_flow_id) {
  MultiFlowAnchorMap map;
  // Only definitions and links are taken over; the two lookup maps are filled again by the insert
  // functions. The section is merged after the document, so its definition wins when both use one
  // id.
  const auto merge = [&](const MultiFlowAnchorMap& from) {
    for (const auto& [id, definition] : from.anchors) insert_anchor_definition(map, definition);
    for (const auto& [id, links] : from.anchor_to_commentaries) {
      for (const CommentaryLink& link : links) insert_commentary_link(map, link);
    }
  };
  if (document.multi_flow_anchors) merge(*document.multi_flow_anchors);
  merge(section.anchors);
  if (!map.anchors.empty()) return map;
  const auto primary = std::find_if(section.flows.begin(), section.flows.end(),
                                    [&](const Flow& f) { return f.id == primary_flow_id; });
  if (primary == section.flows.end()) return map;
  std::vector<Flow> others;
  for (const Flow& f : section.flows) {
    // Comparing addresses leaves out exactly the flow that was found. The others are copied
    // because the builder takes a contiguous span.
    if (&f != &*primary) others.push_back(f);
  }
  return build_multi_flow_anchors(*primary, others);
}

void insert_anchor_definition(MultiFlowAnchorMap& map, AnchorDefinition definition) {
  std::vector<std::string>& listed = map.primary_node_to_anchors[definition.primary_node_id];
  if (std::find(listed.begin(), listed.end(), definition.id) == listed.end())
    listed.push_back(definition.id);
  // The key is copied first because the definition, its id included, is then moved into the map.
  std::string id = definition.id;
  map.anchors.insert_or_assign(std::move(id), std::move(definition));
}

void insert_commentary_link(MultiFlowAnchorMap& map, CommentaryLink link) {
  map.commentary_to_anchor.insert_or_assign(link.commentary_node_id, link.anchor_id);
  std::vector<CommentaryLink>& links = map.anchor_to_commentaries[link.anchor_id];
  // Dropping an earlier link of the same comment keeps it from being listed twice under this
  // anchor. The stable sort then leaves links of equal priority in the order they were inserted.
  std::erase_if(links, [&](const CommentaryLink& l) {
    return l.commentary_node_id == link.commentary_node_id;
  });
  links.push_back(std::move(link));
  std::stable_sort(
      links.begin(), links.end(),
      [](const CommentaryLink& a, const CommentaryLink& b) { return a.priority < b.priority; });
}

// Takes two steps, from comment to anchor id and from id to definition, and returns null if either
// is missing.
const AnchorDefinition* anchor_for_commentary_node(const MultiFlowAnchorMap& map,
                                                   const Ulid& commentary_node) {
  const auto id = map.commentary_to_anchor.find(commentary_node);
  if (id == map.commentary_to_anchor.end()) return nullptr;
  const auto anchor = map.anchors.find(id->second);
  return anchor == map.anchors.end() ? nullptr : &anchor->second;
}

// The result follows the order in which the node's anchors are listed, and within an anchor the
// priority of its links.
std::vector<const CommentaryLink*> commentaries_for_primary_node(const MultiFlowAnchorMap& map,
                                                                 const Ulid& primary_node) {
  std::vector<const CommentaryLink*> out;
  const auto ids = map.primary_node_to_anchors.find(primary_node);
  if (ids == map.primary_node_to_anchors.end()) return out;
  for (const std::string& anchor_id : ids->second) {
    const auto links = map.anchor_to_commentaries.find(anchor_id);
    if (links == map.anchor_to_commentaries.end()) continue;
    for (const CommentaryLink& link : links->second) out.push_back(&link);
  }
  return out;
}

// The first flow that passes any of the three tests wins, so a flow of type Main placed ahead of
// one named "main" is chosen. Null means that none passes.
const Flow* primary_flow(const SectionNode& section) {
  for (const Flow& flow : section.flows) {
    if (flow.id == "main" || flow.id == "gemara" || flow.flow_type == FlowType::Main) return &flow;
  }
  return nullptr;
}

std::string_view main_flow_id() {
  return "main";
}

std::optional<FootnoteApparatusConfig> find_footnote_apparatus(const DocumentRoot& document,
                                                               std::string_view name) {
  const auto names = [&](const FootnoteApparatusConfig& a) {
    return a.id == name || (a.flow_id && *a.flow_id == name);
  };
  for (const FootnoteApparatusConfig& a : document.footnote_apparatuses) {
    if (names(a)) return a;
  }
  // The single apparatus is consulted after the list, and it also answers to the two general flow
  // names whatever its own id is.
  if (document.footnote_apparatus &&
      (names(*document.footnote_apparatus) || name == kNotesFlowId || name == kFootnoteFlowId)) {
    return document.footnote_apparatus;
  }
  return std::nullopt;
}

}  // namespace vmr::core

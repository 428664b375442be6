#pragma once
// Shared pieces of the document.json writers: one `write_json` overload per
// model type, and the member helpers that make each record's writer a list of
// its fields in declaration order.
//
// A write fails only when a value has no JSON form that reads back; the fault
// carries the path of the field, built while the failure unwinds, so the
// success path pays one branch per value.
#include <algorithm>
#include <concepts>
#include <array>
#include <cmath>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vmr/core/document.hpp"
#include "vmr/json/value_writer.hpp"
#include "vmr/json/writer.hpp"

namespace vmr::core {

using json::Writer;

struct WriteFault {
  std::string path;    // such as sections[0].flows[1].paragraphs[3].image.width_pt
  std::string_view reason;
};

using WriteStatus = std::expected<void, WriteFault>;

inline std::unexpected<WriteFault> write_fault(std::string_view reason) {
  return std::unexpected(WriteFault{{}, reason});
}

// Prefixes a member key or an element index to the fault's path.
WriteStatus in_member(WriteStatus status, std::string_view key);
WriteStatus in_element(WriteStatus status, std::size_t index);
WriteStatus in_entry(WriteStatus status, std::string_view key);

DocumentOpError serialization_error(const WriteFault& fault);

// Scalars.
inline WriteStatus write_json(Writer& w, const std::string& text) {
  w.string_value(text);
  return {};
}
inline WriteStatus write_json(Writer& w, bool value) {
  w.bool_value(value);
  return {};
}
template <class U>
  requires(std::is_unsigned_v<U> && !std::is_same_v<U, bool>)
WriteStatus write_json(Writer& w, U value) {
  w.uint_value(value);
  return {};
}
// A number the model requires: NaN or an infinity would become null, which no
// reader accepts for such a field, so it is refused.
inline WriteStatus write_json(Writer& w, float value) {
  if (!std::isfinite(value)) return write_fault("is not a finite number");
  w.f32_value(value);
  return {};
}
template <class E>
  requires std::is_enum_v<E>
WriteStatus write_json(Writer& w, E value) {
  const std::string_view name = variant_name(value);
  if (name.empty()) return write_fault("holds no known variant");
  w.string_value(name);
  return {};
}
WriteStatus write_json(Writer& w, const Ulid& id);
// The free JSON value of the document settings. Constrained to the exact type
// so that nothing converts to a JSON value by accident.
template <class J>
  requires std::same_as<J, nlohmann::json>
WriteStatus write_json(Writer& w, const J& value) {
  json::write_json_value(w, value);
  return {};
}
void write_ulid_key(Writer& w, const Ulid& id);

// Enumerations with content (enum_json_writer.cpp).
WriteStatus write_json(Writer& w, const HeadingLevel& level);
WriteStatus write_json(Writer& w, const NumberingScheme& scheme);
WriteStatus write_json(Writer& w, const HeaderExtractionRule& rule);
WriteStatus write_json(Writer& w, const CrossReferenceKind& kind);
WriteStatus write_json(Writer& w, const Color& color);
void write_newtype_variant_json(Writer& w, std::string_view name, std::string_view text);
void write_gematria_style_json(Writer& w, std::string_view name, GematriaStyle style);
void write_page_set_json(Writer& w, const std::set<PageNumber>& pages);
inline WriteStatus write_json(Writer& w, const std::set<PageNumber>& pages) {
  write_page_set_json(w, pages);
  return {};
}

// Records (document_json_writer.cpp, flows_json_writer.cpp).
WriteStatus write_json(Writer& w, const DocumentMetadata& metadata);
WriteStatus write_json(Writer& w, const ParagraphStyle& style);
WriteStatus write_json(Writer& w, const CharacterStyle& style);
WriteStatus write_json(Writer& w, const StylePatch& patch);
WriteStatus write_json(Writer& w, const OpenTypeFeatureSetting& feature);
WriteStatus write_json(Writer& w, const DropCapConfig& drop_cap);
WriteStatus write_json(Writer& w, const OpticalMarginConfig& margin);
WriteStatus write_json(Writer& w, const LastLineConstraintConfig& constraint);
WriteStatus write_json(Writer& w, const CharacterFormat& format);
WriteStatus write_json(Writer& w, const TextSpan& span);
WriteStatus write_json(Writer& w, const LayoutLockOverrides& overrides);
WriteStatus write_json(Writer& w, const ImageAttachment& image);
WriteStatus write_json(Writer& w, const OrnamentRef& ornament);
WriteStatus write_json(Writer& w, const ParagraphNode& paragraph);
WriteStatus write_json(Writer& w, const Flow& flow);
WriteStatus write_json(Writer& w, const SectionNode& section);
WriteStatus write_json(Writer& w, const FootnoteApparatusConfig& apparatus);
WriteStatus write_json(Writer& w, const RunningHeaderConfig& header);
WriteStatus write_json(Writer& w, const GrepRule& rule);
WriteStatus write_json(Writer& w, const DocumentOutline& outline);
WriteStatus write_json(Writer& w, const DocumentHierarchyNode& node);
WriteStatus write_json(Writer& w, const CrossReferenceRegistry& registry);
WriteStatus write_json(Writer& w, const ReferenceTarget& target);
WriteStatus write_json(Writer& w, const CrossReferenceNode& reference);
WriteStatus write_json(Writer& w, const MultiFlowAnchorMap& anchors);
WriteStatus write_json(Writer& w, const AnchorDefinition& anchor);
WriteStatus write_json(Writer& w, const CommentaryLink& link);
WriteStatus write_json(Writer& w, const TextAnchor& anchor);
WriteStatus write_json(Writer& w, const DocumentDependencyTracker& tracker);

// Containers.

// An optional value where the format writes null for an absent one.
template <class T>
WriteStatus write_json(Writer& w, const std::optional<T>& value) {
  if (!value) {
    w.null_value();
    return {};
  }
  return write_json(w, *value);
}
// An optional number is written as null when absent or not finite.
inline WriteStatus write_json(Writer& w, const std::optional<float>& value) {
  if (value) {
    w.f32_value(*value);
  } else {
    w.null_value();
  }
  return {};
}

template <class T>
WriteStatus write_json(Writer& w, const std::vector<T>& list) {
  w.begin_array();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto s = write_json(w, list[i]); !s) return in_element(std::move(s), i);
  }
  w.end_array();
  return {};
}

template <class T, std::size_t N>
WriteStatus write_json(Writer& w, const std::array<T, N>& list) {
  w.begin_array();
  for (std::size_t i = 0; i < N; ++i) {
    if (auto s = write_json(w, list[i]); !s) return in_element(std::move(s), i);
  }
  w.end_array();
  return {};
}

template <class T>
WriteStatus write_json(Writer& w, const std::set<T>& set) {
  w.begin_array();
  for (const T& member : set) {
    if (auto s = write_json(w, member); !s) return s;
  }
  w.end_array();
  return {};
}

// Hash sets have no order of their own; sorted, the same set gives the same bytes.
template <class T>
WriteStatus write_json(Writer& w, const std::unordered_set<T>& set) {
  std::vector<const T*> members;
  members.reserve(set.size());
  for (const T& member : set) members.push_back(&member);
  std::sort(members.begin(), members.end(), [](const T* a, const T* b) { return *a < *b; });
  w.begin_array();
  for (const T* member : members) {
    if (auto s = write_json(w, *member); !s) return s;
  }
  w.end_array();
  return {};
}

// A map key: texts as they are, Ulids as their 26-character text, page
// numbers as their decimal text.
std::string map_key_text(const std::string& key);
std::string map_key_text(const Ulid& key);
std::string map_key_text(PageNumber key);
inline void write_map_key(Writer& w, const std::string& key) { w.key(key); }
inline void write_map_key(Writer& w, const Ulid& key) { write_ulid_key(w, key); }
void write_map_key(Writer& w, PageNumber key);

template <class K, class V>
WriteStatus write_map_entry(Writer& w, const K& key, const V& value) {
  write_map_key(w, key);
  if (auto s = write_json(w, value); !s) return in_entry(std::move(s), map_key_text(key));
  return {};
}

template <class K, class V>
WriteStatus write_json(Writer& w, const std::map<K, V>& map) {
  w.begin_object();
  for (const auto& [key, value] : map) {
    if (auto s = write_map_entry(w, key, value); !s) return s;
  }
  w.end_object();
  return {};
}

// Hash maps are written in ascending key order, for the same reason as sets.
template <class K, class V>
WriteStatus write_json(Writer& w, const std::unordered_map<K, V>& map) {
  using Entry = typename std::unordered_map<K, V>::value_type;
  std::vector<const Entry*> entries;
  entries.reserve(map.size());
  for (const Entry& entry : map) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->first < b->first; });
  w.begin_object();
  for (const Entry* entry : entries) {
    if (auto s = write_map_entry(w, entry->first, entry->second); !s) return s;
  }
  w.end_object();
  return {};
}

// Members: a record's writer is one chain of its fields in declaration order,
//   return RecordWriter(w).field("start", span.start).field("format", span.format).end();
// After the first fault the remaining calls write nothing.
class RecordWriter {
 public:
  explicit RecordWriter(Writer& w) : w_(w) { w_.begin_object(); }

  // Always written (an absent optional value as null).
  template <class T>
  RecordWriter& field(std::string_view key, const T& value) {
    if (status_) {
      w_.key(key);
      if (auto s = write_json(w_, value); !s) status_ = in_member(std::move(s), key);
    }
    return *this;
  }

  // Left out when absent.
  template <class T>
  RecordWriter& field_if_set(std::string_view key, const std::optional<T>& value) {
    if (value) field(key, *value);
    return *this;
  }
  // An optional number that is present but not finite is written as null.
  RecordWriter& field_if_set(std::string_view key, const std::optional<float>& value) {
    if (value) field(key, value);
    return *this;
  }

  // Left out when empty.
  template <class T>
  RecordWriter& field_if_any(std::string_view key, const std::vector<T>& list) {
    if (!list.empty()) field(key, list);
    return *this;
  }

  WriteStatus end() {
    if (status_) w_.end_object();
    return std::move(status_);
  }

 private:
  Writer& w_;
  WriteStatus status_;
};

// A one-key object: {"Name": value}, the form of a variant with content.
template <class T>
WriteStatus write_variant_object(Writer& w, std::string_view name, const T& content) {
  return RecordWriter(w).field(name, content).end();
}

}  // namespace vmr::core

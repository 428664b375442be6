// vmr-probe json-read --road core|package|tree --type TYPE
// Reads one value of TYPE from stdin on the road and prints "ok" and the
// value written back compact, or the error's display text. A type with a
// reader on the tree road only is a usage error on the others.
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "probe.hpp"
#include "vmr/core/anchors_json.hpp"
#include "vmr/core/apparatus_json.hpp"
#include "vmr/core/color_json.hpp"
#include "vmr/core/cross_reference_json.hpp"
#include "vmr/core/custom_metadata_json.hpp"
#include "vmr/core/dependency_tracker_json.hpp"
#include "vmr/core/document_root_json.hpp"
#include "vmr/core/enum_json.hpp"
#include "vmr/core/front_end_state_reader.hpp"
#include "vmr/core/grep_rule_json.hpp"
#include "vmr/core/json_road.hpp"
#include "vmr/core/numbering_json.hpp"
#include "vmr/core/outline_json.hpp"
#include "vmr/core/paragraph_json.hpp"
#include "vmr/core/styles_json.hpp"
#include "vmr/core/ulid_json.hpp"
#include "vmr/json/default_readers.hpp"
#include "vmr/json/road.hpp"
#include "vmr/json/writer.hpp"

namespace {

namespace json = vmr::json;

// Reads one JSON value from stdin as a type chosen by name, on one of three reading roads, and
// writes it back. run_json_read checks the options, finds the type in a table of function pointers
// and calls the entry with the road and the text. The entry picks the reading function by the
// road, and print_value writes the result with the same Reader that read it. Text that cannot be
// read and a value that cannot be written both end as service errors.
template <class Reader>
int print_value(const typename Reader::Value& value) {
  // The value is written to a string first, so "ok" is printed only when the whole value could be
  // written; a failure leaves stdout empty.
  std::string out;
  json::Writer writer(out, json::Layout::kCompact);
  if (auto s = Reader::write(writer, value); !s)
    return vmr::probe::service_error(s.error().path + " " + std::string(s.error().reason));
  std::cout << "ok\n" << out << '\n';
  return 0;
}

// Each use in the table makes one instance for one Reader, and all instances share the signature
// that Runner names. The road must already be one of the three names, since nothing here refuses
// another.
template <class Reader>
int read_on_road(std::string_view road, std::string_view text) {
  // This road keeps its result in a variable of its own, so its type need not match that of the
  // other two, which share one conditional expression and so need a common type.
  if (road == "core") {
    auto v = vmr::core::read_document_text<Reader>(text);
    return v ? print_value<Reader>(*v) : vmr::probe::service_error(v.error().display());
  }
  // Whatever is neither core nor package is read through the tree. A new road accepted by
  // run_json_read but given no branch here would be read as tree without any error.
  auto v = road == "package" ? json::read_text<Reader>(text)
                             : json::read_text_through_tree<Reader>(text);
  return v ? print_value<Reader>(*v) : vmr::probe::service_error(v.error().display());
}

// Has the signature of read_on_road, so types bound to one road can stand in the same table as the
// rest. The limit is checked when the entry is called, not when the type is looked up.
template <class Reader>
int read_on_tree_road(std::string_view road, std::string_view text) {
  // By now run_json_read has read all of stdin, so this usage error, unlike the others of the
  // command, comes only after the input has ended.
  if (road != "tree")
    return vmr::probe::usage_error("json-read: this type is read on the tree road only");
  // The road is tree at this point, but the call still instantiates all of read_on_road. A Reader
  // used here must therefore compile with the core and package functions too, though they are not
  // run for it.
  return read_on_road<Reader>(road, text);
}

using Runner = int (*)(std::string_view, std::string_view);

// Returns the same map on each call. run_json_read relies on this when it compares an iterator
// from one call with end() from another; returning the map by value would make that comparison
// invalid.
const std::map<std::string_view, Runner>& types() {
  namespace core = vmr::core;
  // Built once, on the first call. The keys are views of string literals, which last as long as
  // the program. They are matched character for character, so "Vec<Flow>" is found but "vec<Flow>"
  // is not. A name entered twice would keep just one of its entries, with no error.
  static const std::map<std::string_view, Runner> table{
      {"bool", read_on_road<json::Bool>},
      {"u8", read_on_road<json::U8>},
      {"u16", read_on_road<json::U16>},
      {"u32", read_on_road<json::U32>},
      {"u64", read_on_road<json::U64>},
      {"usize", read_on_road<json::Usize>},
      {"i64", read_on_road<json::I64>},
      {"f32", read_on_road<json::F32>},
      {"f64", read_on_road<json::F64>},
      {"String", read_on_road<json::String>},
      {"Value", read_on_road<json::JsonValue>},
      {"Ulid", read_on_road<core::UlidReader>},
      // The enumerations of the document model, colours and numbering schemes.
      {"Direction", read_on_road<core::EnumReader<core::Direction>>},
      {"Alignment", read_on_road<core::EnumReader<core::Alignment>>},
      {"ColumnSpan", read_on_road<core::EnumReader<core::ColumnSpan>>},
      {"HeadingLevel", read_on_road<core::HeadingLevelReader>},
      {"NumberingScope", read_on_road<core::EnumReader<core::NumberingScope>>},
      {"PageBreakMode", read_on_road<core::EnumReader<core::PageBreakMode>>},
      {"MasoreticVariant", read_on_road<core::EnumReader<core::MasoreticVariant>>},
      {"FlowType", read_on_road<core::EnumReader<core::FlowType>>},
      {"OrnamentPosition", read_on_road<core::EnumReader<core::OrnamentPosition>>},
      {"HeaderExtractionRule", read_on_road<core::HeaderExtractionRuleReader>},
      {"FolioPosition", read_on_road<core::EnumReader<core::FolioPosition>>},
      {"CrossReferenceKind", read_on_road<core::CrossReferenceKindReader>},
      {"AnchorBias", read_on_road<core::EnumReader<core::AnchorBias>>},
      {"AhaltermStretch", read_on_road<core::EnumReader<core::AhaltermStretch>>},
      {"ColumnDistribution", read_on_road<core::EnumReader<core::ColumnDistribution>>},
      {"GematriaStyle", read_on_road<core::EnumReader<core::GematriaStyle>>},
      {"Color", read_on_road<core::ColorReader>},
      {"NumberingScheme", read_on_road<core::NumberingSchemeReader>},
      // Styles, page furniture and GREP rules, with the lists and the options
      // in which a document holds them.
      {"ParagraphStyle", read_on_road<core::ParagraphStyleReader>},
      {"CharacterStyle", read_on_road<core::CharacterStyleReader>},
      {"FootnoteApparatusConfig", read_on_road<core::FootnoteApparatusReader>},
      {"RunningHeaderConfig", read_on_road<core::RunningHeaderReader>},
      {"GrepRule", read_on_road<core::GrepRuleReader>},
      {"Vec<ParagraphStyle>",
       read_on_road<json::default_reader_t<std::vector<core::ParagraphStyle>>>},
      {"Vec<CharacterStyle>",
       read_on_road<json::default_reader_t<std::vector<core::CharacterStyle>>>},
      {"Vec<FootnoteApparatusConfig>",
       read_on_road<json::default_reader_t<std::vector<core::FootnoteApparatusConfig>>>},
      {"Vec<GrepRule>", read_on_road<json::default_reader_t<std::vector<core::GrepRule>>>},
      {"Option<FootnoteApparatusConfig>",
       read_on_road<json::default_reader_t<std::optional<core::FootnoteApparatusConfig>>>},
      {"Option<RunningHeaderConfig>",
       read_on_road<json::default_reader_t<std::optional<core::RunningHeaderConfig>>>},
      // References, anchors, the tracker, the outline and the metadata.
      {"TextAnchor", read_on_road<core::TextAnchorReader>},
      {"AnchorDefinition", read_on_road<core::AnchorDefinitionReader>},
      {"CommentaryLink", read_on_road<core::CommentaryLinkReader>},
      {"MultiFlowAnchorMap", read_on_road<core::MultiFlowAnchorMapReader>},
      {"DocumentDependencyTracker", read_on_road<core::DependencyTrackerReader>},
      {"Option<DocumentDependencyTracker>",
       read_on_road<json::default_reader_t<std::optional<core::DocumentDependencyTracker>>>},
      {"DocumentHierarchyNode", read_on_road<core::HierarchyNodeReader>},
      {"DocumentOutline", read_on_road<core::OutlineReader>},
      {"Option<DocumentOutline>",
       read_on_road<json::default_reader_t<std::optional<core::DocumentOutline>>>},
      {"ReferenceTarget", read_on_road<core::ReferenceTargetReader>},
      {"CrossReferenceNode", read_on_road<core::CrossReferenceNodeReader>},
      {"CrossReferenceRegistry", read_on_road<core::CrossReferenceRegistryReader>},
      {"Option<CrossReferenceRegistry>",
       read_on_road<json::default_reader_t<std::optional<core::CrossReferenceRegistry>>>},
      {"DocumentMetadata", read_on_road<core::DocumentMetadataReader>},
      {"CustomMetadata", read_on_road<core::CustomMetadataReader>},
      // The front end's own paragraphs, and the stories of its `flows`.
      {"RawStoryPara", read_on_tree_road<core::RawStoryParaReader>},
      {"RawStories", read_on_tree_road<core::RawStoriesReader>},
      // The document body: sections, flows, paragraphs, spans and the layout
      // records they carry; each as it stands in its parent (a list, or
      // optional where null means none).
      {"SectionNode", read_on_road<core::SectionNodeReader>},
      {"Vec<SectionNode>", read_on_road<json::List<core::SectionNodeReader>>},
      {"Flow", read_on_road<core::FlowReader>},
      {"Vec<Flow>", read_on_road<json::List<core::FlowReader>>},
      {"ParagraphNode", read_on_road<core::ParagraphNodeReader>},
      {"Vec<ParagraphNode>", read_on_road<json::List<core::ParagraphNodeReader>>},
      {"TextSpan", read_on_road<core::TextSpanReader>},
      {"Vec<TextSpan>", read_on_road<json::List<core::TextSpanReader>>},
      {"CharacterFormat", read_on_road<core::CharacterFormatReader>},
      {"StylePatch", read_on_road<core::StylePatchReader>},
      {"Vec<StylePatch>", read_on_road<json::List<core::StylePatchReader>>},
      {"OpenTypeFeatureSetting", read_on_road<core::OpenTypeFeatureReader>},
      {"Option<Vec<OpenTypeFeatureSetting>>",
       read_on_road<json::Optional<json::List<core::OpenTypeFeatureReader>>>},
      {"Option<Vec<f32>>", read_on_road<json::Optional<json::List<json::F32>>>},
      {"DropCapConfig", read_on_road<core::DropCapReader>},
      {"Option<DropCapConfig>", read_on_road<json::Optional<core::DropCapReader>>},
      {"OpticalMarginConfig", read_on_road<core::OpticalMarginReader>},
      {"Option<OpticalMarginConfig>", read_on_road<json::Optional<core::OpticalMarginReader>>},
      {"LastLineConstraintConfig", read_on_road<core::LastLineConstraintReader>},
      {"Option<LastLineConstraintConfig>",
       read_on_road<json::Optional<core::LastLineConstraintReader>>},
      {"LayoutLockOverrides", read_on_road<core::LayoutLockReader>},
      {"Option<LayoutLockOverrides>", read_on_road<json::Optional<core::LayoutLockReader>>},
      {"ImageAttachment", read_on_road<core::ImageAttachmentReader>},
      {"Option<ImageAttachment>", read_on_road<json::Optional<core::ImageAttachmentReader>>},
      {"OrnamentRef", read_on_road<core::OrnamentRefReader>},
      {"Option<OrnamentRef>", read_on_road<json::Optional<core::OrnamentRefReader>>},
  };
  return table;
}

// Settles everything it can from the arguments before it touches stdin, and returns the exit code
// of the table entry it calls.
int run_json_read(vmr::probe::Args args) {
  std::string_view road;
  std::string_view type;
  // Takes the arguments in pairs, in either order. A last argument without a partner is not looked
  // at: with "--road core --type" the loop handles index 0 and stops at 2, because 3 < 3 is false,
  // and the count below refuses the call.
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--road")
      road = args[i + 1];
    else if (args[i] == "--type")
      type = args[i + 1];
    else
      return vmr::probe::usage_error("json-read takes --road ROAD --type TYPE");
  }
  // The count alone is not enough: "--road core --road tree" has four arguments but leaves the
  // type empty. An empty value given for either option is refused here as well.
  if (args.size() != 4 || road.empty() || type.empty())
    return vmr::probe::usage_error("json-read takes --road ROAD --type TYPE");
  // This is the one check of the road's name before the readers; without it a misspelt road would
  // be read as tree.
  if (road != "core" && road != "package" && road != "tree")
    return vmr::probe::usage_error("json-read: the road is core, package or tree");
  const auto it = types().find(type);
  if (it == types().end())
    return vmr::probe::usage_error("json-read: no reader of type " + std::string(type) +
                                   " on the " + std::string(road) + " road");
  // The string stays alive through the call below, which gets only a view of it.
  const std::string text = vmr::probe::read_stdin();
  return it->second(road, text);
}

}  // namespace

VMR_PROBE_COMMAND("json-read", "--road core|package|tree --type TYPE", run_json_read);

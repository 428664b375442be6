/*
 * Pairs each enumeration with its JSON names by position: the variants count up from 0, and the
 * macro's list holds the name at the same index, which variant_name and variant_from_name look up
 * in either direction. The two lists must agree in order and length, since nothing compares them
 * at compile time.
 */
#pragma once
// The document model's enumerations whose variants carry nothing. The first
// variant is the default wherever a field of the type has one.
#include <cstdint>

#include "vmr/core/enum_names.hpp"

namespace vmr::core {

enum class Direction : std::uint8_t { Rtl, Ltr };
// Right has the value 0, so a value-initialised Alignment is Right; a new first variant would
// change that.
enum class Alignment : std::uint8_t { Right, Left, Center, Justified };
enum class PageBreakMode : std::uint8_t { Auto, Page, OddPage, EvenPage };
enum class MasoreticVariant : std::uint8_t { Regular, Rabbatai, Zeira, Teluyah };
enum class AhaltermStretch : std::uint8_t { Off, AutoVariable, StaticSwash };
enum class ColumnSpan : std::uint8_t { SingleColumn, SpanAllColumns };
enum class GematriaStyle : std::uint8_t { StandardPunctuation, PlainLetters };
enum class NumberingScope : std::uint8_t { ContinuousBook, PerSection, PerPage };
enum class OrnamentPosition : std::uint8_t { AfterParagraph, BeforeParagraph, SectionHeaderFrame, SectionFooterVignette };
enum class FlowType : std::uint8_t { Main, CommentA, CommentB, Footnote };
enum class FolioPosition : std::uint8_t { OuterMargin, InnerSpine, Centered, Omit };
enum class ColumnDistribution : std::uint8_t { Balanced, Sequential };
enum class AnchorBias : std::uint8_t { Before, After };

}  // namespace vmr::core

VMR_CORE_ENUM_NAMES(vmr::core::Direction, "Rtl", "Ltr");
VMR_CORE_ENUM_NAMES(vmr::core::Alignment, "Right", "Left", "Center", "Justified");
// Swapping two names here would still compile, but OddPage, index 2, would then be written as
// "EvenPage".
VMR_CORE_ENUM_NAMES(vmr::core::PageBreakMode, "Auto", "Page", "OddPage", "EvenPage");
VMR_CORE_ENUM_NAMES(vmr::core::MasoreticVariant, "Regular", "Rabbatai", "Zeira", "Teluyah");
VMR_CORE_ENUM_NAMES(vmr::core::AhaltermStretch, "Off", "AutoVariable", "StaticSwash");
VMR_CORE_ENUM_NAMES(vmr::core::ColumnSpan, "SingleColumn", "SpanAllColumns");
VMR_CORE_ENUM_NAMES(vmr::core::GematriaStyle, "StandardPunctuation", "PlainLetters");
VMR_CORE_ENUM_NAMES(vmr::core::NumberingScope, "ContinuousBook", "PerSection", "PerPage");
VMR_CORE_ENUM_NAMES(vmr::core::OrnamentPosition, "AfterParagraph", "BeforeParagraph", "SectionHeaderFrame",
                    "SectionFooterVignette");
// A fifth FlowType without a name would have index 4 in a list of 4: variant_name would return an
// empty text and EnumReader would refuse to write it.
VMR_CORE_ENUM_NAMES(vmr::core::FlowType, "Main", "CommentA", "CommentB", "Footnote");
VMR_CORE_ENUM_NAMES(vmr::core::FolioPosition, "OuterMargin", "InnerSpine", "Centered", "Omit");
VMR_CORE_ENUM_NAMES(vmr::core::ColumnDistribution, "Balanced", "Sequential");
VMR_CORE_ENUM_NAMES(vmr::core::AnchorBias, "Before", "After");

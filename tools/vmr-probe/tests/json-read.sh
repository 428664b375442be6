#!/usr/bin/env bash
# json-read on the three roads: one row per input, the expected output of
# the core, package and tree roads ('|' between the lines of an answer).
probe=$1
fail=0
check() {  # type input core package tree
  local type=$1 input=$2 road expected got i=3
  for road in core package tree; do
    expected=${!i}
    got=$(printf '%s' "$input" | "$probe" json-read --road "$road" --type "$type" | paste -sd'|')
    if [ "$got" != "$expected" ]; then
      echo "json-read --road $road --type $type <<< '$input': got '$got', expected '$expected'"
      fail=1
    fi
    i=$((i + 1))
  done
}
deep() { printf '%*s' "$1" '' | tr ' ' '['; printf '%*s' "$1" '' | tr ' ' ']'; }

check Value '' \
  'Serialization error: EOF while parsing a value at line 1 column 0' \
  'EOF while parsing a value at line 1 column 0' 'EOF while parsing a value at line 1 column 0'
check Value $'\xEF\xBB\xBF{}' \
  'Serialization error: expected value at line 1 column 1' 'expected value at line 1 column 1' 'expected value at line 1 column 1'
check Value '{"b":1,"a":[true,null,-0,1e-400,"\u05e9"]} ' \
  'ok|{"a":[true,null,-0.0,0.0,"ש"],"b":1}' 'ok|{"a":[true,null,-0.0,0.0,"ש"],"b":1}' 'ok|{"a":[true,null,-0.0,0.0,"ש"],"b":1}'
check Value '{"a":1} 2' \
  'Serialization error: trailing characters at line 1 column 9' 'trailing characters at line 1 column 9' 'trailing characters at line 1 column 9'
check Value "$(deep 127)" "ok|$(deep 127)" "ok|$(deep 127)" "ok|$(deep 127)"
check Value "$(deep 128)" \
  'Serialization error: recursion limit exceeded at line 1 column 128' \
  'recursion limit exceeded at line 1 column 128' 'recursion limit exceeded at line 1 column 128'
check f64 '-0' 'ok|-0.0' 'ok|-0.0' 'ok|-0.0'
check f64 '1e400' 'Serialization error: number out of range at line 1 column 5' \
  'number out of range at line 1 column 5' 'number out of range at line 1 column 5'
check f64 '1e-400' 'ok|0.0' 'ok|0.0' 'ok|0.0'
check u8 '256' 'Serialization error: invalid value: integer `256`, expected u8 at line 1 column 3' \
  'invalid value: integer `256`, expected u8 at line 1 column 3' 'invalid value: integer `256`, expected u8'
check f32 '0.1' 'ok|0.1' 'ok|0.1' 'ok|0.1'
check Ulid '"01arz3ndektsv4rrffq69g5fav"' 'ok|"01ARZ3NDEKTSV4RRFFQ69G5FAV"' \
  'ok|"01ARZ3NDEKTSV4RRFFQ69G5FAV"' 'ok|"01ARZ3NDEKTSV4RRFFQ69G5FAV"'
check Ulid '"01ARZ3NDEKTSV4RRFFQ69G5FA"' \
  'Serialization error: ULID string must be 26 characters long at line 1 column 27' \
  'ULID string must be 26 characters long at line 1 column 27' 'ULID string must be 26 characters long'
# Enumerations, colours and numbering schemes.
check Direction '"rtl"' \
  'Serialization error: unknown variant `rtl`, expected `Rtl` or `Ltr` at line 1 column 5' \
  'unknown variant `rtl`, expected `Rtl` or `Ltr` at line 1 column 5' 'unknown variant `rtl`, expected `Rtl` or `Ltr`'
check Direction '{}' 'Serialization error: expected value at line 1 column 2' 'expected value at line 1 column 2' \
  'invalid value: map, expected map with a single key'
check AnchorBias '{"After":null}' 'ok|"After"' 'ok|"After"' 'ok|"After"'
check HeaderExtractionRule '{"FirstAndLastMarkerRange":["-"]}' 'ok|{"FirstAndLastMarkerRange":{"separator":"-"}}' \
  'ok|{"FirstAndLastMarkerRange":{"separator":"-"}}' 'invalid type: sequence, expected struct variant'
check Color '{"Rgb":[1,0.5,0]}' 'ok|{"Rgb":{"r":1.0,"g":0.5,"b":0.0}}' 'ok|{"Rgb":{"r":1.0,"g":0.5,"b":0.0}}' \
  'invalid type: sequence, expected struct variant'
check Color '"Spot"' 'Serialization error: invalid type: unit variant, expected struct variant at line 1 column 6' \
  'invalid type: unit variant, expected struct variant at line 1 column 6' 'invalid type: unit variant, expected struct variant'
chain='{"Custom":{"prefix":"(","base":{"Custom":{"prefix":"[","base":{"TorahDafAmud":"StandardPunctuation"},"suffix":"]"}},"suffix":")"}}'
check NumberingScheme "$chain" "ok|$chain" "ok|$chain" "ok|$chain"
check NumberingScheme '{"HebrewGematria":null}' 'Serialization error: expected value at line 1 column 19' \
  'expected value at line 1 column 19' 'invalid type: null, expected string or map'

# Styles, apparatuses, running headers and GREP rules, and the lists that hold them.
check ParagraphStyle '["s","n","f"]' \
  'Serialization error: invalid length 4, expected struct ParagraphStyle with 25 elements at line 1 column 13' \
  'invalid length 4, expected struct ParagraphStyle with 25 elements at line 1 column 13' \
  'invalid length 4, expected struct ParagraphStyle with 25 elements'
check CharacterStyle '["c1","x",null,null]' \
  'Serialization error: invalid length 5, expected struct CharacterStyle with 12 elements at line 1 column 20' \
  'invalid length 5, expected struct CharacterStyle with 12 elements at line 1 column 20' \
  'invalid length 5, expected struct CharacterStyle with 12 elements'
check FootnoteApparatusConfig '[]' \
  'Serialization error: invalid length 8, expected struct FootnoteApparatusConfig with 18 elements at line 1 column 2' \
  'invalid length 8, expected struct FootnoteApparatusConfig with 18 elements at line 1 column 2' \
  'invalid length 8, expected struct FootnoteApparatusConfig with 18 elements'
notes='{"numbering_scheme":"Arabic","scope":"PerPage","continuous_numbering":false,"separator_rule_width_pt":0.5,"space_above_pt":6,"max_band_height_ratio":0.4}'
read_notes='[{"id":"footnote","columns":1,"column_gap_pt":12.0,"numbering_scheme":"Arabic","scope":"PerPage","continuous_numbering":false,"separator_rule_width_pt":0.5,"separator_length_ratio":0.33,"space_above_pt":6.0,"max_band_height_ratio":0.4}]'
check 'Vec<FootnoteApparatusConfig>' "[$notes]" "ok|$read_notes" "ok|$read_notes" "ok|$read_notes"
check 'Option<FootnoteApparatusConfig>' ' null' 'ok|null' 'ok|null' 'ok|null'
check RunningHeaderConfig '{"style_id":null}' \
  'Serialization error: invalid type: null, expected a string at line 1 column 16' \
  'invalid type: null, expected a string at line 1 column 16' 'invalid type: null, expected a string'
check 'Option<RunningHeaderConfig>' 'null' 'ok|null' 'ok|null' 'ok|null'
check GrepRule '["a","b","c"]' 'ok|{"id":"a","name":"b","pattern":"c","format":{},"enabled":true}' \
  'ok|{"id":"a","name":"b","pattern":"c","format":{},"enabled":true}' \
  'ok|{"id":"a","name":"b","pattern":"c","format":{},"enabled":true}'
check 'Vec<GrepRule>' '[["a","b","c",null,{},true,null,null]]' \
  'Serialization error: trailing characters at line 1 column 33' 'trailing characters at line 1 column 33' \
  'invalid length 8, expected fewer elements in array'
check 'Vec<CharacterStyle>' '[{"name":5,"bold":"yes","id":"c1"}]' \
  'Serialization error: invalid type: integer `5`, expected a string at line 1 column 10' \
  'invalid type: integer `5`, expected a string at line 1 column 10' 'invalid type: string "yes", expected a boolean'
check 'Vec<ParagraphStyle>' 'null' 'Serialization error: invalid type: null, expected a sequence at line 1 column 4' \
  'invalid type: null, expected a sequence at line 1 column 4' 'invalid type: null, expected a sequence'

# The document body and the layout records it carries.
check TextSpan '[0, 4]' \
  'Serialization error: invalid length 2, expected struct TextSpan with 3 elements at line 1 column 6' \
  'invalid length 2, expected struct TextSpan with 3 elements at line 1 column 6' \
  'invalid length 2, expected struct TextSpan with 3 elements'
check Flow '["main","Main",[],0.5,"left",1]' 'Serialization error: trailing characters at line 1 column 30' \
  'trailing characters at line 1 column 30' 'invalid length 6, expected fewer elements in array'
check OrnamentRef '["o"]' \
  'Serialization error: invalid length 2, expected struct OrnamentRef with 6 elements at line 1 column 5' \
  'invalid length 2, expected struct OrnamentRef with 6 elements at line 1 column 5' \
  'invalid length 2, expected struct OrnamentRef with 6 elements'
cap='{"enabled":true,"lines":3,"characters_count":1,"whole_word":true,"font_weight":700,"margin_pt":6.0}'
check DropCapConfig '[true]' "ok|$cap" "ok|$cap" "ok|$cap"
check Option\<DropCapConfig\> ' null' 'ok|null' 'ok|null' 'ok|null'
check StylePatch '[null,null,null,null,null]' \
  'Serialization error: invalid length 5, expected struct StylePatch with 20 elements at line 1 column 26' \
  'invalid length 5, expected struct StylePatch with 20 elements at line 1 column 26' \
  'invalid length 5, expected struct StylePatch with 20 elements'
paragraph='{"id":"01HWQ0MK000003000000000001","index":"a0","style_id":"body","text":"שלום","style_patches":[]}'
check Vec\<ParagraphNode\> '[["01hwq0mk000003000000000001","a0","body","שלום"]]' "ok|[$paragraph]" "ok|[$paragraph]" "ok|[$paragraph]"
check SectionNode '{"id":"01HWQ0MK000002000000000001","name":"n","page_style":"p","flows":[],"page_break_mode":null}' \
  'Serialization error: expected value at line 1 column 93' 'expected value at line 1 column 93' \
  'invalid type: null, expected string or map'

# References, anchors, the tracker, the outline and the metadata.
tracker='{"revision":0,"node_to_pages":{},"page_to_nodes":{"7":[]},"anchor_to_page":{},"dirty_nodes":[],"dirty_pages":[5,2,5]}'
check DocumentDependencyTracker "$tracker" "ok|${tracker/5,2,5/2,5}" "ok|${tracker/5,2,5/2,5}" "ok|${tracker/5,2,5/2,5}"
check DocumentDependencyTracker "${tracker/\"7\"/\"07\"}" 'Serialization error: invalid number at line 1 column 53' \
  'invalid number at line 1 column 53' 'invalid number at line 1 column 2'
check DocumentDependencyTracker "${tracker/\"7\"/\"7 \"}" 'Serialization error: expected `"` at line 1 column 53' \
  'expected `"` at line 1 column 53' 'invalid value: expected key to be a number in quotes'
check DocumentDependencyTracker "${tracker/\"7\"/\"-1\"}" \
  'Serialization error: invalid value: integer `-1`, expected usize at line 1 column 53' \
  'invalid value: integer `-1`, expected usize at line 1 column 53' 'invalid value: integer `-1`, expected usize at line 1 column 2'
check DocumentMetadata '["a","b","Rtl","he"]' \
  'Serialization error: invalid length 4, expected struct DocumentMetadata with 6 elements at line 1 column 20' \
  'invalid length 4, expected struct DocumentMetadata with 6 elements at line 1 column 20' \
  'invalid length 4, expected struct DocumentMetadata with 6 elements'
check CustomMetadata '{"k": 1}' 'Serialization error: invalid type: integer `1`, expected a string at line 1 column 7' \
  'invalid type: integer `1`, expected a string at line 1 column 7' 'invalid type: integer `1`, expected a string'
anchor='{"node_id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","offset_key":"a0","bias":"After"}'
check TextAnchor "$anchor" "ok|$anchor" "ok|$anchor" "ok|$anchor"
check MultiFlowAnchorMap '[{},{},{}]' \
  'Serialization error: invalid length 3, expected struct MultiFlowAnchorMap with 4 elements at line 1 column 10' \
  'invalid length 3, expected struct MultiFlowAnchorMap with 4 elements at line 1 column 10' \
  'invalid length 3, expected struct MultiFlowAnchorMap with 4 elements'
check CommentaryLink '["rashi","01ARZ3NDEKTSV4RRFFQ69G5FAV","a1"]' \
  'ok|{"commentary_flow_id":"rashi","commentary_node_id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","anchor_id":"a1","priority":0}' \
  'ok|{"commentary_flow_id":"rashi","commentary_node_id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","anchor_id":"a1","priority":0}' \
  'ok|{"commentary_flow_id":"rashi","commentary_node_id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","anchor_id":"a1","priority":0}'
check AnchorDefinition '{"id":"a1"}' 'Serialization error: missing field `primary_flow_id` at line 1 column 11' \
  'missing field `primary_flow_id` at line 1 column 11' 'missing field `primary_flow_id`'
for type in 'Option<DocumentOutline>' 'Option<CrossReferenceRegistry>' 'Option<DocumentDependencyTracker>'; do
  check "$type" ' null' 'ok|null' 'ok|null' 'ok|null'
done
check DocumentOutline '[[], []]' 'Serialization error: trailing characters at line 1 column 6' \
  'trailing characters at line 1 column 6' 'invalid length 2, expected fewer elements in array'
check DocumentHierarchyNode '["01ARZ3NDEKTSV4RRFFQ69G5FAV","Part","א"]' \
  'ok|{"id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","level":"Part","title":"א","children":[]}' \
  'ok|{"id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","level":"Part","title":"א","children":[]}' \
  'ok|{"id":"01ARZ3NDEKTSV4RRFFQ69G5FAV","level":"Part","title":"א","children":[]}'
check CrossReferenceRegistry '{"targets":{}}' 'Serialization error: missing field `references` at line 1 column 14' \
  'missing field `references` at line 1 column 14' 'missing field `references`'
check CrossReferenceNode '[]' \
  'Serialization error: invalid length 0, expected struct CrossReferenceNode with 6 elements at line 1 column 2' \
  'invalid length 0, expected struct CrossReferenceNode with 6 elements at line 1 column 2' \
  'invalid length 0, expected struct CrossReferenceNode with 6 elements'
check ReferenceTarget '{"key":"k"}' 'Serialization error: missing field `anchor` at line 1 column 11' \
  'missing field `anchor` at line 1 column 11' 'missing field `anchor`'
# The front end's paragraphs have a reader on the tree road only.
tree_only() {  # type input tree
  local got
  got=$(printf '%s' "$2" | "$probe" json-read --road tree --type "$1" | paste -sd'|')
  [ "$got" = "$3" ] || { echo "json-read --road tree --type $1 <<< '$2': got '$got', expected '$3'"; fail=1; }
  for road in core package; do
    printf '%s' "$2" | "$probe" json-read --road "$road" --type "$1" >/dev/null 2>&1
    [ $? -eq 2 ] || { echo "json-read --road $road --type $1 should be a usage error"; fail=1; }
  done
}
tree_only RawStoryPara '["p1",null,"שלום"]' 'ok|{"id":"p1","styleId":null,"text":"שלום","spans":[]}'
tree_only RawStories '{"main":[{"text":null}]}' 'invalid type: null, expected a string'

# A type without a reader, an unknown road and missing arguments are usage errors.
for args in "--road core --type Nothing" "--road other --type u8" "--road core"; do
  echo 1 | "$probe" json-read $args >/dev/null 2>&1; rc=$?
  [ "$rc" -eq 2 ] || { echo "json-read $args exited $rc, expected 2"; fail=1; }
done
[ "$fail" -eq 0 ] && echo ok
exit "$fail"

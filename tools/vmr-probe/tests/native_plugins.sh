#!/usr/bin/env bash
# The built-in text plugins: their text functions, and execute on a document
# in a fresh session, the transaction printed.
# Bash writes the $'\u…' escapes below as UTF-8 only under a UTF-8 locale,
# and a runner may start the test with none set.
export LC_ALL=C.UTF-8
probe=$1
source "$(dirname "$0")/expect.bash"

rewritten() {  # rewritten SUBCOMMAND INPUT EXPECTED
  local got; got=$(printf '%s' "$2" | "$probe" "$1" 2>/dev/null)
  [ "$got" = "$3" ] || { echo "$1 of '$2' gave '$got', expected '$3'"; fail=1; }
}
wj=$'\u2060' nbsp=$'\u00a0'
rewritten shield 'ה-אלהים טוב' "ה${wj}-${wj}אלהים טוב"
rewritten shield 'יהוה צבאות' "יהוה${nbsp}צבאות"
rewritten shield 'בית-ספר' 'בית-ספר'
rewritten acronyms 'רמב"ם' 'רמב״ם'
rewritten acronyms "ר' יוסי" 'ר׳ יוסי'
rewritten holy-names 'אֱלֹהִים יְהוָה' $'אלהים 0 8\nיהוה 9 6'

# One paragraph (TEXT) with a bold span over 8..11, and MORE paragraphs.
document() {
  cat <<EOF
{"id": "01HWQ0MK000001000000000101",
 "metadata": {"title": "t", "author": "", "progression": "Rtl", "primary_language": "he",
              "schema_version": "1.0", "document_settings": {}},
 "paragraph_styles": [], "character_styles": [],
 "sections": [{"id": "01HWQ0MK000001000000000102", "name": "s", "page_style": "default",
   "flows": [{"id": "main", "flow_type": "Main", "paragraphs": [
     {"id": "01HWQ0MK000001000000000103", "index": "a0", "style_id": "body", "text": "$1",
      "spans": [{"start": 8, "end": 11, "format": {"font_weight": 700}}]}$2]}]}]}
EOF
}
plugin() {  # plugin NAME EXPECTED_RC EXPECTED_OUTPUT TEXT [MORE] -- ID
  local name=$1 rc=$2 expected=$3 text=$4 more=$5 id=$6
  local out; out=$(document "$text" "$more" | "$probe" native-plugin "$id" 2>/dev/null); local got=$?
  if [ "$got" -ne "$rc" ] || [ "$out" != "$expected" ]; then
    echo "$name: native-plugin $id gave '$out' (exit $got), expected '$expected' (exit $rc)"; fail=1
  fi
}
p='"paragraph_id":"01HWQ0MK000001000000000103","offset":0'
bold='"format":{"font_weight":700}'
plugin "shield" 0 \
  "{\"label\":\"Plugin: מגן שמות קדושים (Divine Name Shield)\",\"ops\":[{\"kind\":\"DeleteText\",$p,\"text\":\"ה-אלהים טוב\",\"spans\":[{\"start\":8,\"end\":11,$bold}]},{\"kind\":\"InsertFormattedText\",$p,\"text\":\"ה${wj}-${wj}אלהים טוב\",\"spans\":[{\"start\":10,\"end\":13,$bold}]}]}" \
  'ה-אלהים טוב' '' vmr.builtin.divine-shield
plugin "nothing to change" 0 '{"label":"Plugin: מעצב ראשי תיבות וציטוטים (GREP Acronym Styler)","ops":[]}' \
  'ה-אלהים טוב' '' vmr.builtin.hebrew-grep-acronym
plugin "unknown id" 1 'Plugin not found: vmr.builtin.none' 'שלום' '' vmr.builtin.none
# Two paragraphs under one id: the second delete fails and the first is undone.
plugin "failed application" 1 \
  'Plugin execution failed: Invalid transaction: text at offset 0 of paragraph 01HWQ0MK000001000000000103 does not match the text to delete' \
  "ר' יוסי" ', {"id": "01HWQ0MK000001000000000103", "index": "a1", "style_id": "body", "text": "ש'"'"' אחר"}' \
  vmr.builtin.hebrew-grep-acronym
expect "not a document" 1 "EOF while parsing a value" native-plugin vmr.builtin.divine-shield </dev/null
expect "no id" 2 "" native-plugin </dev/null

[ $fail -eq 0 ] && echo ok
exit $fail

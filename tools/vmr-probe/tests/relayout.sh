#!/usr/bin/env bash
# relayout: the second of two documents in one engine; unchanged paragraphs
# are hits, a changed one misses, a changed page setup discards the cache.
probe=$1
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# document NAME SETTINGS TEXT2 [SPAN_FEATURES [GREP_RULES]]: three
# paragraphs, the second with the given text and, optionally, a span with
# OpenType features; the document's GREP rules, when given.
document() {
  local spans="" rules="${5:-[]}"
  [ -n "${4:-}" ] && spans=", \"spans\": [{\"start\": 0, \"end\": 3, \"format\": {\"opentype_features\": $4}}]"
  cat > "$dir/$1.json" <<JSON
{
  "id": "01HWQ0MK000001000000000001",
  "metadata": {"title": "t", "author": "", "progression": "Rtl", "primary_language": "he",
               "schema_version": "1.0", "document_settings": $2},
  "paragraph_styles": [],
  "character_styles": [],
  "grep_rules": $rules,
  "sections": [{
    "id": "01HWQ0MK000001000000000002", "name": "s", "page_style": "default",
    "flows": [{"id": "main", "flow_type": "Main", "paragraphs": [
      {"id": "01HWQ0MK000001000000000003", "index": "a0", "style_id": "default-body",
       "text": "בְּרֵאשִׁית בָּרָא אֱלֹהִים אֵת הַשָּׁמַיִם וְאֵת הָאָרֶץ"},
      {"id": "01HWQ0MK000001000000000004", "index": "a1", "style_id": "default-body",
       "text": "$3"$spans},
      {"id": "01HWQ0MK000001000000000005", "index": "a2", "style_id": "default-body",
       "text": "וַיֹּאמֶר אֱלֹהִים יְהִי אוֹר וַיְהִי אוֹר"}
    ]}]
  }]
}
JSON
}
check() {  # expected output, then the arguments
  local expected=$1 out
  shift
  out=$("$probe" relayout "$@" 2>&1)
  if [ "$out" != "$expected" ]; then echo "relayout $*: got '$out', expected '$expected'"; fail=1; fi
}
document a '{}' 'מֹשֶׁה קִבֵּל תּוֹרָה מִסִּינַי'
document b '{}' 'מֹשֶׁה קִבֵּל תּוֹרָה מִסִּינַי.'
document c '{}' 'מֹשֶׁה קִבֵּל תּוֹרָה מִסִּינַי' '[{"tag": "ss01", "value": 1}]'
document d '{"pageWidthMm": 148}' 'מֹשֶׁה קִבֵּל תּוֹרָה מִסִּינַי'
check "hits 3 misses 0 discarded 0" "$dir/a.json" "$dir/a.json"
check "hits 2 misses 1 discarded 0" "$dir/a.json" "$dir/b.json"
check "hits 2 misses 1 discarded 0" "$dir/a.json" "$dir/c.json"
check "hits 0 misses 3 discarded 3" "$dir/a.json" "$dir/d.json"
# A rule that matches the second paragraph only: its format enters that key.
rule() {  # colour
  printf '[{"id": "r", "name": "r", "pattern": "מֹשֶׁה", "format": {"color": {"Rgb": {"r": %s, "g": 0, "b": 0}}}}]' "$1"
}
document e '{}' 'מֹשֶׁה קִבֵּל תּוֹרָה מִסִּינַי' '' "$(rule 1)"
document f '{}' 'מֹשֶׁה קִבֵּל תּוֹרָה מִסִּינַי' '' "$(rule 0.5)"
check "hits 2 misses 1 discarded 0" "$dir/a.json" "$dir/e.json"
check "hits 3 misses 0 discarded 0" "$dir/e.json" "$dir/e.json"
check "hits 2 misses 1 discarded 0" "$dir/e.json" "$dir/f.json"

printf '{"id": 5}' > "$dir/bad.json"
out=$("$probe" relayout "$dir/a.json" "$dir/bad.json" 2>/dev/null); rc=$?
if [ "$rc" -ne 1 ] || [ -z "$out" ]; then echo "malformed document: exit $rc, '$out'"; fail=1; fi
for args in "$dir/a.json" "$dir/a.json $dir/missing.json"; do
  # shellcheck disable=SC2086
  "$probe" relayout $args >/dev/null 2>&1; rc=$?
  if [ "$rc" -ne 2 ]; then echo "'relayout $args' exited $rc, expected 2"; fail=1; fi
done
[ "$fail" -eq 0 ] && echo ok
exit "$fail"

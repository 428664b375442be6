#!/usr/bin/env bash
# document-value: the value tree of a document as the front end gets it,
# keys in byte order and f32 numbers widened to doubles.
probe=$1
source "$(dirname "$0")/expect.bash"
doc='{"id":"01HWQ0MK000001000000000001","metadata":{"title":"ספר","author":"","progression":"Rtl",
  "primary_language":"he","schema_version":"1.0.0"},"paragraph_styles":[],"character_styles":[
  {"id":"c","name":"C","font_size_pt":12.3}],"sections":[]}'
got=$(printf '%s' "$doc" | "$probe" document-value)
want='{"character_styles":[{"baseline_shift_pt":null,"bold":null,"color":null,"font_family":null,"font_size_pt":12.300000190734863,"id":"c","italic":null,"masoretic_variant":null,"name":"C","opentype_features":null,"tracking_em":null}],"id":"01HWQ0MK000001000000000001","metadata":{"author":"","primary_language":"he","progression":"Rtl","schema_version":"1.0.0","title":"ספר"},"paragraph_styles":[],"sections":[]}'
[ "$got" = "$want" ] || { echo "document-value: $got"; fail=1; }
expect "not a document" 1 'missing field `id` at line 1 column 2' document-value <<<'{}'
expect "arguments" 2 '' document-value extra </dev/null
exit $fail

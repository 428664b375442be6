#!/usr/bin/env bash
# The image and font-check subcommands on small files from the fuzz seeds.
probe=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
seeds="$root/fuzz/seeds/png_decoder"
source "$root/tools/vmr-probe/tests/expect.bash"

# Opaque red and transparent black: composited onto white for X-1a, masked for X-4.
expect "rgba x1a" 0 '{"width":2,"height":1,"color_type":6,"color_space":"DeviceCMYK","samples":"00ffff0000000000","soft_mask":false}' \
  png-info "$seeds/rgba_2x1.png"
expect "rgba x4" 0 '"samples":"00ffff00000000ff","soft_mask":true}' png-info --x4 "$seeds/rgba_2x1.png"
expect "gray" 0 '"color_type":0,"color_space":"DeviceGray","samples":"0080ff","soft_mask":false}' \
  png-info --x4 "$seeds/gray_3x1.png"
expect "long samples" 0 '"samples":{"length":1024,"fnv1a":' png-info "$seeds/rgb_16x16_filters.png"
expect "interlaced" 1 "interlaced PNG not supported" png-info "$seeds/interlaced.png"
expect "filter" 1 "unknown PNG filter type 7" png-info "$seeds/gray_alpha_bad_filter.png"
"$probe" png-info --x4 2>/dev/null; [ $? -eq 2 ] || { echo "png-info without FILE should be a usage error"; fail=1; }

expect "font-check valid" 0 '{"valid":true,"report":{"family_name":"Noto Serif Hebrew",' \
  font-check "$root/assets/fonts/NotoSerifHebrew-Regular.ttf"
otf=$(find /usr/share/fonts -name DavidCLM-Medium.otf | head -1)
expect "font-check CFF" 0 '{"valid":false,"error":"RejectCff","message":"OpenType CFF (.otf) PostScript outlines are not yet supported; supply a TrueType-flavored (.ttf) font with a '"'glyf'"' table.","report":null}' \
  font-check "$otf"
exit $fail

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while
# (seconds per target as the first argument). Any crash or leak fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-20}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
# Inputs long enough to reach the readers' own bounds (a value tree's
# allowance, a package's totals); 0 lets libFuzzer choose from the seeds.
max_len() {
  case "$1" in
    fuzz_package_reader) echo 1048576 ;;
    fuzz_json_cursor | fuzz_front_end_state | fuzz_reference_records | fuzz_grep_rules) echo 131072 ;;
    *) echo 0 ;;
  esac
}
# The desktop libraries' process-long caches (fontconfig's, when a run asks
# it for a face) are no leaks of ours: the same list as the tests' own.
export LSAN_OPTIONS="suppressions=$root/cmake/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
shopt -s nullglob
targets=(build/fuzz/fuzz/fuzz_*)
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  corpus="build/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "fuzz/seeds/${name#fuzz_}" ] && seeds=("fuzz/seeds/${name#fuzz_}")
  echo "fuzzing $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len="$(max_len "$name")" \
       -artifact_prefix="build/fuzz/$name-" \
       "$corpus" "${seeds[@]}" 2>"build/fuzz/$name.log" || { tail -40 "build/fuzz/$name.log"; exit 1; }
done
# The page's checks of a plugin worker's messages are TypeScript: their
# fuzz target runs under node.
echo "fuzzing plugin_messages for ${seconds}s"
node fuzz/plugin_messages.mjs "$seconds" >"build/fuzz/plugin_messages.log" 2>&1 ||
  { tail -40 "build/fuzz/plugin_messages.log"; exit 1; }
echo "fuzz targets run: $(( ${#targets[@]} + 1 ))"

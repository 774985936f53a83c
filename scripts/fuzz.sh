#!/usr/bin/env bash
# Builds the fuzz targets (clang: libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer), makes each target's seed corpus from the
# examples and tests, and runs every target for a while on its corpus.
#
#   scripts/fuzz.sh [seconds per target (default 30)] [target ...]
#
# New inputs that a run finds are kept in build/fuzz/corpus/<target>; a crash
# leaves its input in build/fuzz/crashes/ and fails the script. PAGINOR_FUZZ_SEED
# fixes libFuzzer's random seed (0, the default, picks one per run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(css_fuzz html_fuzz tmpl_fuzz svg_fuzz data_fuzz conversion_fuzz)

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPAGINOR_FUZZ=ON -DPAGINOR_TESTS=OFF -DPAGINOR_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]}"

# Seeds: the templates and data files of the examples and the tests.
templates=(examples/invoice/*.html tests/e2e/templates/*.html bench/templates/*.html)
data=(examples/invoice/*.json tests/e2e/templates/*.json)
corpus=$build/corpus
for target in "${targets[@]}"; do
  mkdir -p "$corpus/$target"
  case $target in
    data_fuzz)
      for f in "${data[@]}"; do cp "$f" "$corpus/$target/seed-$(basename "$f")"; done ;;
    conversion_fuzz)
      # A template, a NUL byte, then its data.
      for f in "${templates[@]}"; do
        json=${f%.html}.json
        { cat "$f"; printf '\0'; [ -f "$json" ] && cat "$json"; true; } \
          > "$corpus/$target/seed-$(basename "$f")"
      done ;;
    css_fuzz)
      # The style sheets of the templates.
      for f in "${templates[@]}"; do
        sed -n '/<style>/,/<\/style>/p' "$f" | sed '1d;$d' > "$corpus/$target/seed-$(basename "$f" .html).css"
      done ;;
    svg_fuzz)
      # The inline SVG of the templates, if any; the dictionary does the rest.
      for f in "${templates[@]}"; do
        sed -n '/<svg/,/<\/svg>/p' "$f" > "$corpus/$target/seed-$(basename "$f" .html).svg"
      done ;;
    *)
      for f in "${templates[@]}"; do cp "$f" "$corpus/$target/seed-$(basename "$f")"; done ;;
  esac
done

mkdir -p "$build/crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
  echo "fuzz.sh: $target for ${seconds}s"
  max_len=16384
  [ "$target" = conversion_fuzz ] && max_len=8192
  dict=()
  [ -f "fuzz/${target}.dict" ] && dict=(-dict="fuzz/${target}.dict")
  "$build/fuzz/$target" -max_total_time="$seconds" -seed="${PAGINOR_FUZZ_SEED:-0}" -timeout=30 -rss_limit_mb=2560 \
    -max_len="$max_len" -close_fd_mask=1 -print_final_stats=1 "${dict[@]}" \
    -artifact_prefix="$build/crashes/$target-" "$corpus/$target" 2>"$build/$target.log" \
    || { tail -60 "$build/$target.log"; echo "fuzz.sh: $target failed"; exit 1; }
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ +DONE" "$build/$target.log" || true
done
echo "fuzz.sh: no target crashed"

#!/usr/bin/env bash
# Whole-process time and peak memory of kestrin-conform beside the least a
# conform has to do (minimal_conform): generated EDLs and bins of 1,000 to
# 1,000,000 events, the default reading and the whole cut, each run RUNS
# times in turn with the yardstick; prints the medians and their ratio.
# Measurements, not a test.
#   bench/measure_against_minimal.sh [BUILD_DIR] [RUNS] [COUNTS...]
# BUILD_DIR is a Release build with the benchmarks (default build-bench).
# Needs GNU time (Debian package "time").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
runs=${2:-7}
shift $(($# > 2 ? 2 : $#))
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000 1000000)
conform="$build/cli/kestrin-conform"
minimal="$build/bench/minimal_conform"
make_inputs="$build/bench/make_limit_inputs"
for program in "$conform" "$minimal" "$make_inputs"; do
  if [ ! -x "$program" ]; then
    echo "build kestrin-conform, minimal_conform and make_limit_inputs in $build first" >&2
    exit 1
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "GNU time is needed: apt-get install time" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run_once LABEL COMMAND...: appends "seconds peak_kb" to $work/LABEL.
run_once() {
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -a -o "$work/$label" "$@" >/dev/null 2>&1
}

# median FILE COLUMN
median() {
  sort -n -k "$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

printf '%-10s %-9s %10s %10s %10s %10s %7s\n' events reading "time s" "peak MB" "minimal s" "min. MB" "ratio"
for count in "${counts[@]}"; do
  "$make_inputs" edl "$count" "$work/cut.edl"
  "$make_inputs" bin "$count" "$work/bin.txt"
  for reading in default whole-cut; do
    extra=()
    [ "$reading" = whole-cut ] && extra=(--whole-cut)
    rm -f "$work/conform" "$work/minimal"
    for _ in $(seq "$runs"); do
      run_once conform "$conform" --edl "$work/cut.edl" --bin "$work/bin.txt" --output-dir "$work" --force \
        ${extra[@]+"${extra[@]}"}
      run_once minimal "$minimal" "$work/cut.edl" "$work/bin.txt" "$work/minimal.edl"
    done
    seconds=$(median "$work/conform" 1)
    minimal_seconds=$(median "$work/minimal" 1)
    printf '%-10s %-9s %10s %10.1f %10s %10.1f %7s\n' "$count" "$reading" "$seconds" \
      "$(awk -v k="$(median "$work/conform" 2)" 'BEGIN { print k / 1024 }')" "$minimal_seconds" \
      "$(awk -v k="$(median "$work/minimal" 2)" 'BEGIN { print k / 1024 }')" \
      "$(awk -v a="$seconds" -v b="$minimal_seconds" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
  done
done

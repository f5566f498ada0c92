#!/usr/bin/env bash
# Measures how kestrin-conform copes with very large inputs: peak memory for
# a 200 MB EDL and a 200 MB bin table, and time for 100,000 against 1,000,000
# events or rows and for a 5 MB against a 50 MB line without a break (a
# tenfold input should take about tenfold time). Measurements, not a test.
#   bench/measure_limits.sh [BUILD_DIR] [WORK_DIR]
# BUILD_DIR is a Release build with the benchmarks (default build-bench);
# WORK_DIR receives the generated files (default: a temporary folder,
# removed afterwards). Needs GNU time (Debian package "time").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
conform="$build/cli/kestrin-conform"
make_inputs="$build/bench/make_limit_inputs"
if [ ! -x "$conform" ] || [ ! -x "$make_inputs" ]; then
  echo "build kestrin-conform and make_limit_inputs in $build first" >&2
  echo "  (cmake --build $build --target kestrin-conform make_limit_inputs)" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "GNU time is needed: apt-get install time" >&2
  exit 1
fi
if [ -n "${2:-}" ]; then
  work=$2
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

# measure LABEL FILE CONFORM_ARGS...: one line of figures; sets SECONDS_TAKEN.
measure() {
  local label=$1 file=$2
  shift 2
  local report="$work/time.txt"
  /usr/bin/time -f '%e %M %x' -o "$report" "$conform" --analysis "$@" >/dev/null 2>"$work/stderr.txt" || true
  read -r seconds rss_kb status <"$report"
  local size_mb rss_mb
  size_mb=$(awk -v b="$(stat -c %s "$file")" 'BEGIN { printf "%.1f", b / 1048576 }')
  rss_mb=$(awk -v k="$rss_kb" 'BEGIN { printf "%.0f", k / 1024 }')
  printf '%-34s %9s MB %8s s %7s MB peak  %5s x size  exit %s\n' "$label" "$size_mb" "$seconds" "$rss_mb" \
    "$(awk -v r="$rss_mb" -v s="$size_mb" 'BEGIN { printf "%.1f", r / s }')" "$status"
  if [ "$status" != 0 ]; then sed 's/^/    /' "$work/stderr.txt" | head -3; fi
  SECONDS_TAKEN=$seconds
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0) printf "%.1f", b / a; else print "n/a" }'
}

echo "== generating inputs in $work"
"$make_inputs" edl 100000 "$work/edl_100k.edl"
"$make_inputs" edl 1000000 "$work/edl_1m.edl"
"$make_inputs" edl 1550000 "$work/edl_200mb.edl"
"$make_inputs" bin 100000 "$work/bin_100k.txt"
"$make_inputs" bin 1000000 "$work/bin_1m.txt"
"$make_inputs" bin 2060000 "$work/bin_200mb.txt"
"$make_inputs" edl-line 5000000 "$work/edl_line_5mb.edl"
"$make_inputs" edl-line 50000000 "$work/edl_line_50mb.edl"
"$make_inputs" bin-line 5000000 "$work/bin_line_5mb.txt"
"$make_inputs" bin-line 50000000 "$work/bin_line_50mb.txt"

echo "== kestrin-conform --analysis (elapsed time, peak resident memory)"
measure "EDL, 100,000 events" "$work/edl_100k.edl" --edl "$work/edl_100k.edl"; t1=$SECONDS_TAKEN
measure "EDL, 1,000,000 events" "$work/edl_1m.edl" --edl "$work/edl_1m.edl"; t2=$SECONDS_TAKEN
echo "   tenfold events: $(ratio "$t1" "$t2") x the time"
measure "bin, 100,000 rows" "$work/bin_100k.txt" --bin "$work/bin_100k.txt"; t1=$SECONDS_TAKEN
measure "bin, 1,000,000 rows" "$work/bin_1m.txt" --bin "$work/bin_1m.txt"; t2=$SECONDS_TAKEN
echo "   tenfold rows: $(ratio "$t1" "$t2") x the time"
measure "EDL, one 5 MB line" "$work/edl_line_5mb.edl" --edl "$work/edl_line_5mb.edl"; t1=$SECONDS_TAKEN
measure "EDL, one 50 MB line" "$work/edl_line_50mb.edl" --edl "$work/edl_line_50mb.edl"; t2=$SECONDS_TAKEN
echo "   tenfold line: $(ratio "$t1" "$t2") x the time"
measure "bin, one 5 MB line" "$work/bin_line_5mb.txt" --bin "$work/bin_line_5mb.txt"; t1=$SECONDS_TAKEN
measure "bin, one 50 MB line" "$work/bin_line_50mb.txt" --bin "$work/bin_line_50mb.txt"; t2=$SECONDS_TAKEN
echo "   tenfold line: $(ratio "$t1" "$t2") x the time"
measure "EDL of 200 MB" "$work/edl_200mb.edl" --edl "$work/edl_200mb.edl"
measure "bin of 200 MB" "$work/bin_200mb.txt" --bin "$work/bin_200mb.txt"

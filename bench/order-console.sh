#!/usr/bin/env bash
# Measures order-console against a peer timed in the same run, best of RUNS:
# - the history view of a 100 MiB order history, its screen into a pipe read
#   by cat, against cat of the same file into the same kind of pipe;
# - a completed two-dish order with BILL_MIB MiB of earlier bills in the bill
#   file, against the same order with none (completion reads back only its
#   own bill).
# Usage: bench/order-console.sh BUILD_DIR [RUNS [BILL_MIB]]
# RUNS and BILL_MIB default to BENCH_RUNS and BENCH_BILL_MIB, else 7 and 1024
# (the bench-smoke build preset sets 1 and 16).
# BUILD_DIR is a build with BUILD_BENCHMARKS=ON (the bench preset) whose data
# folder lies inside it: its two files are filled here and left empty.
# BENCH_EMULATOR, when set, runs a cross build's programs through it (the
# bench's CMake sets it): the timer, order-console, and as the view's peer
# the build's plain_cat instead of this machine's cat.
set -euo pipefail
# shellcheck source=scripts/reference_order.sh
source "$(dirname "$0")/../scripts/reference_order.sh"
build=$(realpath "${1:?usage: bench/order-console.sh BUILD_DIR [RUNS [BILL_MIB]]}")
runs=${2:-${BENCH_RUNS:-7}}
bill_mib=${3:-${BENCH_BILL_MIB:-1024}}
base=$(sed -n 's/^ORDER_CONSOLE_BASE_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")
case $base/ in
  "$build"/*) ;;
  *)
    echo "order-console.sh: data folder '$base' is not inside $build; use the bench preset" >&2
    exit 1
    ;;
esac
read -ra emulator <<<"${BENCH_EMULATOR:-}"
exe=("${emulator[@]}" "$build/order-console/order-console")
timer=("${emulator[@]}" "$build/bench/pipe_timer")
peer=(cat)
((${#emulator[@]} == 0)) || peer=("${emulator[@]}" "$build/bench/plain_cat")
bill_file="$base/file handling/bill.txt"
history_file="$base/file handling/order-history.txt"
mkdir -p "$base/file handling"
work=$(mktemp -d "$build/bench/order-console.XXXXXX")
trap 'rm -rf "$work"; : >"$bill_file"; : >"$history_file"' EXIT

# The reference order with four Roti added (order.in below), its bill and
# the bill as archived.
# shellcheck disable=SC2154 # dish_line_3_1, Roti's, is one of reference_order.sh's texts
bill=$order_bill$dish_line_3_1' x4|'$bill_border
archived=$bill$history_separator

# fill FILE RECORD MIB: FILE holds whole copies of RECORD, MIB MiB or a little more.
fill() {
  local block='' i
  for ((i = 0; i < 4096; i++)); do block+=$2; done
  for ((i = 0; i < ($3 * 1048576 + ${#block} - 1) / ${#block}; i++)); do
    printf '%s' "$block"
  done >"$1"
}
# time NAME INPUT PROGRAM...: appends the program's "wall CPU RSS" to NAME.
time_run() {
  local name=$1
  shift
  "${timer[@]}" "$@" >>"$work/$name"
}
# best NAME: the lowest wall time, CPU time and peak RSS of NAME's runs.
best() {
  awk 'NR == 1 || $1 < w { w = $1 } NR == 1 || $2 < c { c = $2 } NR == 1 || $3 < r { r = $3 }
       END { printf "%.4f %.4f %d\n", w, c, r }' "$work/$1"
}
# row LABEL NAME: one line of figures.
row() {
  local wall cpu rss
  read -r wall cpu rss < <(best "$2")
  printf '  %-28s %14s %14s %14s\n' "$1" "$wall" "$cpu" "$rss"
}
# ratio NAME PEER WALL_TARGET CPU_TARGET: NAME's figures over PEER's.
ratio() {
  paste -d ' ' <(best "$1") <(best "$2") |
    awk -v tw="$3" -v tc="$4" '{ printf "  %-28s %14s %14s %14.2f\n", "ratio (target)",
      sprintf("%.2f%s", $1 / $4, tw), sprintf("%.2f%s", $2 / $5, tc), $3 / $6 }'
}

printf '1\n1\n4\n' >"$work/view.in"
printf '2\n1\n1\n2\n3\n1\n4\n5\n' >"$work/order.in"
: >"$bill_file"
fill "$history_file" "$archived" 100
echo "order-console, best of $runs runs; wall and CPU in seconds, peak RSS in KiB"
((${#emulator[@]} == 0)) ||
  echo "through ${emulator[*]}: a smoke run, whose times say nothing of the machine; the ratios compare"
echo
echo "history view of a $(($(stat -c %s "$history_file") / 1048576)) MiB order history, into a pipe read by cat"
printf '  %-28s %14s %14s %14s\n' "" wall CPU "peak RSS"
time_run warm "$history_file" "${peer[@]}"  # the file into the page cache
for ((i = 0; i < runs; i++)); do
  time_run cat "$history_file" "${peer[@]}"
  time_run view "$work/view.in" "${exe[@]}"
done
row "cat of the file" cat
row "order-console history view" view
ratio view cat " (<=1.05)" " (<=1.25)"

echo
echo "completion of a two-dish order, the bill file with and without earlier bills"
printf '  %-28s %14s %14s %14s\n' "" wall CPU "peak RSS"
for ((i = 0; i < runs; i++)); do
  : >"$history_file"
  : >"$bill_file"
  time_run empty "$work/order.in" "${exe[@]}"
done
# The earlier bills are written into the bill file itself, and each run's
# bill cut off again: a second name for the file would be one the program
# warns about.
fill "$bill_file" "$bill" "$bill_mib"
earlier_size=$(stat -c %s "$bill_file")
sync  # each append flushes the bill file to disk: not the fill's writes too
for ((i = 0; i < runs; i++)); do
  : >"$history_file"
  time_run full "$work/order.in" "${exe[@]}"
  truncate -s "$earlier_size" "$bill_file"
done
row "no earlier bills" empty
row "$((earlier_size / 1048576)) MiB of earlier bills" full
ratio full empty " (<=1.2)" ""

#!/usr/bin/env bash
# install-notice against xmessage on the current display: time from process
# start to the window's MapNotify, peak RSS, and the CPU ticks used over 5 s
# of waiting once the fade is over; medians of the runs, and install-notice's
# figures as ratios of xmessage's.
#   install-notice.sh INSTALL-NOTICE MAP-PERFTEST [RUNS]
# RUNS defaults to BENCH_RUNS, else 7.
# Run through `cmake --workflow --preset bench`, which gives it an Xvfb with
# openbox (scripts/test_xsession.sh).
set -euo pipefail
notice=$1 probe=$2 runs=${3:-${BENCH_RUNS:-7}}
command -v xmessage >/dev/null || { echo "no xmessage: install x11-utils" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs the probe `runs` times on the command; leaves "map_ms rss_kib ticks" in $work/NAME.
measure() {
  local name=$1
  shift
  "$probe" 700 0 "$@" >/dev/null 2>&1  # warm the caches
  : >"$work/$name"
  for ((i = 0; i < runs; i++)); do "$probe" 700 5000 "$@" 2>/dev/null >>"$work/$name"; done
  map[$name]=$(cut -d' ' -f1 "$work/$name" | median)
  rss[$name]=$(cut -d' ' -f2 "$work/$name" | median)
  ticks[$name]=$(cut -d' ' -f3 "$work/$name" | sort -n | tail -1)
}

declare -A map rss ticks
measure install-notice "$notice"
measure xmessage xmessage -center "Installation success"

echo "install-notice against xmessage on $DISPLAY with openbox, medians of $runs runs"
printf '%-16s %14s %14s %16s\n' "" start-to-map "peak RSS" "idle CPU (max)"
for name in install-notice xmessage; do
  printf '%-16s %11s ms %10s KiB %10s ticks\n' "$name" "${map[$name]}" "${rss[$name]}" \
    "${ticks[$name]}"
done
awk -v m="${map[install-notice]}" -v mx="${map[xmessage]}" -v r="${rss[install-notice]}" \
  -v rx="${rss[xmessage]}" \
  'BEGIN { printf "%-16s %13.2fx %13.2fx\n", "ratio", m / mx, r / rx }'

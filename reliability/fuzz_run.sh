#!/usr/bin/env bash
# A timed fuzz run of order-console's menus (the fuzz preset: clang, libFuzzer,
# address and undefined-behaviour sanitizers), starting from the committed
# corpus. Prints the runs, crashes (a sanitizer report or a model mismatch),
# hangs (an input running over 10 s) and out-of-memory runs; each faulty input
# is kept in build/fuzz/artifacts, and each fault among them is shown once,
# with the first lines its replay prints. Status 1 when there is any.
# Usage: reliability/fuzz_run.sh [seconds, default 180] [jobs, default all cores]
# FUZZ_TARGET, FUZZ_CORPUS and FUZZ_WORK name another target (built already),
# its corpus and the folder for the run (fuzz_run_test.sh runs one that fails
# on purpose).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
jobs=${2:-$(nproc)}
target=${FUZZ_TARGET:-build/fuzz/order-console/order_console_fuzz}
build=${FUZZ_WORK:-build/fuzz}

if [ -z "${FUZZ_TARGET:-}" ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --target order_console_fuzz >/dev/null
fi
rm -rf "$build/corpus" "$build/artifacts"
mkdir -p "$build/corpus" "$build/artifacts"
cp "${FUZZ_CORPUS:-order-console/fuzz_corpus}"/* "$build/corpus/"

# The data files of the runs live in a folder of this run's own, in memory
# where it can, as the runs sync every record they write; a run that crashes
# leaves its files there, so the folder goes at the end.
shm=/dev/shm
[ -w "$shm" ] || shm=${TMPDIR:-/tmp}
TMPDIR=$(mktemp -d "$shm/order-console-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
log=$build/fuzz.log
"$target" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 \
  -ignore_ooms=1 -timeout=10 -max_total_time="$seconds" -artifact_prefix="$build/artifacts/" \
  "$build/corpus" >"$log" 2>&1 || true

# The last status line of fork mode:
# "#N: cov: C ft: F corp: K exec/s E oom/timeout/crash: O/T/X time: S ..."
stats=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1)
if [ -z "$stats" ]; then
  tail -20 "$log" >&2
  echo "fuzz run: no status line, see $log" >&2
  exit 1
fi
runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$stats")
IFS=/ read -r ooms hangs crashes < <(sed -E 's#.*oom/timeout/crash: ([0-9]+/[0-9]+/[0-9]+).*#\1#' <<<"$stats")
corpus=$(find "$build/corpus" -type f | wc -l)
echo "fuzz run: ${seconds} s on $jobs jobs: runs $runs  crashes $crashes  hangs $hangs  ooms $ooms  corpus $corpus"
# Each fault once: the faulty inputs replayed (at most 200), and for each new
# fault what its replay printed first after libFuzzer's "Running:" line (the
# target's own fault line and the lines indented below it, or a sanitizer's
# or libFuzzer's report without its "==PID=="); a fault is new when that
# first line, addresses left out, has not been shown yet.
declare -A seen=()
shown=0 replayed=0
for input in "$build"/artifacts/*; do
  [ -e "$input" ] || continue
  ((replayed++ < 200 && shown < 20)) || break
  text=$("$target" -timeout=10 "$input" 2>&1 | awk '
    !running { running = /^Running: /; next }
    shown && /^  / { print "    " substr($0, 1, 160); next }
    shown { exit }
    /^=*$/ { next }
    { sub(/^==[0-9]+== ?/, ""); print "    " substr($0, 1, 160); shown = 1 }') || true
  key=$(head -n 1 <<<"$text" | sed -E 's/0x[0-9a-f]+//g')
  [ -z "${seen[$key]+set}" ] || continue
  seen[$key]=1
  shown=$((shown + 1))
  echo "  $input:"
  printf '%s\n' "$text"
done
[ "$crashes" = 0 ] && [ "$hangs" = 0 ] && [ "$ooms" = 0 ]

#!/usr/bin/env bash
# Runs a command in an X server of its own with a window manager, for the
# window tests and the benchmarks:
#   test_xsession.sh WIDTHxHEIGHT COMMAND [ARGS...]
# Xvfb starts on the first free display (it names the number itself), openbox
# on it; COMMAND runs with DISPLAY set to it, and both end after it. The exit
# status is COMMAND's.
set -euo pipefail
screen=$1
shift

work=$(mktemp -d)
xvfb_pid= wm_pid= child=
cleanup() {
  [ -z "$child" ] || kill "$child" 2>/dev/null || true
  [ -z "$child" ] || wait "$child" 2>/dev/null || true
  [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

fail() {
  echo "test_xsession: $*" >&2
  for log in "$work"/*.log; do [ ! -s "$log" ] || cat "$log" >&2; done
  exit 1
}

# Polls `$@` every 0.05 s for up to `seconds`; true once it succeeds.
wait_until() {
  local tries=$(($1 * 20))
  shift
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

Xvfb -displayfd 3 -screen 0 "${screen}x24" -noreset -nolisten tcp 3>"$work/display" \
  2>"$work/xvfb.log" &
xvfb_pid=$!
wait_until 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_until 10 wm_running || fail "openbox did not start"
sleep 0.5  # openbox names its check window a moment before it manages windows

# In the background, so that a TERM from the test runner ends it at once.
"$@" &
child=$!
status=0
wait "$child" || status=$?
child=
exit "$status"

#!/usr/bin/env bash
# Runs a command in an X server of its own with a window manager, for the
# window tests and the benchmarks:
#   test_xsession.sh WIDTHxHEIGHT COMMAND [ARGS...]
# Xvfb starts on the first free display (it names the number itself), openbox
# on it; COMMAND runs with DISPLAY set to it, and both end after it. The exit
# status is COMMAND's.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/lib.sh"
screen=$1
shift

work=$(mktemp -d)
xvfb_pid='' wm_pid='' child=''
# shellcheck disable=SC2317 # run by the EXIT trap, which shellcheck does not follow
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

start_xvfb "$screen" "$work"
start_openbox "$work"

# In the background, so that a TERM from the test runner ends it at once.
"$@" &
child=$!
status=0
wait "$child" || status=$?
child=''
exit "$status"

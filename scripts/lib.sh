# shellcheck shell=bash
# Helpers shared by the shell scripts of this tree; sourced, by bash:
#   source "$(dirname "$0")/lib.sh"     (or scripts/lib.sh from the top)
# Messages start with the sourcing script's name, $me (its file name unless
# set before).
#
# Exit status: a script's failed check ends it with 1 (fail). A script whose
# callers tell a usage error apart (scripts/fresh-root: 2) says so itself.
me=${me:-${0##*/}}

# Says what failed and ends the script with status 1.
fail() { echo "$me: FAILED: $*" >&2; exit 1; }
# Says what the script does next.
step() { echo "$me: $*"; }

# For scripts that run all their checks and report every failure: says what
# failed and counts it; end_checks then ends the script.
failures=0
fail_later() { echo "$me: FAILED: $*" >&2; failures=$((failures + 1)); }
# Ends with status 1 when a check failed, else says that all passed.
end_checks() {
  ((failures == 0)) || { echo "$me: $failures checks failed" >&2; exit 1; }
  echo "$me: all checks passed"
}

# The commits of the trees released as 1.0.0 and 1.1.0, which the upgrade
# checks start from (their packages and installers are built from them):
# "VERSION:COMMIT" each. The Windows upgrade starts from the first.
# shellcheck disable=SC2034 # read by the scripts that source this file
releases=(1.0.0:59bd7dd 1.1.0:d04fd42)
# shellcheck disable=SC2034 # read by the scripts that source this file
released=${releases[0]#*:}

# Polls COMMAND every 0.05 s for up to SECONDS; true once it succeeds.
#   wait_until SECONDS COMMAND [ARG...]
wait_until() {
  local tries=$(($1 * 20))
  shift
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# Starts an X server for the window checks, on the first free display (Xvfb
# names the number itself), and exports DISPLAY for it. Its pid is then in
# xvfb_pid (the caller's trap ends it) and its log in DIR/xvfb.log.
#   start_xvfb WIDTHxHEIGHT DIR [XVFB-OPTION...]
start_xvfb() {
  local screen=$1 dir=$2
  shift 2
  Xvfb -displayfd 3 -screen 0 "${screen}x24" -noreset -nolisten tcp "$@" 3>"$dir/display" \
    2>"$dir/xvfb.log" &
  # shellcheck disable=SC2034 # for the caller's trap
  xvfb_pid=$!
  wait_until 10 test -s "$dir/display" || { cat "$dir/xvfb.log" >&2; fail "Xvfb did not start"; }
  DISPLAY=":$(cat "$dir/display")"
  export DISPLAY
}

# Starts openbox on DISPLAY and waits until it manages windows. Its pid is
# then in wm_pid (the caller's trap ends it) and its log in DIR/openbox.log.
#   start_openbox DIR
start_openbox() {
  openbox --sm-disable >"$1/openbox.log" 2>&1 &
  # shellcheck disable=SC2034 # for the caller's trap
  wm_pid=$!
  wait_until 10 wm_running || { cat "$1/openbox.log" >&2; fail "openbox did not start"; }
  sleep 0.5  # openbox names its check window a moment before it manages windows
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Ends the script with status 2 unless it runs on a system made by
# scripts/fresh-root: for scripts that install, purge or fill system folders,
# never to be run on a machine whose records may be real.
only_in_fresh_root() {
  [ -f /.fresh-root ] && return 0
  echo "$me: runs only on a system made by scripts/fresh-root" >&2
  exit 2
}

# The data folder's layout that its setup makes (packaging/setup-data-folder),
# as layout_of shows it: owner:group, mode and path of the base folder, the
# data folder and the two records.
#   expected_layout BASE
expected_layout() {
  printf '%s\n' "root:order-records 750 $1" "root:order-records 750 $1/file handling" \
    "root:order-records 660 $1/file handling/bill.txt" \
    "root:order-records 660 $1/file handling/order-history.txt"
}
#   layout_of BASE
layout_of() {
  stat -c '%U:%G %a %n' "$1" "$1/file handling" "$1/file handling/bill.txt" \
    "$1/file handling/order-history.txt"
}

# Prints each test of the last ctest run in BUILD_DIR that skipped, with the
# reason GoogleTest's GTEST_SKIP gave, which ctest itself does not show.
#   show_skipped_tests BUILD_DIR
show_skipped_tests() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk -v build="$1" '
    { sub(/\r$/, "") }
    / Skipped$/ { skipping = 1; reason = ""; next }
    skipping && /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
      sub(/^\[  SKIPPED \] /, ""); sub(/ \([0-9]+ ms\)$/, "")
      if (!shown++) print "Skipped in " build ", and why:"
      print "  " $0 ": " reason
      skipping = 0
      next
    }
    skipping && $0 != "" { reason = reason (reason == "" ? "" : " ") $0 }
  ' "$log"
}

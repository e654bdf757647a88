#!/usr/bin/env bash
# The Windows install-notice under Wine, driven with real key events:
#   test_xsession.sh 800x600 program_wine_test.sh EXE WINE-RUN PREFIX
# Without a display it must end with status 1 and one line saying what
# failed. With one, the window must appear with its title and size, stay
# open while a key is only held down, and end the program with status 0 when
# the key is released.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
exe=$1 wine_run=$2 prefix=$3
title='Press any key to continue ....'

work=$(mktemp -d)
notice_pid=
cleanup() {
  local status=$?
  # What the program printed, when the check failed.
  ((status == 0)) || [ ! -s "$work/notice.log" ] ||
    { echo "--- program output:" >&2; cat "$work/notice.log" >&2; }
  [ -z "$notice_pid" ] || kill "$notice_pid" 2>/dev/null || true
  # Wine's own processes of this prefix must not outlive the X server.
  WINEPREFIX=$(realpath -m "$prefix") wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

# Without a display: Wine's services of the prefix start without one too
# (the first run also creates the prefix, which takes a while), so the
# window cannot be created and the system gives no reason for it.
WINEPREFIX=$(realpath -m "$prefix")
export WINEPREFIX
wineserver -k 2>/dev/null || true
status=0
env -u DISPLAY "$wine_run" "$prefix" "$exe" >"$work/notice.log" 2>&1 || status=$?
[ "$status" = 1 ] || fail "exit status $status without a display"
lines=$(wc -l <"$work/notice.log")
[ "$lines" = 1 ] || fail "$lines lines without a display"
message=$(cat "$work/notice.log")
case "$message" in
  *Success* | *successfully*) fail "a failure reported with a reason of success" ;;
  "install-notice: cannot "*) echo "no display: $message" ;;
  *) fail "unexpected message without a display" ;;
esac
# Wine's services start again, on the test's X server.
wineserver -k 2>/dev/null || true

"$wine_run" "$prefix" "$exe" >"$work/notice.log" 2>&1 &
notice_pid=$!

find_window() {
  window=$(xdotool search --name "^Press any key to continue \\.\\.\\.\\.\$" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
wait_until 120 find_window || fail "no window titled \"$title\" appeared"
echo "window $window appeared"

name=$(xprop -id "$window" WM_NAME)
[ "$name" = "WM_NAME(STRING) = \"$title\"" ] || fail "title is $name"
echo "title: $title"

# 40 % of the 800 x 600 screen, frame included, centred: Wine draws its own
# frame metrics into that outer rectangle, so the client area is checked to
# lie inside it, centred across, and to fill most of it.
geometry=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$geometry")
width=$(awk '/Width:/ { print $NF }' <<<"$geometry")
height=$(awk '/Height:/ { print $NF }' <<<"$geometry")
((x >= 240 && y >= 180 && x + width <= 560 && y + height <= 420)) ||
  fail "client area ${width}x${height}+$x+$y outside 320x240+240+180"
((2 * x + width == 800 && width >= 300 && height >= 190)) ||
  fail "client area ${width}x${height}+$x+$y not centred across or too small"
echo "client area ${width}x${height}+$x+$y in 320x240+240+180"

focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
wait_until 10 focused || fail "the window never got the keyboard focus"

xdotool keydown a
sleep 1.5
kill -0 "$notice_pid" 2>/dev/null || fail "the program ended on a key press alone"
xprop -id "$window" WM_NAME >/dev/null 2>&1 || fail "the window closed on a key press alone"
echo "key pressed: the window stays"

xdotool keyup a
ended() { ! kill -0 "$notice_pid" 2>/dev/null; }
wait_until 10 ended || fail "the program did not end when the key was released"
status=0
wait "$notice_pid" || status=$?
notice_pid=
[ "$status" = 0 ] || fail "exit status $status after the key's release"
echo "key released: the program ended with status 0"

#!/usr/bin/env bash
# setup-data-folder.exe under Wine, against what a user could have planted
# where the data folder goes:
#   program_wine_test.sh EXE WINE-RUN PREFIX
# Each case plants one thing in a base folder of its own, runs the program
# on it, and wants the status and the one line the case names, with the
# planted link's target untouched. Wine shows a Unix symbolic link as a
# reparse point only when it leads to a folder (so the record's link here
# leads to one), and a file of another Unix user as owned by someone else
# (ANONYMOUS LOGON).
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
exe=$(realpath "$1") wine_run=$(realpath "$2") prefix=$(realpath -m "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The Windows name of a path on this machine: Wine shows / as Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Plants CASE in the base folder $base; $elsewhere is the link's target.
plant() {
  local data=$base/file\ handling
  case $1 in
    new) ;;
    base-link) ln -s "$elsewhere" "$base" ;;
    data-link) mkdir "$base" && ln -s "$elsewhere" "$data" ;;
    record-link) mkdir -p "$data" && ln -s "$elsewhere" "$data/bill.txt" ;;
    record-hard-link) mkdir -p "$data" && ln "$elsewhere/file" "$data/order-history.txt" ;;
    data-file) mkdir "$base" && echo planted >"$data" ;;
    record-folder) mkdir -p "$data/bill.txt" ;;
    data-foreign) mkdir -p "$data" && chown 65534:65534 "$data" ;;
  esac
}

# case|exit status|the line's end, after the planted entry's name
cases=(
  "new|0|"
  "base-link||: is a link (a junction or symbolic link), not a folder or file of its own"
  "data-link|file handling|: is a link (a junction or symbolic link), not a folder or file of its own"
  "record-link|file handling\\bill.txt|: is a link (a junction or symbolic link), not a folder or file of its own"
  "record-hard-link|file handling\\order-history.txt|: has more than one name (a hard link)"
  "data-file|file handling|: is a file where a folder belongs"
  "record-folder|file handling\\bill.txt|: is a folder where a record belongs"
  "data-foreign|file handling|: belongs to someone other than the administrators"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name entry said <<<"$row"
  if [ "$name" = data-foreign ] && [ "$(id -u)" != 0 ]; then
    step "$name: skipped (only root can give a folder to another user)"
    continue
  fi
  step "$name"
  base=$work/$name/order-console elsewhere=$work/$name/elsewhere
  mkdir -p "$elsewhere"
  printf 'kept\r\n' >"$elsewhere/file"
  chmod 640 "$elsewhere/file"
  plant "$name"
  status=0
  "$wine_run" "$prefix" "$exe" "$(windows_path "$base")" >"$work/out" 2>&1 || status=$?
  if [ "$name" = new ]; then
    if [ "$status" != 0 ] || [ -s "$work/out" ]; then
      fail "$name: status $status: $(cat "$work/out")"
    fi
    for record in bill.txt order-history.txt; do
      [ -f "$base/file handling/$record" ] || fail "$name: no $record"
      [ ! -s "$base/file handling/$record" ] || fail "$name: $record not empty"
    done
    continue
  fi
  path=$(windows_path "$base")${entry:+\\$entry}
  expected="setup-data-folder: $path$said; remove it first"
  [ "$status" = 3 ] || fail "$name: status $status, not 3: $(cat "$work/out")"
  [ "$(tr -d '\r' <"$work/out")" = "$expected" ] ||
    fail "$name: said \"$(cat "$work/out")\", not \"$expected\""
  [ "$(ls -A "$elsewhere")" = file ] || fail "$name: something was made where the link points"
  [ "$(stat -c %a "$elsewhere/file")" = 640 ] || fail "$name: the link's target's mode changed"
  [ "$(cat "$elsewhere/file")" = $'kept\r' ] || fail "$name: the link's target's bytes changed"
done

step "a base that is not an absolute folder"
status=0
(cd "$work" && "$wine_run" "$prefix" "$exe" relative-base) >"$work/out" 2>&1 || status=$?
[ "$status" = 2 ] || fail "a relative base: status $status, not 2: $(cat "$work/out")"
[ ! -e "$work/relative-base" ] || fail "a relative base was made"
step "all cases passed"

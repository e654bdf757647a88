#!/usr/bin/env bash
# fuzz_run.sh on a target that fails on purpose (test_fuzz_faults.cc): the
# run must end with status 1, count the crashes and show each fault's text,
# the target's own line and a sanitizer's report alike.
# Usage: reliability/fuzz_run_test.sh TARGET WORK_FOLDER
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "$0")/../scripts/lib.sh"
target=$(realpath "$1")
work=$(realpath -m "$2")
rm -rf "$work"
mkdir -p "$work/seed"
printf x >"$work/seed/x"

status=0
out=$(FUZZ_TARGET=$target FUZZ_CORPUS=$work/seed FUZZ_WORK=$work \
      "$(dirname "$0")/fuzz_run.sh" 6 1) || status=$?
printf '%s\n' "$out"
((status == 1)) || fail "status $status, not 1"
grep -Eq 'crashes [1-9]' <<<"$out" || fail "no crash counted"
grep -q '^    error line: one when the status is 1, else none$' <<<"$out" ||
  fail "the target's fault line is not shown"
grep -q '^      actual:   order-console: made up' <<<"$out" || fail "its detail lines are not shown"
grep -q '^    ERROR: AddressSanitizer: heap-buffer-overflow' <<<"$out" ||
  fail "the sanitizer's report is not shown"

# shellcheck shell=bash
# The records' texts of order-console/test_records.txt as shell variables of
# the same names, for the package, run-command and bench checks. Sourced by
# bash. Among them, the order those checks take and the bytes it leaves:
# order_answers: what is typed, one answer a line (printf '%s' it; under
#   Windows with CR LF line ends: ${order_answers//$'\n'/$'\r\n'}).
# order_bill: the bill it prints and writes to bill.txt.
# history_separator: follows each bill archived in order-history.txt.
# bill_header and bill_border are the parts of any bill (a bill entry is its
# 28-byte dish line, dish_line_CATEGORY_DISH, " x", the quantity, "|" and the
# border).
# shellcheck disable=SC2034 # read by the scripts that source this file
{
  order_answers='' order_bill='' history_separator='' bill_header='' bill_border=''
  # printf's %b decodes the file's escapes, \r, \n and \\.
  while IFS='=' read -r name value; do
    [[ $name =~ ^[a-z0-9_]+$ ]] || continue  # blank lines and comments
    printf -v "$name" '%b' "$value"
  done <"$(dirname "${BASH_SOURCE[0]}")/../order-console/test_records.txt"
  for name in order_answers order_bill history_separator bill_header bill_border; do
    [ -n "${!name}" ] || { echo "test_records.txt has no $name" >&2; return 1; }
  done
  unset name value
}

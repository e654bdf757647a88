# shellcheck shell=bash
# The order the package and run-command checks take, and the bytes it leaves:
# from the main menu two Malai Chaap, then Complete Order. Sourced by bash.
# order_answers: what is typed, one answer a line (printf '%s' it; under
#   Windows with CR LF line ends: ${order_answers//$'\n'/$'\r\n'}).
# order_bill: the bill it prints and writes to bill.txt.
# history_separator: follows each bill archived in order-history.txt.
# bill_header and bill_border are the parts of any bill (a bill entry is its
# 28-byte dish line, " x", the quantity, "|" and the border).
# shellcheck disable=SC2034 # read by the scripts that source this file
{
  order_answers=$'2\n1\n1\n2\n5\n'
  bill_header=$'\r\n+-------Generated Bill-------+'
  bill_border=$'\r\n+----------------------------+'
  order_bill=$bill_header$'\r\n|  Malai Chaap           | x2|'$bill_border
  history_separator=$'\r\n********************************************************'
}

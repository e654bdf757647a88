#!/usr/bin/env bash
# Runs a test with a small disk on a folder of its own, where it may mount
# one: test_small_disk.sh FOLDER COMMAND...
# As root, FOLDER (made when missing) gets a 64 KiB tmpfs for COMMAND's run,
# unmounted after it; elsewhere COMMAND runs on FOLDER as it is, and a test
# that needs the small disk skips. Ends with COMMAND's status.
set -euo pipefail
folder=$1
shift
mkdir -p "$folder"
if [ "$(id -u)" = 0 ] && ! mountpoint -q "$folder"; then
  mount -t tmpfs -o size=64k,mode=0755 tmpfs "$folder"
  trap 'umount "$folder"' EXIT
fi
"$@"

#!/usr/bin/env bash
# Runs a ThreadSanitizer build: run-under-tsan.sh <program> [arguments...]. On kernels whose address
# space randomisation is wider than ThreadSanitizer supports, it stops at once with "unexpected
# memory mapping"; the program then runs again without randomisation.
set -uo pipefail
[ -x "$1" ] || { echo "missing: $1 (the normal build builds it)"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" > >(tee "$log") 2>&1
status=$?
wait
if [ "$status" -ne 0 ] && grep -q "unexpected memory mapping" "$log"; then
  echo "run-under-tsan: running again without address space randomisation"
  exec setarch "$(uname -m)" -R "$@"
fi
exit "$status"

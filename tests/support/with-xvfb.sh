#!/usr/bin/env bash
# Runs a command on a private virtual screen, removed afterwards:  with-xvfb.sh <command> [args...]
set -euo pipefail
tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/xvfb.sh"
start_xvfb "$tmp" || exit 1
set +e
"$@"
status=$?
exit $status

#!/usr/bin/env bash
# Starts the standalone program on a virtual screen (run under tests/support/with-xvfb.sh), checks that
# it shows a window and keeps running, then closes it. There is no audio device here: the program
# must cope.
set -uo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/wait-for.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home "$program" >"$home/log" 2>&1 &
pid=$!
shows_its_window() { xwininfo -root -tree 2>/dev/null | grep -q '"Lirondo4"'; }
wait_for 30 shows_its_window
sleep 2 # it keeps running
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the standalone program exited early:"; cat "$home/log"; exit 1
fi
if ! shows_its_window; then
  echo "no Lirondo4 window on the screen"; kill "$pid"; exit 1
fi
kill -TERM "$pid"
wait "$pid" 2>/dev/null
echo "the standalone program showed its window and ran"

#!/usr/bin/env bash
# Starts the standalone program on a virtual screen, checks that it shows a window and keeps running,
# then closes it. There is no audio device here: the program must cope.
set -uo pipefail
program=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home "$program" >"$home/log" 2>&1 &
pid=$!
for _ in $(seq 1 50); do
  xwininfo -root -tree 2>/dev/null | grep -q '"Lirondo4"' && break
  sleep 0.1
done
sleep 2
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the standalone program exited early:"; cat "$home/log"; exit 1
fi
if ! xwininfo -root -tree | grep -q '"Lirondo4"'; then
  echo "no Lirondo4 window on the screen"; kill "$pid"; exit 1
fi
kill -TERM "$pid"
wait "$pid" 2>/dev/null
echo "the standalone program showed its window and ran"

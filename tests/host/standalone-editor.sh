#!/usr/bin/env bash
# The Linux standalone program on a private virtual screen (run under tests/support/with-xvfb.sh)
# shows the instrument's own window, and the computer keys play it as a user types them:
#   standalone-editor.sh <Lirondo4 program> <folder for screenshots>
set -uo pipefail
program=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/editor-colours.sh"
source "$here/../support/wait-for.sh"

home=$(mktemp -d)
HOME=$home "$program" > "$home/log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT

passed=0 failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAILED: $*"; }
shot() { xwd -root -silent | convert xwd:- "$out/$1"; }

window=
find_window() { window=$(xdotool search --onlyvisible --name '^Lirondo4$' 2>/dev/null | head -1); [ -n "$window" ]; }
if ! wait_for 30 find_window; then
  fail "no window named Lirondo4"; cat "$home/log"; echo "$passed passed, $failed failed"; exit 1
fi
# The editor has painted once its idle colours show where its window puts it.
locate() { eval "$(xdotool getwindowgeometry --shell "$window")" && ex=$((X + 4)) ey=$((Y + 30)); }
idle_editor_shown() { locate && shot standalone-idle.png && check_idle_editor "$out/standalone-idle.png" "$ex" "$ey" > /dev/null; }
wait_for 30 idle_editor_shown
locate
echo "window ${WIDTH}x${HEIGHT} at $X,$Y"

# The window's content is the editor at its logical size, not JUCE's generic editor.
if [ "$WIDTH" -ge 1060 ] && [ "$HEIGHT" -ge 740 ]; then pass; else fail "window ${WIDTH}x${HEIGHT}"; fi
if check_idle_editor "$out/standalone-idle.png" "$ex" "$ey"; then pass; else fail "the window does not show the editor's colours"; fi

# Focus the window as a user's click would; the editor gives the keys to the on-screen keyboard.
xdotool windowfocus --sync "$window"
sleep 0.6
lit=DABA7A # the white key under accentGold at 0.75

# shows <png> <what> <x> <y> <RRGGBB> <slack>: whether a fresh screenshot shows the colour there.
shows() { shot "$1" && expect_editor_colour "$out/$1" "$ex" "$ey" "$2" "$3" "$4" "$5" "$6" > /dev/null; }

# The keyboard takes the focus once the window's own activation has settled: a first press made
# before that goes elsewhere, so it is made again, three times at most.
for _ in 1 2 3; do
  xdotool keydown a
  wait_for 5 shows standalone-key-a.png "C4 lit by the A key" 430 702 "$lit" 4 && break
  xdotool keyup a
done
if expect_editor_colour "$out/standalone-key-a.png" "$ex" "$ey" "C4 lit by the A key" 430 702 "$lit" 4; then pass; else fail "A does not light C4"; fi
xdotool keyup a
wait_for 10 shows standalone-key-up.png "C4 released" 430 702 EFE4CC 3
if expect_editor_colour "$out/standalone-key-up.png" "$ex" "$ey" "C4 released" 430 702 EFE4CC 3; then pass; else fail "C4 stays down"; fi

# X moves the computer keys an octave up: A plays C5.
xdotool key x
sleep 0.3
xdotool keydown a
wait_for 10 shows standalone-key-x-a.png "C5 lit after X" 629 702 "$lit" 4
if expect_editor_colour "$out/standalone-key-x-a.png" "$ex" "$ey" "C5 lit after X" 629 702 "$lit" 4; then pass; else fail "X then A does not light C5"; fi
xdotool keyup a
sleep 0.3

if kill -0 "$pid" 2>/dev/null; then pass; else fail "the program stopped"; cat "$home/log"; fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

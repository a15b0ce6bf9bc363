#!/usr/bin/env bash
# Clicks RANDOMISE and then UNDO in the standalone program on a virtual screen, as a user would:
#   standalone-randomise.sh <Lirondo4 program> <lirondo4_render_saved>
# RANDOMISE must change the sound name shown within a few seconds and make Undo usable (the look draws
# a disabled button like an enabled one, so Undo shows it by working): UNDO must show the old name
# again, and the sound the program saves when it is closed must play bit for bit like the sound a
# fresh program saves. There is no audio device here: the program must cope.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/editor-colours.sh"
source "$here/../support/wait-for.sh"
program=$1
render=$2
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAILED: $*"; [ -n "$pid" ] && cat "$home/log"; exit 1; }

# Starts the program with its own home folder and finds where its editor sits on the screen: the
# JUCE title bar puts the editor at (4, 30) inside the window.
start() {
  home=$1
  mkdir -p "$home"
  HOME=$home "$program" >"$home/log" 2>&1 &
  pid=$!
  window=
  wait_for 30 find_window || fail "no Lirondo4 window"
  # The editor has painted once its idle colours show, and its timer has shown the sound's name once
  # two looks at it a moment apart agree.
  wait_for 30 idle_editor_shown || fail "the window does not show the editor"
  shot settled $nameArea
  wait_for 10 name_settled || fail "the sound name does not settle"
}

find_window() { window=$(xdotool search --onlyvisible --name '^Lirondo4$' 2>/dev/null | head -1); [ -n "$window" ]; }
idle_editor_shown() {
  locate && import -window root "$work/idle.png" && check_idle_editor "$work/idle.png" "$editorX" "$editorY" > /dev/null
}
name_settled() { sleep 0.3; cp "$work/settled.rgb" "$work/before.rgb"; shot settled $nameArea; same before settled; }

locate() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  windowX=$X windowY=$Y windowWidth=$WIDTH
  editorX=$((X + 4)) editorY=$((Y + 30))
}

# The pixels of an editor area (x y width height, at the editor's logical size) into a file.
shot() {
  import -window root -crop "$4x$5+$((editorX + $2))+$((editorY + $3))" -depth 8 "rgb:$work/$1.rgb"
}

same() { cmp -s "$work/$1.rgb" "$work/$2.rgb"; }

# The pointer rests a moment before the press, as a hand's would, so that the button under it knows.
press() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool click 1
}

click() { press "$((editorX + $1))" "$((editorY + $2))"; }

# Closes the window with its close button, which saves the sound in the settings, and waits for the
# program to end; a press the window missed is made again.
close() {
  for _ in 1 2 3; do
    locate
    press "$((windowX + windowWidth - 18))" "$((windowY + 14))"
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break 2
      sleep 0.1
    done
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not close"
  wait "$pid"
  pid=
}

nameArea="206 16 300 28"

# The sound a fresh program starts with, as it saves it.
start "$work/fresh"
close

start "$work/user"
shot name0 $nameArea

# Nothing to undo yet: Undo changes nothing.
click 1020 62
sleep 0.5
shot name1 $nameArea
same name0 name1 || fail "UNDO changed the sound before anything was randomised"

click 881 62 # Randomise
changed=
for _ in $(seq 100); do
  sleep 0.2
  shot name1 $nameArea
  if ! same name0 name1; then changed=yes; break; fi
done
[ -n "$changed" ] || fail "RANDOMISE did not change the sound name shown within 20 seconds"
sleep 0.2

click 1020 62 # Undo
back=
for _ in $(seq 25); do
  sleep 0.2
  shot name2 $nameArea
  if same name0 name2; then back=yes; break; fi
done
[ -n "$back" ] || fail "UNDO (usable once a sound was randomised) did not show the old sound name again"
close

played=$("$render" "$work/fresh/.config/Lirondo4.settings" "$work/user/.config/Lirondo4.settings") \
  || fail "the saved sounds could not be played: $played"
echo "$played"
[ "$(echo "$played" | wc -l)" -eq 2 ] || fail "expected two saved sounds"
[ "$(echo "$played" | sort -u | wc -l)" -eq 1 ] || fail "the sound after UNDO does not play like the sound before"
echo "RANDOMISE showed a new sound and offered Undo; UNDO brought the old sound back, bit for bit"

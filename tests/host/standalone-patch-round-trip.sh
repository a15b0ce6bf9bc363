#!/usr/bin/env bash
# Saves a sound through the standalone program's own save dialog, sees the file in the patch folder,
# changes the sound, loads the file back through the load dialog, and checks that the sound is the
# same again: every session's saved state renders the same notes to the same samples.
#
#     standalone-patch-round-trip.sh <standalone program> <lirondo4_render_saved>
#
# Runs on a private X server without a window manager (with-xvfb.sh) and with a private home folder.
# Without zenity or kdialog on its PATH the program shows JUCE's own file dialogs, the same on every
# machine.
set -euo pipefail
program=$1
render=$2
home=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home
mkdir "$home/no-dialog-programs"
folder="$home/Documents/Tovena/Lirondo4 Patches"
settings="$home/.config/Lirondo4.settings"

fail() { echo "FAILED: $*"; [ -f "$home/log" ] && cat "$home/log"; exit 1; }

# Waits up to thirty seconds for a shown window of exactly this name and prints its id and geometry as
# shell assignments (WINDOW, X, Y, WIDTH, HEIGHT). A window that goes away before it is measured (JUCE
# may replace a window while it starts) is waited out.
window_named() {
  local deadline=$(( $(date +%s) + 30 ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    local id geometry
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
      geometry=$(xdotool getwindowgeometry --shell "$id" 2>/dev/null) && { echo "$geometry"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

start() {
  PATH="$home/no-dialog-programs" "$program" >"$home/log" 2>&1 &
  pid=$!
  local geometry
  geometry=$(window_named Lirondo4) || fail "the program shows no window"
  eval "$geometry"
  # The window's own title bar is 30 high and its border 4 wide.
  ex=$((X + 4)); ey=$((Y + 30)); close_x=$((X + WIDTH - 20)); close_y=$((Y + 17))
  sleep 1.5
}

# Clicks a point of the screen; the pointer rests a moment first, so that the control under it knows.
press() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool click 1; sleep 0.3; }

# Clicks a point of the editor's canvas.
click() { press $((ex + $1)) $((ey + $2)); }

# The colour of a point of the editor's canvas as RRGGBB.
colour_at() {
  import -window root -crop 1x1+$((ex + $1))+$((ey + $2)) txt:- | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr -d '#'
}

# An empty bar of the Workbench's bar editor shows its near-black ground where the player page has a
# knob. Clicks "Workbench" until that shows (a first click can be missed while the window settles).
show_workbench() {
  for _ in 1 2 3; do
    click 806 30
    for _ in $(seq 10); do
      local c
      c=$(colour_at 576 178)
      [ $((16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2})) -lt 45 ] && return 0
      sleep 0.2
    done
  done
  fail "the Workbench page did not open"
}

# Answers the file dialog of this title with a file name typed into its file box.
answer_dialog() {
  local geometry
  geometry=$(window_named "$1") || fail "no dialog \"$1\""
  eval "$geometry"
  press $((X + 300)) $((Y + 437))
  xdotool windowfocus --sync "$WINDOW" key ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  sleep 0.8
}

# Closes the program with its title bar's close button, which saves the session's state; a press the
# window missed is made again.
quit() {
  for _ in 1 2 3; do
    press "$close_x" "$close_y"
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null || break
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not close"
  wait "$pid" || true
  pid=
  [ -f "$settings" ] || fail "no session was saved"
  cp "$settings" "$home/session-$1.settings"
}

# The saved session's sound as "name<tab>digest of the notes it plays".
sound_of() { "$render" "$home/session-$1.settings" || fail "session $1 does not render"; }

# Session 1: draw a sound on the Workbench ("Flat", then bar 21 at half height) and save it.
start
show_workbench
click 871 129
click 668 204
click 616 30
answer_dialog "Save a Lirondo4 patch" "e2e sound"
for _ in $(seq 100); do [ -f "$folder/e2e sound.lirondo4" ] && break; sleep 0.1; done
[ -f "$folder/e2e sound.lirondo4" ] || fail "no patch file in the folder: $(ls -A "$folder" 2>&1)"
grep -q 'name="e2e sound"' "$folder/e2e sound.lirondo4" || fail "the patch file does not carry its name"
quit saved

# Session 2: the sound comes back from the session; change it ("1/n").
start
show_workbench
click 719 129
quit changed

# Session 3: load the saved file through the load dialog.
start
click 546 30
answer_dialog "Load a Lirondo4 patch" "e2e sound.lirondo4"
quit loaded

saved=$(sound_of saved); changed=$(sound_of changed); loaded=$(sound_of loaded)
echo "saved:   $saved"; echo "changed: $changed"; echo "loaded:  $loaded"
[ "${saved%%$'\t'*}" = "e2e sound" ] || fail "the saved session is not named after its file"
[ "${changed#*$'\t'}" != "${saved#*$'\t'}" ] || fail "changing the sound did not change what it plays"
[ "${loaded#*$'\t'}" = "${saved#*$'\t'}" ] || fail "the loaded patch does not play the saved sound"
echo "a sound saved through the dialog, changed and loaded back plays the same samples"

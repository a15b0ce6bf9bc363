#!/usr/bin/env bash
# Runs one Windows test under Wine, with a private Wine prefix and a private X server that are both
# removed afterwards:
#   wine-test.sh standalone <Lirondo4.exe> <output folder>
#   wine-test.sh host       <lirondo4_host.exe> <Lirondo4.vst3 binary> <file with a version resource>...
#   wine-test.sh compare    <linux host> <linux .vst3 bundle> <lirondo4_host.exe> <windows .vst3 binary> <output folder>
set -euo pipefail

mode=$1
shift

# Without the Windows build the test is skipped (CTest's skip code); the CI builds it first.
for f in "$@"; do
  case $f in
    */*) [ -e "$f" ] || { echo "missing: $f (tools/build-windows.sh builds it)"; exit 77; } ;;
  esac
done

tmp=$(mktemp -d)
xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

export WINEPREFIX=$tmp/prefix WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers: nothing here needs .NET or the HTML engine.
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$tmp/home
mkdir -p "$HOME"

source "$(dirname "$0")/../support/xvfb.sh"
start_xvfb "$tmp"

start=$SECONDS
wineboot -i > "$tmp/wineboot.log" 2>&1
# Without a window manager Wine waits 2 s for each managed window to be withdrawn on close; windows
# that Wine places itself close at once.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >> "$tmp/wineboot.log" 2>&1
wineserver -w
echo "Wine prefix ready in $((SECONDS - start)) s"

winpath() { winepath -w "$1" 2>/dev/null; }

case $mode in
standalone)
  exe=$1 out=$2
  wine "$exe" > "$tmp/standalone.log" 2>&1 &
  app=$!
  passed=0 failed=0
  pass() { passed=$((passed + 1)); }
  fail() { failed=$((failed + 1)); echo "FAILED: $*"; }

  window=
  for _ in $(seq 120); do
    window=$(xdotool search --onlyvisible --name '^Lirondo4$' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.5
  done
  if [ -z "$window" ]; then
    fail "no window named Lirondo4 within 60 s"
  else
    pass
    sleep 3
    if kill -0 "$app" 2>/dev/null; then pass; else fail "the program stopped on its own"; fi
    eval "$(xdotool getwindowgeometry --shell "$window")"
    echo "window ${WIDTH}x${HEIGHT} at ${X},${Y}"
    # The editor is at least JUCE's smallest usable editor; the title bar adds to it.
    if [ "$WIDTH" -ge 300 ] && [ "$HEIGHT" -ge 200 ]; then pass; else fail "window ${WIDTH}x${HEIGHT}"; fi
    xwd -root -silent | convert xwd:- "$out/windows-standalone.png"
    # The window's part of the screen shows a painted editor: not one flat colour, and not the
    # screen's black background.
    stats=$(convert "$out/windows-standalone.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" -colorspace Gray \
              -format '%[fx:mean] %[fx:standard_deviation]' info:)
    echo "window pixels: mean, deviation $stats (screenshot $out/windows-standalone.png)"
    if awk -v s="$stats" 'BEGIN { split(s, v, " "); exit !(v[1] > 0.05 && v[2] > 0.02) }'; then pass
    else fail "the window shows no editor"; fi
    # And it is the instrument's own editor, in its own colours (JUCE's title bar puts it at 4, 30).
    source "$(dirname "$0")/../support/editor-colours.sh"
    if check_idle_editor "$out/windows-standalone.png" $((X + 4)) $((Y + 30)); then pass
    else fail "the window does not show the editor's colours"; fi

    # Closing as a user does: Alt+F4 to the focused window, which Windows turns into WM_CLOSE.
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --window "$window" alt+F4
    closing=$SECONDS
    for _ in $(seq 60); do
      xdotool search --onlyvisible --name '^Lirondo4$' > /dev/null 2>&1 || break
      sleep 0.5
    done
    echo "window gone after $((SECONDS - closing)) s"
    for _ in $(seq 60); do kill -0 "$app" 2>/dev/null || break; sleep 0.5; done
    echo "program ended after $((SECONDS - closing)) s"
    if kill -0 "$app" 2>/dev/null; then
      fail "still running 30 s after Alt+F4"
      kill "$app" 2>/dev/null || true
    else
      status=0
      wait "$app" || status=$?
      if [ "$status" -eq 0 ]; then pass; else fail "exit status $status after closing"; fi
    fi
  fi
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  ;;
host)
  host=$1 plugin=$2
  shift 2
  wine "$host" check "$(winpath "$plugin")"
  versioned=()
  for f in "$plugin" "$@"; do versioned+=("$(winpath "$f")"); done
  wine "$host" version "${versioned[@]}"
  ;;
compare)
  linux_host=$1 linux_plugin=$2 win_host=$3 win_plugin=$4 out=$5
  # Once with the kernels of each instruction set (a level the processor lacks falls back to the best it
  # has, on both sides alike).
  for level in sse2 avx2 avx512; do
    echo "kernels: $level"
    LIRONDO4_SIMD=$level "$linux_host" render "$linux_plugin" "$out/render-linux-$level.wav"
    (cd "$out" && LIRONDO4_SIMD=$level wine "$win_host" render "$(winpath "$win_plugin")" "render-windows-$level.wav")
    "$linux_host" compare "$out/render-linux-$level.wav" "$out/render-windows-$level.wav"
  done
  ;;
*)
  echo "unknown mode $mode"
  exit 2
  ;;
esac

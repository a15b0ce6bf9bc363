# Sourced by the test scripts: start_xvfb <folder> starts a private virtual screen, exports DISPLAY
# and sets xvfb_pid. Display numbers are drawn from a high range: a JUCE program with no DISPLAY
# connects to :0, so a private screen on :0 would catch (and, when it ends, break) tests that run
# without one in parallel. -displayfd reports the number once the server is ready; a number that is
# taken makes the server exit at once, and another is tried.
start_xvfb() {
  local folder=$1 attempt display
  for attempt in $(seq 40); do
    display=$(( 200 + (RANDOM * 32768 + RANDOM) % 30000 ))
    rm -f "$folder/display"
    Xvfb ":$display" -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3> "$folder/display" 2> "$folder/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -s "$folder/display" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    if [ -s "$folder/display" ]; then
      export DISPLAY=:$(head -1 "$folder/display")
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  xvfb_pid=
  echo "Xvfb did not start:"; cat "$folder/xvfb.log"
  return 1
}

# Sourced by the test scripts: wait_for <seconds> <command> [args...] runs the command every tenth of a
# second until it succeeds, and fails once the seconds have passed. A busy machine (a parallel test run
# beside other builds) can take many seconds to start a program or paint a window: the deadlines are
# generous, and a passing check ends the wait at once.
wait_for() {
  local deadline=$(( $(date +%s) + $1 ))
  shift
  until "$@"; do
    [ "$(date +%s)" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}

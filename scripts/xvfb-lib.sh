# Sourced. xvfb_launch ARGS...: starts a private Xvfb with ARGS on a display
# number the server picks itself (-displayfd), so runs side by side never
# race for one; exports DISPLAY, XVFB_PID and XVFB_LOG (the server's own
# messages). However the calling shell ends (even killed outright), the
# server ends with it, and its messages go.
# The server never resets: by default Xvfb resets when its last client leaves
# and drops every connection it accepted meanwhile, so a program starting
# while a short-lived client (xdotool, xrandr) quits could not connect.
xvfb_launch() {
  local fifo_dir
  fifo_dir=$(mktemp -d) || return 1
  mkfifo "$fifo_dir/display" || { rm -rf "$fifo_dir"; return 1; }
  XVFB_LOG=$(mktemp) || { rm -rf "$fifo_dir"; return 1; }
  Xvfb -displayfd 3 -nolisten tcp -noreset "$@" 3>"$fifo_dir/display" >"$XVFB_LOG" 2>&1 &
  XVFB_PID=$!
  local owner=$$
  (
    trap '' INT TERM HUP
    while kill -0 "$owner" 2>/dev/null && kill -0 "$XVFB_PID" 2>/dev/null; do sleep 0.5; done
    kill "$XVFB_PID" 2>/dev/null
    # The messages of a server that ended early stay for the caller's report.
    while kill -0 "$owner" 2>/dev/null; do sleep 0.5; done
    rm -f "$XVFB_LOG"
  ) >/dev/null 2>&1 &
  local n=
  # The server writes its number once it takes connections; if it dies
  # first, the pipe closes and the read ends empty.
  read -r -t 60 n <"$fifo_dir/display"
  rm -rf "$fifo_dir"
  if [ -z "$n" ]; then
    kill "$XVFB_PID" 2>/dev/null
    echo "xvfb: no X server could be started" >&2
    return 1
  fi
  export DISPLAY=":$n" XVFB_PID XVFB_LOG
}

# xvfb_stop: ends the server and waits for it, so that whoever waits for
# the calling shell (ctest, time) sees the server end with it and counts its
# processor time.
xvfb_stop() {
  [ -n "${XVFB_PID:-}" ] || return 0
  if kill "$XVFB_PID" 2>/dev/null; then wait "$XVFB_PID" 2>/dev/null || true; fi
  return 0
}

# xvfb_report: after a failure, whether the server is still up, and what it
# said; a client that cannot reach its display is told apart from one that
# reached it and failed.
xvfb_report() {
  if kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "xvfb: the X server on $DISPLAY is up"
  else
    echo "xvfb: the X server on $DISPLAY has ended"
  fi
  [ -s "${XVFB_LOG:-}" ] && { echo "xvfb: its messages:"; tail -n 20 "$XVFB_LOG"; }
  return 0
}

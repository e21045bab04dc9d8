# Sourced. xvfb_launch ARGS...: starts a private Xvfb with ARGS on a display
# number the server picks itself (-displayfd), so runs side by side never
# race for one; exports DISPLAY and XVFB_PID. However the calling shell ends
# (even killed outright), the server ends with it.
xvfb_launch() {
  local fifo_dir
  fifo_dir=$(mktemp -d) || return 1
  mkfifo "$fifo_dir/display" || { rm -rf "$fifo_dir"; return 1; }
  Xvfb -displayfd 3 -nolisten tcp "$@" 3>"$fifo_dir/display" >/dev/null 2>&1 &
  XVFB_PID=$!
  local owner=$$
  (
    trap '' INT TERM HUP
    while kill -0 "$owner" 2>/dev/null && kill -0 "$XVFB_PID" 2>/dev/null; do sleep 0.5; done
    kill "$XVFB_PID" 2>/dev/null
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
  export DISPLAY=":$n" XVFB_PID
}

#!/usr/bin/env bash
# show-probe --watch on a machine so busy that it sees the begin only after
# the clock's face is up: held (SIGSTOP) from just after it starts to watch
# until the face of the new show is drawn. It still takes that face for this
# show's, whether or not the last show's face was up when it began to watch
# (the clock is then held until the probe watches, so that face is up when
# it begins to watch, goes while the probe is held, and the new one comes).
#   show_probe_late_look_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-show-probe-late-look
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_init
PROBE_PID=
trap '[ -n "$PROBE_PID" ] && kill -CONT "$PROBE_PID" 2>/dev/null && kill "$PROBE_PID" 2>/dev/null;
      [ -n "$TAVREL_PID" ] && kill -CONT "$TAVREL_PID" 2>/dev/null; show_cleanup' EXIT
rm -rf "$OUT" && mkdir -p "$OUT"

show_make_home "$WORK"
show_write_settings 120 100 90 80 0
show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
reg_sz "$VELMORA" dllname 32

face_up() { show_face_on 0 1280; }
taken_up() { [ -z "$(reg_get "$VELMORA" pptname)" ]; }
watching() { grep -q '^watching' "$WORK/probe.txt"; }

face_gone() { ! show_face_on 0 1280; }
# hold_clock: stops the clock between two writes of the store (held inside a
# write, it would keep every other program out of the store).
hold_clock() {
  local _
  for _ in $(seq 100); do
    kill -STOP "$TAVREL_PID"
    sqlite3 -cmd '.timeout 100' "$ZORVIA_REGISTRY" 'BEGIN IMMEDIATE; ROLLBACK;' >/dev/null 2>&1 && return 0
    kill -CONT "$TAVREL_PID"
    sleep 0.05  # the clock runs on a moment before the next try to stop it between writes
  done
  return 1
}

# late_look NAME LAST_FACE_UP: one show begun while the probe is held.
late_look() {
  local name=$1 last_up=$2
  if [ "$last_up" = 1 ]; then
    wait_for 30 face_up || { fail "$name: the last show's face came up"; return; }
    # The last show ends; the clock, held, cannot put its face away before
    # the probe has begun to watch.
    hold_clock || { fail "$name: the clock held between two writes"; return; }
    show_end
  fi
  PROBE_SCREEN_W=1280 "$BIN/show-probe" --watch "$TAVREL_PID" 10000 30000 >"$WORK/probe.txt" 2>"$WORK/probe.err" &
  PROBE_PID=$!
  wait_for 30 watching || { fail "$name: show-probe watches ($(cat "$WORK/probe.txt" "$WORK/probe.err" | tr "\n" " "))"; return; }
  kill -STOP "$PROBE_PID"
  if [ "$last_up" = 1 ]; then
    kill -CONT "$TAVREL_PID"
    wait_for 30 face_gone || fail "$name: the clock put the last show's face away"
  fi
  show_begin "$name.pptx"
  wait_for 30 taken_up || fail "$name: the clock took the show up"
  wait_for 30 face_up || fail "$name: the new show's face came up"
  # The face of this show stands; only now does the probe look again: its
  # look comes late on purpose, which is what is tried.
  sleep 0.5
  kill -CONT "$PROBE_PID"
  wait "$PROBE_PID"
  local rc=$?
  PROBE_PID=
  cp "$WORK/probe.txt" "$OUT/$name.txt"
  local face
  face=$(probe_field "$(cat "$WORK/probe.txt")" face_ms)
  if [ "$rc" = 0 ] && ms_within "$face" 10000; then
    pass "$name: the face timed after a late look ($face ms)"
  else
    fail "$name: the face timed after a late look (exit $rc: $(cat "$WORK/probe.txt" "$WORK/probe.err" | tr '\n' ' '))"
  fi
}

late_look first-show 0
late_look after-a-show 1

show_end
reg_del "$VELMORA" clockopen
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

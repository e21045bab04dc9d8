#!/usr/bin/env bash
# Time-out actions of real shows through the add-in in zorvia-host: a run
# whose settings end the show at time-out shows the end box in the host,
# closes the show window, lets the clock record the run and keeps the
# presentation open; a run whose settings quit the presentation program, with
# an edited presentation, asks the host's own save question (answered by the
# script) and saves the edit before the host quits.
#   addin_timeout_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-addin-timeout
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

failures=0
show_init
rm -rf "$OUT" && mkdir -p "$OUT"

# wait_for SECONDS COMMAND...: true as soon as the command succeeds.
wait_for() {
  local end=$(($(show_now_ms) + $1 * 1000))
  shift
  while [ "$(show_now_ms)" -lt "$end" ]; do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
host_window() { xdotool search --all --onlyvisible --pid "$HOST_PID" --name "$1" 2>/dev/null | head -1; }
has_host_window() { [ -n "$(host_window "$1")" ]; }
no_host_window() { [ -z "$(host_window "$1")" ]; }
host_ended() { ! kill -0 "$HOST_PID" 2>/dev/null; }
tavrel_ended() { ! kill -0 "$TAVREL_PID" 2>/dev/null; }
show_published() { [ -n "$(reg_get "$VELMORA" exitpptpd)" ]; }
one_run_recorded() { [ "$(show_records)" = 1 ]; }
SHOW_TITLE='幻灯片放映'
FRAME_TITLE='^deck.txt - PowerPoint$'

# start_run NAME SCRIPT: plays SCRIPT in zorvia-host and waits for the add-in
# to start the clock and publish the show.
start_run() {
  printf '%s\n' "$2" >"$WORK/$1.txt"
  QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as powerpoint --script "$WORK/$1.txt" >"$OUT/$1-host.log" 2>&1 &
  HOST_PID=$!
  show_addin_clock || { fail "$1: the add-in started tavrel"; return 1; }
  wait_for 20 show_published || { fail "$1: the show was published"; return 1; }
  wait_for 5 has_host_window "$SHOW_TITLE" || { fail "$1: the show window"; return 1; }
  return 0
}

# close_end_box NAME: the add-in's end box over the show, closed by Enter.
close_end_box() {
  if wait_for 30 has_host_window '^Zorvia$'; then
    show_shot "$OUT/$1-end-box.png"
    local _
    for _ in $(seq 10); do
      has_host_window '^Zorvia$' || break
      show_press_return "$(host_window '^Zorvia$')"
      sleep 0.5
    done
    pass "$1: the end box in the host at time-out"
  else
    fail "$1: the end box in the host at time-out"
  fi
}

# finish_run NAME: the host has quit and the clock has ended with it.
finish_run() {
  wait_for 40 host_ended && pass "$1: the host quit" || fail "$1: the host quit"
  wait "$HOST_PID" 2>/dev/null
  local rc=$?
  HOST_PID=
  [ "$rc" = 0 ] && pass "$1: host exit status 0" || fail "$1: host exit status $rc"
  wait_for 10 tavrel_ended && { pass "$1: tavrel ended"; TAVREL_PID=; } || fail "$1: tavrel ended"
}

show_addin_home "$WORK" powerpoint || { fail "registration"; exit 1; }
printf '季度回顾\n议程\n谢谢\n' >"$WORK/deck.txt"
show_start_xvfb || exit 1

# ---- end of the show at time-out -------------------------------------------------
show_write_settings 8 4 3 2 1
reg_dword "$VELMORA" handmode 0
if start_run end-show "open $WORK/deck.txt
wait 2000
show
wait 25000
quit"; then
  show_shot "$OUT/end-show-running.png"
  close_end_box end-show
  wait_for 5 no_host_window "$SHOW_TITLE" && pass "end-show: the show window closed" ||
    fail "end-show: the show window closed"
  sleep 0.3
  show_shot "$OUT/end-show-after.png"
  has_host_window "$FRAME_TITLE" && ! host_ended && pass "end-show: the host keeps the presentation open" ||
    fail "end-show: the host keeps the presentation open"
  [ -z "$(reg_get "$VELMORA" exitpptpd)" ] && [ -z "$(reg_get "$VELMORA" pptname)" ] &&
    pass "end-show: the run values are gone" || fail "end-show: the run values are gone"
  wait_for 10 one_run_recorded && pass "end-show: the clock recorded the run" ||
    fail "end-show: the clock recorded the run (rows: $(show_records))"
  sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" >"$OUT/timesum.txt" 2>&1
  finish_run end-show
fi

# ---- quitting the host with an edited presentation -----------------------------
reg_dword "$VELMORA" EndEvent 2
touch -d '2020-01-01 00:00' "$WORK/deck.txt"
before=$(stat -c %Y "$WORK/deck.txt")
if start_run quit "open $WORK/deck.txt
edit
answer save
wait 2000
show
wait 60000
quit"; then
  started=$(show_now_ms)
  close_end_box quit
  wait_for 20 host_ended && pass "quit: the host quit at time-out" || fail "quit: the host quit at time-out"
  [ $(($(show_now_ms) - started)) -lt 50000 ] || fail "quit: the host quit by the add-in, not the script's end"
  [ "$(stat -c %Y "$WORK/deck.txt")" != "$before" ] && pass "quit: the edit was saved after the host's question" ||
    fail "quit: the edit was saved after the host's question"
  grep -q "gave no answer" "$OUT/quit-host.log" && fail "quit: the save question found no answer"
  [ -z "$(reg_get "$VELMORA" clockopen)" ] && pass "quit: clockopen deleted" || fail "quit: clockopen deleted"
  finish_run quit
fi

echo "screenshots and logs: $OUT"
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

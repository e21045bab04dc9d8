#!/usr/bin/env bash
# Time-out actions of real shows through the add-in in zorvia-host: a run
# whose settings end the show at time-out shows the end box in the host,
# closes the show window, lets the clock record the run and keeps the
# presentation open; a run whose settings quit the presentation program, with
# an edited presentation, asks the host's own save question (answered by the
# script) and saves the edit before the host quits. The host's scripts await
# the test's word instead of running for a fixed time.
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

show_published() { [ -n "$(reg_get "$VELMORA" exitpptpd)" ]; }
run_values_gone() { [ -z "$(reg_get "$VELMORA" exitpptpd)" ] && [ -z "$(reg_get "$VELMORA" pptname)" ]; }
one_run_recorded() { [ "$(show_records)" = 1 ]; }
SHOW_TITLE='幻灯片放映'
FRAME_TITLE='^deck.txt - PowerPoint$'

# start_run NAME SCRIPT: plays SCRIPT in zorvia-host and lets it past
# "await $WORK/NAME-begin" once the presentation is open and the clock is up,
# then waits for the add-in to publish the show. The add-in starts the clock
# as it connects; a clock that looks before the presentation is open ends at
# once, having nothing to time, and is then started as a user starts it.
# (The add-in would start one at the show's begin, but a clock that comes up
# after the begin leaves the add-in's own count without its settings.)
start_run() {
  printf '%s\n' "$2" >"$WORK/$1.txt"
  QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as powerpoint --script "$WORK/$1.txt" >"$OUT/$1-host.log" 2>&1 &
  HOST_PID=$!
  wait_for 60 has_host_window "$FRAME_TITLE" || { fail "$1: the host opened the presentation"; return 1; }
  if ! show_addin_clock; then
    echo "$1: the add-in's clock ended before the presentation was open; started by hand"
    QT_QPA_PLATFORM=xcb "$ZORVIA_HOME/tavrel" >"$OUT/$1-tavrel.log" 2>&1 &
    show_addin_clock || { fail "$1: tavrel came up"; return 1; }
  fi
  : >"$WORK/$1-begin"
  # The run is short: what lasts only as long as the show is looked at first.
  wait_for 30 show_published || { fail "$1: the show was published"; return 1; }
  wait_for 30 has_host_window "$SHOW_TITLE" || { fail "$1: the show window"; return 1; }
  return 0
}

# close_end_box NAME: the add-in's end box over the show, closed by Enter.
close_end_box() {
  if wait_for 60 has_host_window '^Zorvia$'; then
    show_shot "$OUT/$1-end-box.png"
    close_host_box '^Zorvia$'
    pass "$1: the end box in the host at time-out"
  else
    fail "$1: the end box in the host at time-out"
    show_shot "$OUT/$1-no-end-box.png"
    show_state >"$OUT/$1-no-end-box.txt"
  fi
}

# finish_run NAME: the host has quit with status 0 and the clock has ended
# with it.
finish_run() {
  wait_for 60 host_ended && pass "$1: the host quit" || fail "$1: the host quit"
  wait "$HOST_PID" 2>/dev/null
  local rc=$?
  HOST_PID=
  [ "$rc" = 0 ] && pass "$1: host exit status 0" || fail "$1: host exit status $rc"
  wait_for 30 tavrel_ended && { pass "$1: tavrel ended"; TAVREL_PID=; } || fail "$1: tavrel ended"
}

show_addin_home "$WORK" powerpoint || { fail "registration"; exit 1; }
printf '季度回顾\n议程\n谢谢\n' >"$WORK/deck.txt"
show_start_xvfb || exit 1

# One run per end action: NAME END_EVENT EDITED. End of the show (1): the
# host keeps the presentation, and quits only when its script goes on past
# "await NAME-done". Quitting the presentation program (2), with an edited
# presentation: the script has no quit of its own, so only the add-in can
# end the host, through the host's save question, which the script answers.
for run in "end-show 1 no" "quit 2 yes"; do
  read -r name end_event edited <<<"$run"
  show_write_settings 8 4 3 2 "$end_event"
  reg_dword "$VELMORA" handmode 0
  touch -d '2020-01-01 00:00' "$WORK/deck.txt"
  before=$(stat -c %Y "$WORK/deck.txt")
  script="open $WORK/deck.txt"
  [ "$edited" = yes ] && script+=$'\nedit\nanswer save'
  script+=$'\n'"await $WORK/$name-begin"$'\nshow'
  [ "$end_event" = 1 ] && script+=$'\n'"await $WORK/$name-done"$'\nquit'
  start_run "$name" "$script" || { kill "$HOST_PID" 2>/dev/null; wait "$HOST_PID" 2>/dev/null; continue; }
  show_shot "$OUT/$name-running.png"
  close_end_box "$name"
  if [ "$end_event" = 1 ]; then
    wait_for 30 no_host_window "$SHOW_TITLE" && pass "$name: the show window closed" ||
      fail "$name: the show window closed"
    show_shot "$OUT/$name-after.png"
    has_host_window "$FRAME_TITLE" && ! host_ended && pass "$name: the host keeps the presentation open" ||
      fail "$name: the host keeps the presentation open"
    wait_for 30 run_values_gone && pass "$name: the run values are gone" || fail "$name: the run values are gone"
    wait_for 30 one_run_recorded && pass "$name: the clock recorded the run" ||
      fail "$name: the clock recorded the run (rows: $(show_records))"
    sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" >"$OUT/timesum.txt" 2>&1
    : >"$WORK/$name-done"
  else
    wait_for 60 host_ended && pass "$name: the add-in quit the host at time-out" ||
      fail "$name: the add-in quit the host at time-out"
    [ -z "$(reg_get "$VELMORA" clockopen)" ] && pass "$name: clockopen deleted" || fail "$name: clockopen deleted"
  fi
  if [ "$edited" = yes ]; then
    [ "$(stat -c %Y "$WORK/deck.txt")" != "$before" ] && pass "$name: the edit was saved after the host's question" ||
      fail "$name: the edit was saved after the host's question"
    grep -q "gave no answer" "$OUT/$name-host.log" && fail "$name: the save question found no answer"
  fi
  finish_run "$name"
done

echo "screenshots and logs: $OUT"
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

#!/usr/bin/env bash
# The clock started by a presentation program inherits its standard error,
# which may be a pipe whose reader has gone or no descriptor at all. Either
# way the clock times a show and records it, and its log holds each line
# once (the log file never takes descriptor 2); Drosk, started the same ways,
# too. A clock asked to end by the session (SIGTERM, SIGHUP) ends as by
# itself, with status 0 and a line.
#   closed_output_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-closed-output
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_test_init "$OUT"
show_make_home "$WORK"
export XDG_STATE_HOME=$WORK/state
LOG=$XDG_STATE_HOME/zorvia/tavrel.log
show_start_xvfb || exit 1
clock_open() { [ "$(reg_get "$VELMORA" clockopen)" = True ]; }
clock_ended() { ! kill -0 "$TAVREL_PID" 2>/dev/null; }
rows_at_least() { [ "$(show_records)" -ge "$1" ]; }

# start WAY PROGRAM: PROGRAM of BIN in the background with its standard
# error as WAY has it; PID is its process.
start() {
  case $1 in
    reader-gone)
      # The pipe's only reader goes before the program writes its first
      # line: each line it writes to standard error meets a reader that has
      # gone.
      rm -f "$WORK/pipe" && mkfifo "$WORK/pipe"
      exec 3<>"$WORK/pipe" 4>"$WORK/pipe"
      exec 3<&-
      QT_QPA_PLATFORM=xcb "$BIN/$2" >/dev/null 2>&4 4>&- &
      exec 4>&-
      ;;
    closed) QT_QPA_PLATFORM=xcb "$BIN/$2" >/dev/null 2>&- & ;;
    *) QT_QPA_PLATFORM=xcb "$BIN/$2" >"$OUT/$1.out" 2>&1 & ;;
  esac
  PID=$!
}
start_clock() {
  start "$1" tavrel
  TAVREL_PID=$PID
}

# check_log WAY LOG PROGRAM: the start line, and each line of the log once.
check_log() {
  cp "$2" "$OUT/$3-$1.log" 2>/dev/null
  local twice
  twice=$(sort "$2" 2>/dev/null | uniq -d | head -3)
  grep -q "info: $3 [0-9.]* starts" "$2" 2>/dev/null && pass "$3, $1: the start line reached the log" ||
    fail "$3, $1: no start line in the log"
  [ -z "$twice" ] && pass "$3, $1: each line of the log once ($(wc -l <"$2") lines)" ||
    fail "$3, $1: lines written twice: $twice"
}

# Drosk writes a second line (it finds nothing to remove), so a log file
# that took descriptor 2 would show it twice.
DROSK_LOG=$XDG_STATE_HOME/zorvia/Drosk.log
for way in reader-gone closed; do
  rm -f "$DROSK_LOG"
  start "$way" Drosk
  wait "$PID"
  status=$?
  [ "$status" = 0 ] && pass "Drosk, $way: exit status 0" || fail "Drosk, $way: exit status $status"
  grep -q 'nothing is started' "$DROSK_LOG" 2>/dev/null && pass "Drosk, $way: its reason reached the log" ||
    fail "Drosk, $way: no reason in the log"
  check_log "$way" "$DROSK_LOG" Drosk
done

# Each way starts from the same store: the settings record of a 4 s show
# that ends itself.
show_write_settings 4 3 2 1 1
store_save settings
for way in reader-gone closed; do
  rm -f "$LOG"
  records=$(show_records)
  store_restore settings
  start_clock "$way"
  wait_for 60 clock_open || { fail "$way: the clock did not come up"; continue; }
  reg_sz "$VELMORA" dllname 32
  show_begin "deck-$way.pptx"
  if wait_for 60 rows_at_least $((records + 1)); then
    pass "$way: the show was timed and recorded"
  else
    fail "$way: no record (the clock $(clock_ended && echo ended || echo runs))"; show_state
  fi
  show_end
  reg_del "$VELMORA" clockopen
  wait_for 30 clock_ended || fail "$way: the clock still runs 30 s after clockopen was deleted"
  wait "$TAVREL_PID"
  status=$?
  TAVREL_PID=
  [ "$status" = 0 ] && pass "$way: exit status 0" || fail "$way: exit status $status"
  check_log "$way" "$LOG" tavrel
done

# Asked to end by the session during a run (SIGTERM) and while it waits for
# a show (SIGHUP): a run ends recorded, with a line of its values.
time_published() { [ -n "$(reg_get "$VELMORA" time)" ]; }
for way in sigterm sighup; do
  rm -f "$LOG"
  records=$(show_records)
  store_restore settings
  [ "$way" = sigterm ] && reg_sz "$VELMORA" Time_all 00:01:00
  start_clock "$way"
  wait_for 60 clock_open || { fail "$way: the clock did not come up"; continue; }
  if [ "$way" = sigterm ]; then
    reg_sz "$VELMORA" dllname 32
    show_begin "deck-$way.pptx"
    wait_for 30 time_published || fail "$way: the run did not count"
  fi
  kill -s "${way#sig}" "$TAVREL_PID"
  wait_for 30 clock_ended || fail "$way: the clock still runs 30 s after the signal"
  wait "$TAVREL_PID"
  status=$?
  TAVREL_PID=
  [ "$status" = 0 ] && pass "$way: exit status 0" || fail "$way: exit status $status"
  grep -q 'asked to end (SIGTERM or SIGHUP): the clock ends' "$LOG" && pass "$way: its line in the log" ||
    fail "$way: no line in the log"
  if [ "$way" = sigterm ]; then
    grep -q '"deck-sigterm.pptx" ends with the clock: set_time=00:01:00 use_time=00:00:[0-5][0-9] .*(recorded)' "$LOG" &&
      pass "$way: the run's values in the log" || fail "$way: no line with the run's values"
    [ "$(show_records)" = $((records + 1)) ] && pass "$way: the run recorded" || fail "$way: the run not recorded"
    [ -z "$(reg_get "$VELMORA" time)$(reg_get "$VELMORA" clockopen)" ] && pass "$way: time and clockopen gone" ||
      fail "$way: time or clockopen still stored"
  fi
done

echo "logs: $OUT"
[ "$failures" = 0 ] || { echo "--- tavrel log"; cat "$LOG" 2>/dev/null; exit 1; }

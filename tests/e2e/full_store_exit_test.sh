#!/usr/bin/env bash
# A disk that fills during a show: the install folder and the registry store
# lie on a 3 MB tmpfs, which filler files keep full from early in a 15 s show
# (the add-in in zorvia-host, the end of the show at time-out). The end box is
# closed while the disk is full, so neither the add-in's deletes at the show's
# end and at its quit nor the clock's run record reach the disk.
#   full: the host quits while the disk is still full; the clock must end
#     with its presentation program.
#   logout: the clock is asked to end (SIGTERM) while the disk is full.
# Either way the run is not lost silently: once space returns it is in the
# statistics, or the clock's log gave it up with its values. Then the next
# show on the same install is timed and recorded as usual, and at its end no
# run value is left.
# Needs root to mount the tmpfs; skipped (exit 77) otherwise.
#   full_store_exit_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-full-store-exit
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

[ "$(id -u)" = 0 ] || { echo "SKIPPED: mounting a tmpfs needs root"; exit 77; }
show_init
DISK=$WORK/disk
mkdir -p "$DISK"
if ! mount -t tmpfs -o size=3m zorvia-full-store "$DISK" 2>"$WORK/mount.txt"; then
  echo "SKIPPED: a tmpfs cannot be mounted here: $(cat "$WORK/mount.txt")"
  exit 77
fi
FILL_PID=
full_store_cleanup() {
  rm -f "$WORK/keep-full"
  [ -n "$FILL_PID" ] && wait "$FILL_PID" 2>/dev/null
  [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null
  [ -n "${TAVREL_PID:-}" ] && kill "$TAVREL_PID" 2>/dev/null
  # The programs hold the store open: the mount goes once they have gone.
  wait_for 10 umount "$DISK" 2>/dev/null || umount -l "$DISK"
  HOST_PID=
  TAVREL_PID=
  show_cleanup
}
trap full_store_cleanup EXIT
rm -rf "$OUT" && mkdir -p "$OUT"

# The install folder on the small disk; the large programs stay where they
# were built (links), so the disk holds what the programs write and read.
export ZORVIA_HOME=$DISK/home ZORVIA_REGISTRY=$DISK/registry.db
mkdir -p "$ZORVIA_HOME" "$WORK/run" && chmod 700 "$WORK/run"
export XDG_RUNTIME_DIR=$WORK/run
# The log lies elsewhere, as a user's does when the presentations' disk fills.
export XDG_STATE_HOME=$WORK/state
LOG=$XDG_STATE_HOME/zorvia/tavrel.log
for item in Config.ini sounds picture font crystal testData.db; do cp -rL "$BIN/$item" "$ZORVIA_HOME/"; done
ln -s "$BIN/libQuorin32.so" "$ZORVIA_HOME/libQuorin32.so"
ln -s "$BIN/tavrel" "$ZORVIA_HOME/tavrel"
"$BIN/zorvia-regsvr" /s "$ZORVIA_HOME/libQuorin32.so" || { fail "registration"; exit 1; }
printf '季度回顾\n议程\n谢谢\n' >"$WORK/deck.txt"
show_start_xvfb || exit 1

show_published() { [ -n "$(reg_get "$VELMORA" exitpptpd)" ]; }
# The clock has taken the show up: its run start deletes pptname.
run_started() { [ -z "$(reg_get "$VELMORA" pptname)" ]; }
free_blocks() { stat -f -c %a "$DISK"; }
# keep_full / space_returns: filler files take every block the disk has or
# gets back (a file the programs replace gives its old blocks back), until
# space returns.
keep_full() {
  : >"$WORK/keep-full"
  (
    n=0
    while [ -e "$WORK/keep-full" ]; do
      if [ "$(free_blocks)" != 0 ]; then
        n=$((n + 1))
        dd if=/dev/zero of="$DISK/filler-$n" bs=4k >/dev/null 2>&1
      fi
      sleep 0.05  # the filler's step: it looks for blocks given back
    done
  ) &
  FILL_PID=$!
  wait_for 10 disk_full
}
space_returns() {
  rm -f "$WORK/keep-full"
  wait "$FILL_PID" 2>/dev/null
  FILL_PID=
  rm -f "$DISK"/filler-*
}
disk_full() { [ "$(free_blocks)" = 0 ]; }
# Lines of the clock's log that keep a run record the disk refused.
kept_lines() {
  local n
  n=$(grep -c "run record of \"deck.txt\" not written at the end of its run" "$LOG" 2>/dev/null)
  echo "${n:-0}"
}
# Lines of the clock's log that give a run record of the deck up.
given_up_lines() {
  local n
  n=$(grep -c "run record of \"deck.txt\" given up" "$LOG" 2>/dev/null)
  echo "${n:-0}"
}
# The log line's time of its first line holding TEXT, in ms.
log_ms() {
  local at
  at=$(grep -m1 -F "$1" "$LOG" | cut -c1-23)
  [ -n "$at" ] && date -d "$at" +%s%3N
}
SHOW_TITLE='幻灯片放映'
FRAME_TITLE='^deck.txt - PowerPoint$'

# play NAME: zorvia-host plays deck.txt as PowerPoint, shows it once the clock
# is up and quits once the test has touched $WORK/NAME-done. True when the
# show runs with its clock counting (TAVREL_PID).
play() {
  printf '%s\n' "open $WORK/deck.txt" "await $WORK/$1-begin" show "await $WORK/$1-done" quit >"$WORK/$1.txt"
  QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as powerpoint --script "$WORK/$1.txt" >"$OUT/$1-host.log" 2>&1 &
  HOST_PID=$!
  wait_for 60 has_host_window "$FRAME_TITLE" || { fail "$1: the host opened the presentation"; return 1; }
  if ! show_addin_clock; then
    # A clock that looked before the presentation was open ended at once.
    QT_QPA_PLATFORM=xcb "$ZORVIA_HOME/tavrel" >"$OUT/$1-tavrel.log" 2>&1 &
    show_addin_clock || { fail "$1: tavrel came up"; return 1; }
  fi
  : >"$WORK/$1-begin"
  wait_for 30 show_published || { fail "$1: the show was published"; return 1; }
  wait_for 60 run_started || { fail "$1: the clock took the show up"; show_state >"$OUT/$1-no-run.txt"; return 1; }
  return 0
}

# close_end_box NAME: the add-in's end box over the show, closed by Enter;
# then the show window goes.
close_end_box() {
  if ! wait_for 60 has_host_window '^Zorvia$'; then
    fail "$1: the end box at time-out"
    show_shot "$OUT/$1-no-end-box.png"
    show_state >"$OUT/$1-no-end-box.txt"
    return 1
  fi
  close_host_box '^Zorvia$'
  pass "$1: the end box at time-out"
  wait_for 30 no_host_window "$SHOW_TITLE" && pass "$1: the show window closed" || fail "$1: the show window closed"
}

# quit_host NAME: lets the host's script quit; the host ends with status 0.
# QUIT_ASKED_MS: when its script was let go on to quit; QUIT_MS: when its
# process was seen gone (a sanitized host checks for leaks first).
quit_host() {
  QUIT_ASKED_MS=$(show_now_ms)
  : >"$WORK/$1-done"
  wait_for 60 host_ended && pass "$1: the host quit" || fail "$1: the host quit"
  QUIT_MS=$(show_now_ms)
  wait "$HOST_PID" 2>/dev/null
  local rc=$?
  HOST_PID=
  [ "$rc" = 0 ] && pass "$1: host exit status 0" || fail "$1: host exit status $rc"
}

# clock_gone NAME WHAT: waits for the clock's process to end. A sanitized
# clock checks for leaks as it exits, which takes long on a busy machine:
# the wait is generous.
clock_gone() {
  if wait_for 240 tavrel_ended; then
    pass "$1: the clock ended $2"
    TAVREL_PID=
    GONE_MS=$(show_now_ms)
    return 0
  fi
  fail "$1: the clock ended $2"
  show_state >"$OUT/$1-clock-left.txt"
  return 1
}

# not_lost NAME ROWS GIVEN: once space has returned, the run is in the
# statistics (one row more than ROWS) or the log gave it up once more than
# GIVEN, with its values; never both, never neither.
recorded_or_given_up() { [ "$(show_records)" -gt "$1" ] || [ "$(given_up_lines)" -gt "$2" ]; }
not_lost() {
  local rows given
  if ! wait_for 30 recorded_or_given_up "$2" "$3"; then
    fail "$1: the run recorded or given up in the log"
    return
  fi
  sleep 1  # the other outcome, which must not come, would have come by now
  rows=$(show_records)
  given=$(given_up_lines)
  sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" >"$OUT/$1-timesum.txt" 2>&1
  if [ "$rows" = $(($2 + 1)) ] && [ "$given" = "$3" ]; then
    pass "$1: the run is recorded once"
  elif [ "$rows" = "$2" ] && [ "$given" = $(($3 + 1)) ] &&
    grep "given up" "$LOG" | tail -1 | grep -q "timesum row ID=.* use_time=00:00:1[0-9] .*filename=deck.txt"; then
    pass "$1: the log gave the run record up once, with its values"
  else
    fail "$1: the run recorded once or given up once (rows $2 -> $rows, lines given up $3 -> $given)"
  fi
}

# full_show NAME: the show until its end box is closed, the disk kept full
# from the moment the clock has taken the show up.
full_show() {
  play "$1" || return 1
  keep_full && pass "$1: the disk is full during the show" || fail "$1: the disk is full during the show"
  close_end_box "$1"
  show_state >"$OUT/$1-ended.txt"
  # What follows is only about a run whose end met the full disk.
  [ "$(kept_lines)" -gt "$KEPT_BEFORE" ] && pass "$1: the run's end met the full disk" ||
    fail "$1: the run's end met the full disk (the clock's log keeps no record)"
}

# end_of_phase: whatever is still running of a phase goes.
end_of_phase() {
  [ -n "$FILL_PID" ] && space_returns
  [ -n "${HOST_PID:-}" ] && { kill "$HOST_PID" 2>/dev/null; wait "$HOST_PID" 2>/dev/null; HOST_PID=; }
  [ -n "${TAVREL_PID:-}" ] && { kill "$TAVREL_PID" 2>/dev/null; wait_for 240 tavrel_ended; TAVREL_PID=; }
}

# Long enough that the disk is full before the time-out on a busy machine
# (filling it takes a moment; the run given up in the log has used 10 s or
# more).
show_write_settings 12 4 3 2 1
reg_dword "$VELMORA" handmode 0

# ---- the host quits on the full disk -------------------------------------------
rows_before=$(show_records)
given_before=$(given_up_lines)
KEPT_BEFORE=$(kept_lines)
if full_show full; then
  [ "$(reg_get "$VELMORA" exitpptpd)" = 0x1 ] && echo "full: the show's end never reached the store (exitpptpd 1)"
  quit_host full
  if clock_gone full "after its presentation program quit, on the full disk"; then
    ends_ms=$(log_ms "the clock ends")
    [ -z "$ends_ms" ] && ends_ms=$(log_ms "the clock records the run and ends")
    echo "full: from the host's quit to the clock's end line $(( ${ends_ms:-0} - QUIT_ASKED_MS )) ms, to its" \
      "process gone $((GONE_MS - QUIT_ASKED_MS)) ms; host process gone to clock process gone $((GONE_MS - QUIT_MS)) ms" \
      "(load: $(cut -d' ' -f1-3 /proc/loadavg))"
  fi
  space_returns
  not_lost full "$rows_before" "$given_before"
  show_state >"$OUT/full-after.txt"
fi
end_of_phase

# ---- a logout on the full disk ---------------------------------------------------
rows_before=$(show_records)
given_before=$(given_up_lines)
KEPT_BEFORE=$(kept_lines)
if full_show logout; then
  kill -TERM "$TAVREL_PID"
  clock_gone logout "when asked to (SIGTERM), on the full disk"
  grep -q "asked to end (SIGTERM or SIGHUP)" "$LOG" && pass "logout: the log says why the clock ended" ||
    fail "logout: the log says why the clock ended"
  space_returns
  not_lost logout "$rows_before" "$given_before"
  quit_host logout
fi
end_of_phase

# ---- the next show, with space -------------------------------------------------
# What the full disk left in the store does not disturb the next show: it is
# timed, recorded once, and its end leaves no run value.
rows_before=$(show_records)
if play next; then
  close_end_box next
  quit_host next
  clock_gone next "with the host"
  rows=$(show_records)
  [ "$rows" = $((rows_before + 1)) ] && pass "next: the show is recorded once" ||
    fail "next: the show is recorded once (rows before $rows_before, now $rows)"
  left=$(show_leftovers)
  [ -z "$left" ] && pass "next: no run value left" || fail "next: no run value left: $left"
fi
end_of_phase

cp "$LOG" "$OUT/tavrel.log" 2>/dev/null
echo "screenshots and logs: $OUT"
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

#!/usr/bin/env bash
# The clock's window thread makes no file-system call that can wait for the
# disk while it counts: the real clock, started by the add-in in zorvia-host,
# runs a short show under strace, the add-in's button asks for the face in
# the middle of it, the add-in ends the show at time-out, and from the first
# remaining time written beside the window thread to the last but a moment,
# the window thread opens, closes, writes, renames, removes and syncs no
# regular file.
#   window_thread_io_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-window-thread-io
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

failures=0
show_init
rm -rf "$OUT" && mkdir -p "$OUT"
command -v strace >/dev/null || { echo "strace is missing"; exit 1; }

DURATION=8
show_addin_home "$WORK" powerpoint || { fail "registration"; exit 1; }
# The add-in starts the clock from its folder: there, under strace.
rm "$ZORVIA_HOME/tavrel"
printf '#!/bin/sh\nexec strace -f -tt -y -e trace=%%file,%%desc -o "%s/strace-$$.txt" "%s/tavrel" "$@"\n' \
  "$OUT" "$BIN" >"$ZORVIA_HOME/tavrel"
chmod +x "$ZORVIA_HOME/tavrel"
show_write_settings "$DURATION" 6 4 2 1
# At time-out the add-in ends the show, without its end box: a modal box in
# the host holds the host's script, and nobody is there to close it.
reg_sz "$VELMORA" checkvalue "11110000011011101110111110"
reg_dword "$VELMORA" handmode 0
# The extended screen's reminder banner reads Config.ini as it comes up.
reg_dword "$VELMORA" second_screen 0
printf 'one\ntwo\n' >"$WORK/deck.txt"
go() { : >"$WORK/$1"; }
cat >"$WORK/script.txt" <<SCRIPT
open $WORK/deck.txt
await $WORK/begin
show
await $WORK/quit
quit
SCRIPT

show_start_xvfb || exit 1
QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as powerpoint --script "$WORK/script.txt" >"$OUT/host.log" 2>&1 &
HOST_PID=$!
deck_open() { [ -n "$(host_window 'deck\.txt')" ]; }
wait_for 60 deck_open || { fail "the host opened the presentation"; exit 1; }
# The show begins once a clock is up. The add-in starts one as it connects;
# one that looked before the presentation was open has ended, having nothing
# to time, and is started as a user starts it. (Under strace the clock takes
# long to come up, and the add-in finds it by its lock alone, the file it
# starts being the script above, which no process runs: begun before the
# lock is taken, the show would have the add-in start a second clock, which
# ends at once, and find no clock when its own count starts, which then
# stops, so the show would never end at time-out.)
clock_up() { [ "$(reg_get "$VELMORA" clockopen)" = True ]; }
# The clocks of this run only (the script above, then strace): others may
# run beside it.
clock_gone() { ! pgrep -f "^/bin/sh $ZORVIA_HOME/tavrel|^strace .* -o $OUT/strace-" >/dev/null; }
clock_up_or_gone() { clock_up || clock_gone; }
wait_for 30 clock_up_or_gone
if ! clock_up; then
  QT_QPA_PLATFORM=xcb "$ZORVIA_HOME/tavrel" >"$OUT/tavrel.log" 2>&1 &
  wait_for 30 clock_up || { fail "a clock came up"; exit 1; }
fi
go begin
published() { [ -n "$(reg_get "$VELMORA" time)" ]; }
wait_for 30 published || fail "the remaining time published"
sleep 2
# What the add-in's button writes while the clock runs. The faces look for
# it at ticks whose count falls on whole five milliseconds, which a tick on
# time does not read: a look may come in the count or not, and the run's
# clean-up takes it at the latest.
"$BIN/zorvia-reg" add "$VELMORA" /v timershow /t REG_SZ /d True /f >/dev/null
records_at_least() { [ "$(show_records)" -ge 1 ]; }
wait_for $((DURATION + 30)) records_at_least || fail "the run recorded at time-out"
request_taken() { [ -z "$(reg_get "$VELMORA" timershow)" ]; }
wait_for 10 request_taken && pass "the request to show the face taken" || fail "the request to show the face taken"
show_ended() { [ -z "$(host_window '幻灯片放映')" ]; }
wait_for 30 show_ended && pass "the add-in ended the show at time-out" || fail "the add-in ended the show at time-out"
go quit
if wait_for 30 host_ended; then
  wait "$HOST_PID" 2>/dev/null
  host_status=$?
  HOST_PID=
  # A script line the host could not play ends it with status 2.
  [ "$host_status" = 0 ] || fail "the host played its script (exit status $host_status)"
else
  fail "the host quit"
fi
wait_for 30 clock_gone || fail "the clock ended"

# The clock that ran the show: the trace whose other threads wrote the
# remaining time (the add-in may start one before the presentation is open,
# which ends at once).
trace=
for f in "$OUT"/strace-*.txt; do
  grep -q 'rename(.*TimeData\.db\.tmp-' "$f" && trace=$f
done
[ -n "$trace" ] || { fail "a trace of the counting clock"; exit 1; }
main=$(awk 'NR == 1 {print $1}' "$trace")
# The count: from a second after the first remaining time written beside
# the window thread (the run's start, with the look-up of the show's first
# slide, is not the count's) to half a second before the last (the
# time-out's own tick ends the run on the window thread: the record and the
# clean-up are not the count's either).
read -r from to < <(awk -v m="$main" '
  function at(s) { return sprintf("%02d:%02d:%09.6f", int(s / 3600), int(s % 3600 / 60), s - int(s / 60) * 60) }
  function secs(t, a) { split(t, a, ":"); return a[1] * 3600 + a[2] * 60 + a[3] }
  $1 != m && /rename\(.*TimeData\.db\.tmp-/ {t = $2; if (!f) f = t}
  END {print at(secs(f) + 1), at(secs(t) - 0.5)}' "$trace")
echo "the count in the trace: $from to $to (window thread $main)"
awk -v m="$main" -v f="$from" -v t="$to" '$1 == m && $2 >= f && $2 <= t' "$trace" >"$OUT/window-thread.txt"
# Calls on a regular file's name or descriptor (sockets, pipes, event
# descriptors, the X server's shared memory and /proc are no disk's).
grep -E '(open|openat|creat|close|write|pwrite64|writev|rename|renameat2?|unlink|unlinkat|fsync|fdatasync|ftruncate)\(' \
  "$OUT/window-thread.txt" | grep -vE '<(socket:|pipe:|anon_inode:|/memfd:|/dev/|/proc/|/sys/)|"/(proc|sys|dev)/' \
  >"$OUT/window-thread-files.txt"
if [ -s "$OUT/window-thread-files.txt" ]; then
  fail "no file opened, closed or written by the window thread while it counts: $(wc -l <"$OUT/window-thread-files.txt") calls"
  head -20 "$OUT/window-thread-files.txt"
else
  pass "no file opened, closed or written by the window thread while it counts ($(wc -l <"$OUT/window-thread.txt") calls traced)"
fi

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

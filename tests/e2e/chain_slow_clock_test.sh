#!/usr/bin/env bash
# A presentation with two chained clocks in zorvia-host: clock A from slide 1,
# clock B from slide 3. The show reaches slide 3 while A counts, so the
# add-in shows its end box; while the box is up the clock ends A, and it
# starts B once the box is closed. The clock is stopped (SIGSTOP) from before
# the box is closed until seconds after, so it looks at the add-in's close
# signal only long after the add-in has gone on to its next countdown: the
# signal must still be there, B's face must come and count, and both runs
# must be recorded, A's from slide 1 and B's from slide 3.
#   chain_slow_clock_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-chain-slow-clock
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

failures=0
show_init
# A clock left stopped would never take the SIGTERM of the clean-up.
trap '[ -n "$TAVREL_PID" ] && kill -CONT "$TAVREL_PID" 2>/dev/null; show_cleanup' EXIT
rm -rf "$OUT" && mkdir -p "$OUT"

host_window() { xdotool search --all --onlyvisible --pid "$HOST_PID" --name "$1" 2>/dev/null | head -1; }
has_host_window() { [ -n "$(host_window "$1")" ]; }
no_host_window() { [ -z "$(host_window "$1")" ]; }
show_published() { [ -n "$(reg_get "$VELMORA" exitpptpd)" ]; }
records_at_least() { [ "$(show_records)" -ge "$1" ]; }
face_on_primary() { show_face_on 0 1280; }
no_face_on_primary() { ! show_face_on 0 1280; }
BOX_TITLE='^Zorvia$'
SHOW_TITLE='幻灯片放映'
FRAME_TITLE='^deck.txt - PowerPoint$'

# keep_state NAME: the screen and the run values when a step does not come.
keep_state() {
  show_shot "$OUT/$1.png"
  show_state >"$OUT/$1.txt"
  reg_get "$VELMORA" EndEventclose | sed 's/^/Velmora\\EndEventclose=/' >>"$OUT/$1.txt"
  reg_get "$RIR" secondclockstart | sed 's/^/RIRorividez\\secondclockstart=/' >>"$OUT/$1.txt"
  sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" >>"$OUT/$1.txt" 2>&1
}

# finish: lets the host's script run to its quit and ends the test.
finish() {
  : >"$WORK/end"
  : >"$WORK/done"
  if [ -n "${HOST_PID:-}" ]; then
    wait_for 60 bash -c "! kill -0 $HOST_PID 2>/dev/null" || kill "$HOST_PID" 2>/dev/null
    wait "$HOST_PID" 2>/dev/null
    HOST_PID=
  fi
  sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" >"$OUT/timesum.txt" 2>&1
  echo "screenshots and logs: $OUT"
  [ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
  exit "$failures"
}

show_addin_home "$WORK" powerpoint || { fail "registration"; exit 1; }
printf '季度回顾\n议程\n数字\n计划\n谢谢\n' >"$WORK/deck.txt"

# The stored settings, then the sequence for deck.txt: A (10 s, reminders at
# 60, 30 and 5 s left, the glass face) from slide 1 and B (15 s, the crystal
# face) from slide 3, each with the add-in's box at its end; second_Record 0,
# the clock that runs out counts on.
show_write_settings 10 60 30 5 1
reg_dword "$VELMORA" handmode 0
reg_dword "$VELMORA" second_Record 0
preset() {
  sqlite3 "$ZORVIA_HOME/testData.db" "insert into clocksetting values ($1, '$2', '', '', '$3', 60, 30, 5,
    '11110000011011101111111110', '10001', 1, '', 0, 0, '', 3,
    'start.wav\\Timeout.wav\\Timeout.wav\\Timeout.wav\\Stop.wav', '讲课', 'Zorvia', '时间到!', 'Trebuchet MS',
    '$4', '', 30, '16711680', '255')"
}
preset 1 A 00:00:10 120080 && preset 2 B 00:00:15 020080 &&
  sqlite3 "$ZORVIA_HOME/testData.db" "insert into twoclock values (1, 'deck.txt', 'A', ''), (3, 'deck.txt', 'B', '')" ||
  { fail "the presets and the sequence stored"; exit 1; }

show_start_xvfb || exit 1

printf '%s\n' "open $WORK/deck.txt" "await $WORK/begin" show "await $WORK/slide3" "goto 3" \
  "await $WORK/end" end "await $WORK/done" quit >"$WORK/host.txt"
QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as powerpoint --script "$WORK/host.txt" >"$OUT/host.log" 2>&1 &
HOST_PID=$!
wait_for 60 has_host_window "$FRAME_TITLE" || { fail "the host opened the presentation"; finish; }
# The add-in starts the clock as it connects; one that looked before the
# presentation was open has ended, and is started as a user starts it.
if ! show_addin_clock; then
  QT_QPA_PLATFORM=xcb "$ZORVIA_HOME/tavrel" >"$OUT/tavrel.log" 2>&1 &
  show_addin_clock || { fail "tavrel came up"; finish; }
fi
: >"$WORK/begin"
wait_for 30 show_published || { fail "the show was published"; keep_state no-show; finish; }

# A counts; a few seconds in, the show goes to slide 3.
if wait_for 60 face_on_primary; then
  pass "A's face"
else
  fail "A's face"
  keep_state no-first-face
fi
sleep 3
: >"$WORK/slide3"

# The add-in's box at slide 3, held while the clock ends A and records it.
if ! wait_for 60 has_host_window "$BOX_TITLE"; then
  fail "the end box at slide 3"
  keep_state no-end-box
  finish
fi
pass "the end box at slide 3"
wait_for 60 records_at_least 1 && pass "A recorded while the box is up" ||
  { fail "A recorded while the box is up"; keep_state no-first-record; }
wait_for 30 no_face_on_primary && pass "A's face gone while the box is up" ||
  { fail "A's face gone while the box is up"; keep_state first-face-stays; }
show_shot "$OUT/end-box.png"

# The box closed while the clock is stopped, which stays stopped well past
# the add-in's next countdown tick (it ticks every half second).
kill -STOP "$TAVREL_PID"
for _ in $(seq 20); do
  has_host_window "$BOX_TITLE" || break
  show_press_return "$(host_window "$BOX_TITLE")"
  sleep 0.5
done
if no_host_window "$BOX_TITLE"; then pass "the end box closed"; else fail "the end box closed"; fi
sleep 6
kill -CONT "$TAVREL_PID"

# B: its face comes and counts, and it is recorded when the show ends.
if wait_for 60 face_on_primary; then
  pass "B's face after the box"
  face=$(show_visible_windows | awk '$3 > 1 && $4 > 1 && $1 >= 0 && $1 < 1280 && $2 >= 0 && $2 < 800 {print; exit}')
  read -r fx fy fw fh <<<"$face"
  show_shot "$OUT/second-face.png"
  if wait_for 30 show_area_changed "$OUT/second-face.png" "$OUT/second-face-later.png" "${fw}x${fh}+${fx}+${fy}"; then
    pass "B's face counts"
  else
    fail "B's face counts"
    keep_state second-face-still
  fi
else
  fail "B's face after the box"
  keep_state no-second-face
fi
: >"$WORK/end"
if wait_for 60 records_at_least 2; then
  rows=$(sqlite3 -separator ' ' "$ZORVIA_HOME/testData.db" "select ID, set_time, filename from timesum order by ID_auto")
  expected=$'1 00:00:10 deck.txt\n3 00:00:15 deck.txt'
  [ "$rows" = "$expected" ] && pass "A's run from slide 1 and B's from slide 3 recorded" ||
    fail "A's run from slide 1 and B's from slide 3 recorded (rows: $(tr '\n' ';' <<<"$rows"))"
else
  fail "B recorded (rows: $(show_records))"
  keep_state no-second-record
fi
finish

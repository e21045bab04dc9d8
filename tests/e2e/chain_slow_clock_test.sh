#!/usr/bin/env bash
# A presentation with two chained clocks in zorvia-host: clock A from slide 1,
# clock B from slide 3, each ending with the add-in's end box. The box comes
# up, the clock ends A while it is held, and the clock is stopped (SIGSTOP)
# from before the box is closed until seconds after, so it looks at the
# add-in's close signal only long after the add-in has gone on. Once it goes
# on, B's face must come and count, and both runs must be recorded.
# Two ways to the box (second_Record):
#   slide     0: the show reaches slide 3 while A counts; the box comes at
#                once, and the add-in stays on the slide where B begins;
#   time-out  2: the show stays on slide 1; at A's time-out the clock ends A
#                and the add-in shows its box, then starts its next countdown
#                at once.
#   chain_slow_clock_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT_ALL=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-chain-slow-clock
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

failures=0
show_init
# A clock left stopped would never take the SIGTERM of the clean-up.
trap '[ -n "$TAVREL_PID" ] && kill -CONT "$TAVREL_PID" 2>/dev/null; show_cleanup' EXIT
rm -rf "$OUT_ALL" && mkdir -p "$OUT_ALL"

host_window() { xdotool search --all --onlyvisible --pid "$HOST_PID" --name "$1" 2>/dev/null | head -1; }
has_host_window() { [ -n "$(host_window "$1")" ]; }
no_host_window() { [ -z "$(host_window "$1")" ]; }
host_ended() { ! kill -0 "$HOST_PID" 2>/dev/null; }
show_published() { [ -n "$(reg_get "$VELMORA" exitpptpd)" ]; }
records_at_least() { [ "$(show_records)" -ge "$1" ]; }
face_on_primary() { show_face_on 0 1280; }
box_closed_signalled() { [ "$(reg_get "$VELMORA" EndEventclose)" = True ]; }
no_face_on_primary() { ! show_face_on 0 1280; }
BOX_TITLE='^Zorvia$'
FRAME_TITLE='^deck.txt - PowerPoint$'

# close_box: the add-in's box over the show, closed by Enter.
close_box() {
  local _
  for _ in $(seq 20); do
    has_host_window "$BOX_TITLE" || return 0
    show_press_return "$(host_window "$BOX_TITLE")"
    wait_for 2 no_host_window "$BOX_TITLE"
  done
  no_host_window "$BOX_TITLE"
}

# keep_state NAME: the screen and the run values when a step does not come.
keep_state() {
  show_shot "$OUT/$1.png"
  {
    show_state
    echo "Velmora\\EndEventclose=$(reg_get "$VELMORA" EndEventclose)"
    echo "RIRorividez\\secondclockstart=$(reg_get "$RIR" secondclockstart)"
    echo "RIRorividez\\currentpage=$(reg_get "$RIR" currentpage)"
    sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" 2>&1
  } >"$OUT/$1.txt"
}

# end_run: lets the host's script run to its quit, and the clock end.
end_run() {
  : >"$HOME_DIR/end"
  : >"$HOME_DIR/done"
  wait_for 60 host_ended || kill "$HOST_PID" 2>/dev/null
  wait "$HOST_PID" 2>/dev/null
  HOST_PID=
  kill -CONT "$TAVREL_PID" 2>/dev/null
  wait_for 30 bash -c "! kill -0 $TAVREL_PID 2>/dev/null" || kill "$TAVREL_PID" 2>/dev/null
  TAVREL_PID=
  sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" >"$OUT/timesum.txt" 2>&1
}

# preset ID NAME DURATION FONTSELECT: a preset of the library as the settings
# program stores it, reminders at 60, 30 and 5 s left, the show ended at its
# time-out with the add-in's box.
preset() {
  sqlite3 "$ZORVIA_HOME/testData.db" "insert into clocksetting values ($1, '$2', '', '', '$3', 60, 30, 5,
    '11110000011011101111111110', '10001', 1, '', 0, 0, '', 3,
    'start.wav\\Timeout.wav\\Timeout.wav\\Timeout.wav\\Stop.wav', '讲课', 'Zorvia', '时间到!', 'Trebuchet MS',
    '$4', '', 30, '16711680', '255')"
}

show_start_xvfb || exit 1

# run_case NAME SECOND_RECORD GOTO B_SLIDE A_SECONDS: one show; GOTO "yes"
# moves it to slide 3 while A counts; B's record names the slide B began on.
# A lasts A_SECONDS, B 10 s.
run_case() {
  local name=$1 second_record=$2 go=$3 b_slide=$4 a_secs=$5 b_secs=10
  OUT=$OUT_ALL/$name
  HOME_DIR=$WORK/$name
  mkdir -p "$OUT" "$HOME_DIR"
  show_addin_home "$HOME_DIR" powerpoint || { fail "$name: registration"; return; }
  printf '季度回顾\n议程\n数字\n计划\n谢谢\n' >"$HOME_DIR/deck.txt"
  # A (the glass face) from slide 1 and B (the crystal face) from slide 3.
  show_write_settings "$a_secs" 60 30 5 1
  reg_dword "$VELMORA" handmode 0
  reg_dword "$VELMORA" second_Record "$second_record"
  preset 1 A "00:00:$(printf %02d "$a_secs")" 120080 && preset 2 B "00:00:$b_secs" 020080 &&
    sqlite3 "$ZORVIA_HOME/testData.db" "insert into twoclock values (1, 'deck.txt', 'A', ''), (3, 'deck.txt', 'B', '')" ||
    { fail "$name: the presets and the sequence stored"; return; }

  local script=("open $HOME_DIR/deck.txt" "await $HOME_DIR/begin" show)
  [ "$go" = yes ] && script+=("await $HOME_DIR/slide3" "goto 3")
  script+=("await $HOME_DIR/end" end "await $HOME_DIR/done" quit)
  printf '%s\n' "${script[@]}" >"$HOME_DIR/host.txt"
  QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as powerpoint --script "$HOME_DIR/host.txt" >"$OUT/host.log" 2>&1 &
  HOST_PID=$!
  wait_for 60 has_host_window "$FRAME_TITLE" || { fail "$name: the host opened the presentation"; end_run; return; }
  # The add-in starts the clock as it connects; one that looked before the
  # presentation was open has ended, and is started as a user starts it.
  if ! show_addin_clock; then
    QT_QPA_PLATFORM=xcb "$ZORVIA_HOME/tavrel" >"$OUT/tavrel.log" 2>&1 &
    show_addin_clock || { fail "$name: tavrel came up"; end_run; return; }
  fi
  : >"$HOME_DIR/begin"
  wait_for 30 show_published || { fail "$name: the show was published"; keep_state no-show; end_run; return; }

  # A counts on past its time-out here; at a time-out that ends it, a slow
  # look could come after its end (its record shows it ran). A counts a
  # second on its face before the show moves on, well within its time.
  if [ "$go" = yes ]; then
    wait_for 60 face_on_primary && pass "$name: A's face" || { fail "$name: A's face"; keep_state no-first-face; }
    # A's face changes twice: drawn, and then a second counted at least.
    read -r ax ay aw ah <<<"$(show_wait_face 1280)"
    for _ in 1 2; do
      screen_mark "${aw:-1}x${ah:-1}+${ax:-0}+${ay:-0}" && wait_for 30 screen_changed || note "$name: A counts a second"
    done
    : >"$HOME_DIR/slide3"
  fi

  # The box, held while the clock ends A and records it.
  if ! wait_for 60 has_host_window "$BOX_TITLE"; then
    fail "$name: the end box"
    keep_state no-end-box
    end_run
    return
  fi
  pass "$name: the end box"
  wait_for 60 records_at_least 1 && pass "$name: A recorded while the box is up" ||
    { fail "$name: A recorded while the box is up"; keep_state no-first-record; }
  wait_for 30 no_face_on_primary && pass "$name: A's face gone while the box is up" ||
    { fail "$name: A's face gone while the box is up"; keep_state first-face-stays; }
  show_shot "$OUT/end-box.png"

  # The box closed while the clock is stopped, which stays stopped well past
  # the add-in's next ticks (every 300 and 500 ms): the add-in signals the
  # box's close (EndEventclose) as it goes on, and the clock then stays
  # stopped for four of its slower ticks more. (A store the stopped clock
  # holds locked sends the signal to the INI file instead: then the wait
  # ends after 10 s.)
  kill -STOP "$TAVREL_PID"
  close_box && pass "$name: the end box closed" || fail "$name: the end box closed"
  wait_for 10 box_closed_signalled
  sleep 2  # the clock stays stopped past the add-in's ticks: the slow machine is what is tried
  # B's face, timed by show-probe from the moment the clock goes on (a look
  # every 2 ms, where a shell poll may take seconds on a busy machine and
  # miss a short clock): its first look, then each change to a count not
  # shown before, until two have been seen (or 40 s have passed).
  local zero_us seen
  zero_us=$(python3 -c 'import time; print(int(time.monotonic() * 1e6))')
  kill -CONT "$TAVREL_PID"
  show_probe --seconds "$TAVREL_PID" "$zero_us" 40 "$b_secs" 2 >"$OUT/second-clock-seconds.txt" 2>&1
  if grep -q '^first_look_ms' "$OUT/second-clock-seconds.txt"; then
    pass "$name: B's face after the box"
    # Two changes after the first look: three counts shown.
    seen=$(awk '$1 == "late_ms" && $2 == "worst" {print $7}' "$OUT/second-clock-seconds.txt")
    [ "${seen:-0}" -ge 2 ] && pass "$name: B's face counts" ||
      { fail "$name: B's face counts (changes seen: ${seen:-none})"; keep_state second-face-still; }
  else
    fail "$name: B's face after the box"
    keep_state no-second-face
  fi
  # B runs out with the add-in's box: closed, and the show ends.
  wait_for 60 has_host_window "$BOX_TITLE"
  close_box
  : >"$HOME_DIR/end"
  if wait_for 60 records_at_least 2; then
    local rows expected
    rows=$(sqlite3 -separator ' ' "$ZORVIA_HOME/testData.db" "select ID, set_time, filename from timesum order by ID_auto")
    expected="1 00:00:$(printf %02d "$a_secs") deck.txt"$'\n'"$b_slide 00:00:$b_secs deck.txt"
    [ "$rows" = "$expected" ] && pass "$name: A's run from slide 1 and B's from slide $b_slide recorded" ||
      fail "$name: A's run from slide 1 and B's from slide $b_slide recorded (rows: $(tr '\n' ';' <<<"$rows"))"
  else
    fail "$name: B recorded (rows: $(show_records))"
    keep_state no-second-record
  fi
  end_run
}

# NAME SECOND_RECORD GOTO B_SLIDE A_SECONDS: A's 10 s leave room for its face
# and the move to slide 3 on a busy machine; at A's time-out the 6 s are
# waited for whole.
for c in "slide 0 yes 3 10" "time-out 2 no 1 6"; do
  # shellcheck disable=SC2086
  run_case $c
done

echo "screenshots and logs: $OUT_ALL"
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

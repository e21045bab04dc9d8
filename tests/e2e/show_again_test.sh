#!/usr/bin/env bash
# A show ended and begun again at once, through the real host, add-in and
# clock: the host's script ends a 3-second show and begins the next one 0,
# 50 and 200 ms later (0: Esc and F5 in one go), and ends that one after 4
# seconds. Each pair leaves two timesum rows: the first run with the time it
# ran, the second timed from its own start, not from the first one's. The
# host's script awaits each pair's turn until the last pair is recorded.
#   show_again_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-show-again
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_test_init "$OUT"
HOST_PID=
trap '[ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null; show_test_cleanup' EXIT

show_addin_home "$WORK" powerpoint || { fail "registration"; exit 1; }
# 30 s with the count going on at time-out: none of these shows reaches it.
show_write_settings 30 4 3 2 0
reg_dword "$VELMORA" handmode 0
printf '季度回顾\n议程\n谢谢\n' >"$WORK/deck.txt"

GAPS=(0 50 200)
{
  echo "open $WORK/deck.txt"
  for gap in "${GAPS[@]}"; do
    echo "await $WORK/pair-$gap"
    echo "show"
    # The first begin starts the clock, which a busy machine may take
    # seconds to bring up: the first show lasts its 3 s from then on, so
    # that the clock has seen it before it ends.
    [ "$gap" = "${GAPS[0]}" ] && echo "await $WORK/clock-up"
    echo "wait 3000"; echo "end"
    [ "$gap" -gt 0 ] && echo "wait $gap"
    echo "show"; echo "wait 4000"; echo "end"
  done
  echo "await $WORK/quit"
  echo "quit"
} >"$WORK/script.txt"

show_start_xvfb || exit 1
QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as powerpoint --script "$WORK/script.txt" >"$OUT/host.log" 2>&1 &
HOST_PID=$!
deck_open() { [ -n "$(xdotool search --all --onlyvisible --pid "$HOST_PID" --name 'deck\.txt' 2>/dev/null | head -1)" ]; }
rows_at_least() { [ "$(show_records)" -ge "$1" ]; }
values_gone() { [ -z "$(reg_get "$VELMORA" pptname)" ] && [ -z "$(reg_get "$VELMORA" exitpptpd)" ]; }
# seconds HH:MM:SS
seconds() { awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }' <<<"$1"; }
# What show N (1 for the first) really lasted, in milliseconds, from the
# moments the host's log gives for its begin and its end: a busy machine
# stretches the script's waits.
show_ms() {
  local stamps
  mapfile -t stamps < <(grep -E 'zorvia-host\[[0-9]+\] info: script line [0-9]+: show (begins|ends)$' "$OUT/host.log" |
    sed -n "$((2 * $1 - 1)),$((2 * $1))p" | cut -d' ' -f1-2)
  [ "${#stamps[@]}" = 2 ] || return 1
  echo $(( ($(date -d "${stamps[1]}" +%s%3N) - $(date -d "${stamps[0]}" +%s%3N)) ))
}
# within SECONDS LOW_MS HIGH_MS: whole seconds within the bounds
within() { [ -n "$1" ] && [ -n "$2" ] && [ $(("$1" * 1000)) -ge "$2" ] && [ $(("$1" * 1000)) -le "$3" ]; }

# The shows begin once the host has the presentation open: a clock that the
# add-in starts before that ends at once, having nothing to time.
wait_for 60 deck_open || { fail "the host opened the presentation"; exit 1; }

clock_up() { [ "$(reg_get "$VELMORA" clockopen)" = "True" ]; }
rows=0
for gap in "${GAPS[@]}"; do
  : >"$WORK/pair-$gap"
  if [ "$gap" = "${GAPS[0]}" ]; then
    wait_for 60 clock_up || fail "the add-in started tavrel"
    : >"$WORK/clock-up"
  fi
  # Both runs recorded: the second one once its show has ended.
  if ! wait_for 60 rows_at_least $((rows + 2)); then
    fail "two timesum rows for the show begun again ${gap} ms after the end (rows: $(( $(show_records) - rows )))"
    break
  fi
  wait_for 30 values_gone || fail "run values gone after the pair with ${gap} ms"
  used=$(sqlite3 "$ZORVIA_HOME/testData.db" \
    "select use_time from timesum order by ID_auto limit 2 offset $rows" 2>/dev/null | tr '\n' ' ')
  read -r first second <<<"$used"
  rows=$((rows + 2))
  first_ms=$(show_ms $((rows - 1))) second_ms=$(show_ms "$rows")
  # What each run used, in whole seconds, against what its show lasted: the
  # clock sees a begin and an end at its polls, up to a second or two late
  # on a busy machine. The first show of all also waits for the clock to
  # come up, which its run does not count. A second run that went on from
  # the first one's count would have used at least the first show's 3 s
  # more than its own show lasted.
  if within "$(seconds "$first")" 2000 $((first_ms + 2000)) &&
    within "$(seconds "$second")" $((second_ms - 2500)) $((second_ms + 2000)); then
    pass "a show begun again ${gap} ms after the end is a run of its own (used: $used; the shows lasted $first_ms and $second_ms ms)"
  else
    fail "each run timed from its own start, ${gap} ms between the shows (used: $used; the shows lasted ${first_ms:-?} and ${second_ms:-?} ms)"
  fi
done
sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" >"$OUT/timesum.txt" 2>&1
[ "$(show_records)" = "$rows" ] || fail "timesum rows: $(show_records), expected $rows"

# Quitting the host disconnects the add-in: tavrel ends.
show_addin_pid || fail "tavrel runs"
: >"$WORK/quit"
host_ended() { ! kill -0 "$HOST_PID" 2>/dev/null; }
wait_for 30 host_ended && pass "the host quit" || fail "the host quit"
wait "$HOST_PID" 2>/dev/null; HOST_PID=
tavrel_ended() { [ -z "$TAVREL_PID" ] || ! kill -0 "$TAVREL_PID" 2>/dev/null; }
wait_for 30 tavrel_ended && { pass "tavrel ended"; TAVREL_PID=; } || fail "tavrel ended after the host quit"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

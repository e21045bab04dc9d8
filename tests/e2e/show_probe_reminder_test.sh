#!/usr/bin/env bash
# show-probe timing the seconds of a face while a reminder's own windows
# come and go beside it: on the glass face a banner, centred at the top and
# wider than the middle of the screen, passes below the face's corner and
# counts its own seconds there (what shows through the face's key pixels is
# the banner, not the face); on the crystal face the pop-up slides in at
# the bottom and counts down. No second is taken from either: every second
# is timed once, in order, and none before it is due.
#   show_probe_reminder_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-show-probe-reminder
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_init
trap 'show_cleanup' EXIT
rm -rf "$OUT" && mkdir -p "$OUT"

show_make_home "$WORK"
# 16 s with a reminder at 12 s left; its windows stay 3 s.
TOTAL=16
show_write_settings "$TOTAL" 12 0 0 0
show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
reg_sz "$VELMORA" dllname 32

# seconds_across_reminder NAME FONTSELECT: one show on that face.
seconds_across_reminder() {
  local name=$1 fontselect=$2
  reg_sz "$VELMORA" Fontselect "$fontselect"
  PROBE_SCREEN_W=1280 "$BIN/show-probe" "$TAVREL_PID" "$name talk.pptx" 5000 13 "$TOTAL" \
    >"$OUT/$name-seconds.txt" 2>"$OUT/$name-probe.err"
  local rc=$?
  [ "$rc" = 0 ] || fail "$name: show-probe timed the seconds (exit $rc: $(cat "$OUT/$name-seconds.txt" "$OUT/$name-probe.err" | tr '\n' ' '))"
  # The seconds timed, in order without a gap, each no earlier than a few
  # milliseconds before it was due (a look of another window taken for the
  # face comes hundreds of milliseconds early, and the face's own change is
  # then passed over).
  awk '
    $1 == "second" {
      if (last != "" && $2 != last - 1) {printf "second %d after %d\n", $2, last; bad = 1}
      if ($4 < -50) {printf "second %d %.1f ms early\n", $2, -$4; bad = 1}
      last = $2; n++
    }
    END {
      if (n < 10) {printf "only %d seconds timed\n", n; bad = 1}
      if (last > 3) {printf "the last second timed is %d\n", last; bad = 1}
      exit bad
    }' "$OUT/$name-seconds.txt" >"$OUT/$name-faults.txt"
  if [ $? = 0 ]; then
    pass "$name: every second timed once, none early, across the reminder"
  else
    fail "$name: seconds across the reminder: $(tr '\n' ';' <"$OUT/$name-faults.txt")"
  fi
  show_end
  # The clock goes back to waiting and puts its face away.
  wait_for 30 face_gone || fail "$name: the face went away after the show"
}
face_gone() { [ -z "$(reg_get "$VELMORA" exitpptpd)" ] && ! show_face_on 0 1280; }

seconds_across_reminder glass 100121
seconds_across_reminder crystal 000121

reg_del "$VELMORA" clockopen
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

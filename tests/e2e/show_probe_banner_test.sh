#!/usr/bin/env bash
# show-probe timing the seconds of a keyed face while a reminder banner,
# centred at the top and wider than the middle of the screen, passes below
# the face's corner and counts its own seconds there: what shows through
# the face's key pixels is the banner, not the face, and no second is taken
# from it. Every second is timed once, in order, and none before it is due.
#   show_probe_banner_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-show-probe-banner
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_init
trap 'show_cleanup' EXIT
rm -rf "$OUT" && mkdir -p "$OUT"

show_make_home "$WORK"
# 16 s with a reminder at 12 s left on the glass face; the banner stays 3 s.
TOTAL=16
show_write_settings "$TOTAL" 12 0 0 0
show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
reg_sz "$VELMORA" dllname 32
sleep 1

PROBE_SCREEN_W=1280 "$BIN/show-probe" "$TAVREL_PID" "Banner talk.pptx" 5000 13 "$TOTAL" >"$OUT/seconds.txt" 2>"$OUT/probe.err"
rc=$?
[ "$rc" = 0 ] || fail "show-probe timed the seconds (exit $rc: $(cat "$OUT/seconds.txt" "$OUT/probe.err" | tr '\n' ' '))"

# The seconds timed, in order without a gap, each no earlier than a few
# milliseconds before it was due (a look of the banner taken for the face
# comes hundreds of milliseconds early, and the face's own change is then
# passed over).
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
  }' "$OUT/seconds.txt" >"$OUT/faults.txt"
if [ $? = 0 ]; then
  pass "every second timed once, none early, across the reminder banner"
else
  fail "seconds across the reminder banner: $(tr '\n' ';' <"$OUT/faults.txt")"
fi

show_end
reg_del "$VELMORA" clockopen
[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

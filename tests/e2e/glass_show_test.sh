#!/usr/bin/env bash
# The road of one timed show through the real clock program on an X server
# with two screens: values written by hand as the add-in writes them, the
# glass face and its twin coming up, the count moving, the run recorded at
# time-out, and the program ending clean when its open flag is deleted.
#   glass_show_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-glass-show
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_init
rm -rf "$OUT" && mkdir -p "$OUT"

DURATION=6
show_make_home "$WORK"
show_write_settings "$DURATION" 4 3 2 1
show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
# The add-in is connected: the clock follows the reported values.
reg_sz "$VELMORA" dllname 32

# show-probe writes the add-in's begin values, pptname last, and times the
# face from that commit.
# How soon is the benchmarks' report; here a face within 10 s passes.
appeared=$(probe_field "$(show_probe "$TAVREL_PID" "Quarterly review.pptx" 10000)" face_ms)
if ms_within "$appeared" 10000; then
  pass "face on the primary screen ${appeared} ms after pptname"
else
  fail "face on the primary screen after pptname (took: ${appeared:-never})"
fi
twin=
wait_for 10 show_face_on 1280 2560 && twin=1
[ -n "$twin" ] && pass "twin on the extended screen" || fail "twin on the extended screen"

show_shot "$OUT/count-1.png"
# Only the face's corner of the primary screen: the digits.
if wait_for 10 show_area_changed "$OUT/count-1.png" "$OUT/count-2.png" 640x300+640+0; then
  pass "the digits changed ($CHANGED_PX pixels)"
else
  fail "the digits changed (differing pixels: ${CHANGED_PX:-none})"
fi
show_visible_windows >"$OUT/windows.txt"

show_one_record $((DURATION + 30)) "$OUT"
show_shot "$OUT/time-out.png"

show_end
wait_for 30 show_put_away || note "the clock put its face away after the show"
show_test_quit
# EndEvent 1: the face cleans up at time-out while the show is still
# recorded, so the add-in's slide values rightly stay (see show-lib.sh).
left=$(show_leftovers)
[ -z "$left" ] && pass "no run-time values left behind" || fail "run-time values left behind: $(echo $left)"

echo "screenshots and log: $OUT"
[ "$failures" = 0 ] || { echo "--- tavrel log"; cat "$OUT/tavrel.log"; exit 1; }

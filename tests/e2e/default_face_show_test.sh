#!/usr/bin/env bash
# A timed show with the default settings record through the real clock
# program on an X server: the face of the record (the crystal face, or with
# "progress" the progress face) comes up, its digits change or the elapsed
# part of its bar grows, and the run is recorded at time-out.
#   default_face_show_test.sh BIN_DIR [OUTPUT_DIR] [crystal|progress]
set -uo pipefail
BIN=$(cd "$1" && pwd)
FACE=${3:-crystal}
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-default-$FACE
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

WORK=$(mktemp -d)
XVFB_PID=
TAVREL_PID=
cleanup() {
  [ -n "$TAVREL_PID" ] && kill "$TAVREL_PID" 2>/dev/null
  xvfb_stop
  rm -rf "$WORK"
}
trap cleanup EXIT
rm -rf "$OUT" && mkdir -p "$OUT"

DURATION=10
show_make_home "$WORK"
if [ "$FACE" = progress ]; then
  show_write_default_settings "$DURATION" 3
else
  show_write_default_settings "$DURATION"
fi
show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
reg_sz "$VELMORA" dllname 32

# show-probe writes the add-in's begin values, pptname last, and times the
# face from that commit.
# How soon is the benchmarks' report; here a face within 10 s passes.
appeared=$(probe_field "$(show_probe "$TAVREL_PID" "Default face.pptx" 10000)" face_ms)
if ms_within "$appeared" 10000; then
  pass "$FACE face on the primary screen ${appeared} ms after pptname"
else
  fail "$FACE face on the primary screen after pptname (took: ${appeared:-never})"
fi
show_visible_windows >"$OUT/windows.txt"

show_shot "$OUT/count-1.png"
if [ "$FACE" = progress ]; then
  # The bar lies 200 twips (13 px) below the top, 2 px high: count its lit
  # pixels in one row.
  bar() { convert "$1" -crop 1280x1+0+14 +repage -threshold 1% -format '%[fx:round(mean*w)]' info: 2>/dev/null; }
  w1=$(bar "$OUT/count-1.png")
  # The bar is the time left: the elapsed part beside it grows.
  bar_shrank() {
    show_shot "$OUT/count-2.png"
    w2=$(bar "$OUT/count-2.png")
    [ -n "$w1" ] && [ -n "$w2" ] && [ "$w2" -lt "$w1" ] && [ "$w2" -gt 0 ]
  }
  if wait_for 10 bar_shrank; then
    pass "the elapsed part grew: the bar went from $w1 to $w2 pixels"
  else
    fail "the elapsed part grew (bar widths: ${w1:-?} and ${w2:-?})"
  fi
else
  # The face's corner of the primary screen: the digits.
  if wait_for 10 show_area_changed "$OUT/count-1.png" "$OUT/count-2.png" 400x80+880+0; then
    pass "the digits changed ($CHANGED_PX pixels)"
  else
    fail "the digits changed (differing pixels: ${CHANGED_PX:-none})"
  fi
  convert "$OUT/count-1.png" -crop 400x80+880+0 +repage -scale 300% "$OUT/face-1.png"
fi

show_one_record $((DURATION + 30)) "$OUT"
show_shot "$OUT/time-out.png"

show_end
wait_for 30 show_put_away || note "the clock put its face away after the show"
show_test_quit

echo "screenshots and log: $OUT"
[ "$failures" = 0 ] || { echo "--- tavrel log"; cat "$OUT/tavrel.log"; exit 1; }

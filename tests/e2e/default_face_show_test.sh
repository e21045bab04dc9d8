#!/usr/bin/env bash
# A timed show with the default settings record through the real clock
# program on an X server: the face of the record (the crystal face, or with
# "progress" the progress face) comes up at once, its digits change or the
# elapsed part of its bar grows every second, and the run is recorded at
# time-out.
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
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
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
sleep 0.5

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
sleep 1
show_shot "$OUT/count-2.png"
if [ "$FACE" = progress ]; then
  # The bar lies 200 twips (13 px) below the top, 2 px high: count its lit
  # pixels in one row.
  bar() { convert "$1" -crop 1280x1+0+14 +repage -threshold 1% -format '%[fx:round(mean*w)]' info: 2>/dev/null; }
  w1=$(bar "$OUT/count-1.png")
  w2=$(bar "$OUT/count-2.png")
  # The bar is the time left: the elapsed part beside it grows.
  if [ -n "$w1" ] && [ -n "$w2" ] && [ "$w2" -lt "$w1" ] && [ "$w2" -gt 0 ]; then
    pass "the elapsed part grew: the bar went from $w1 to $w2 pixels within one second"
  else
    fail "the elapsed part grew within one second (bar widths: ${w1:-?} and ${w2:-?})"
  fi
else
  # The face's corner of the primary screen: the digits.
  diff_px=$(compare -metric AE -extract 400x80+880+0 "$OUT/count-1.png" "$OUT/count-2.png" null: 2>&1 >/dev/null |
    cut -d' ' -f1)
  if [ -n "$diff_px" ] && [ "${diff_px%.*}" -gt 0 ] 2>/dev/null; then
    pass "the digits changed within one second ($diff_px pixels)"
  else
    fail "the digits changed within one second (differing pixels: ${diff_px:-none})"
  fi
  convert "$OUT/count-1.png" -crop 400x80+880+0 +repage -scale 300% "$OUT/face-1.png"
fi

show_one_record $((DURATION + 30)) "$OUT"
show_shot "$OUT/time-out.png"

show_end
sleep 0.5
reg_del "$VELMORA" clockopen
for _ in $(seq 50); do kill -0 "$TAVREL_PID" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$TAVREL_PID" 2>/dev/null; then
  fail "tavrel still runs 5 s after clockopen was deleted"
else
  wait "$TAVREL_PID"
  rc=$?
  TAVREL_PID=
  [ "$rc" = 0 ] && pass "tavrel ended when clockopen was deleted" || fail "tavrel exit status $rc"
fi

echo "screenshots and log: $OUT"
[ "$failures" = 0 ] || { echo "--- tavrel log"; cat "$OUT/tavrel.log"; exit 1; }

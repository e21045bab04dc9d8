#!/usr/bin/env bash
# Per-slide timing through the real clock program: rows in table `page`
# for three slides as the per-slide editor stores them, the slides reported
# as the add-in reports them; the per-slide window counts each slide at the
# top centre of the primary screen and one `pagesum` row per slide is left
# after the show.
#   slide_show_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-slide-show
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_test_init "$OUT"

NAME="Quarterly review.pptx"
show_make_home "$WORK"
show_write_settings 600 300 200 100 0
reg_dword "$VELMORA" Page_Record 1
db=$ZORVIA_HOME/testData.db
# The per-slide editor's rows: duration and reminder, colour index, title,
# text, five flags, end action.
show_write_slides "$db" "$NAME" "00:00:30|00:00:05|1|||00000|0" "00:00:03|00:00:01|8|超时|请翻页|11100|0" \
  "00:01:00|00:00:10|5|||00000|1" || { echo "cannot write the page rows"; exit 1; }

show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
reg_sz "$VELMORA" dllname 32

page() { reg_dword "$RIR" currentpage "$1"; }
pagesum_rows() { sqlite3 "$db" "select count(*) from pagesum" 2>/dev/null || echo 0; }
# three_rows [N]: at least N (3) pagesum rows.
three_rows() { [ "$(pagesum_rows)" -ge "${1:-3}" ]; }

show_begin "$NAME" 3
if wait_for 10 show_single_on; then
  pass "the per-slide window is on screen for slide 1"
else
  fail "the per-slide window on screen for slide 1"
fi
show_shot "$OUT/slide-1a.png"
if wait_for 10 show_area_changed "$OUT/slide-1a.png" "$OUT/slide-1b.png" 400x120+440+0; then
  pass "the slide's digits changed ($CHANGED_PX pixels)"
else
  fail "the slide's digits changed (differing pixels: ${CHANGED_PX:-none})"
fi
show_visible_windows >"$OUT/slide-1-windows.txt"

page 2
# Its 3 s run out, then the slide counts on past its end.
page_time_up() { [ "$(reg_get "$VELMORA" pagetime)" = "True" ]; }
wait_for 30 page_time_up && pass "the slide's end was signalled" || fail "pagetime not raised"
sleep 2  # the slide stays on past its end: the overtime counted is what is checked
show_shot "$OUT/slide-2-overtime.png"
end_message() { [ "$(reg_get "$RIR" pagetitle)" = "超时" ]; }
wait_for 10 end_message && pass "the slide's end message went to the add-in" ||
  fail "pagetitle: $(reg_get "$RIR" pagetitle)"
page 3
# Slide 3 taken up: slide 2's row is written as it is left.
wait_for 30 three_rows 2 || note "slide 2 recorded once slide 3 came"
show_shot "$OUT/slide-3.png"
show_end
single_off() { ! show_single_on; }
wait_for 10 single_off && pass "the per-slide window parked after the show" ||
  fail "the per-slide window still shown after the show"

wait_for 30 three_rows
rows=$(pagesum_rows)
sqlite3 "$db" "select ID, set_time, use_time, out_time, pause_time, filename from pagesum order by ID_auto" >"$OUT/pagesum.txt" 2>&1
[ "$rows" = 3 ] && pass "three pagesum rows" || fail "three pagesum rows (rows: $rows)"
ids=$(sqlite3 "$db" "select group_concat(ID) from pagesum order by ID_auto" 2>/dev/null)
[ "$ids" = "1,2,3" ] && pass "rows for slides 1, 2, 3" || fail "rows for slides 1, 2, 3 (got: $ids)"
second=$(sqlite3 "$db" "select use_time || ' ' || out_time from pagesum where ID = 2" 2>/dev/null)
# Its 3 s used up, then counted on until slide 3 was reported (some 2 s,
# more when the machine is busy).
case $second in
  "00:00:03 00:00:00") fail "slide 2: no overtime counted ($second)" ;;
  "00:00:03 "[0-9][0-9]:[0-5][0-9]:[0-5][0-9]) pass "slide 2: its time used and counted on ($second)" ;;
  *) fail "slide 2: use and overtime (got: $second)" ;;
esac

show_test_quit
show_test_finish "$OUT"

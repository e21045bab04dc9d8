#!/usr/bin/env bash
# The statistics and drawing pages of the settings program on a real X
# server. Two timed shows through the real clock record their runs, the
# first one also its three slides, each timed on its own; the statistics
# page lists the runs and the slides (screenshots of both tabs are kept).
# Then the list-drawing
# page imports a workbook through the file dialog, the buttons and then the
# space bar draw every name, and the results are written to a new workbook beside the list,
# which is left untouched.
#   stats_draw_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-stats-draw
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_test_init "$OUT"
MERNOC_PID=
stop_mernoc() { [ -n "$MERNOC_PID" ] && kill "$MERNOC_PID" 2>/dev/null; MERNOC_PID=; }
trap 'stop_mernoc; show_test_cleanup' EXIT

show_make_home "$WORK"
for item in Zorvia.chm resources; do cp -r "$BIN/$item" "$ZORVIA_HOME/"; done
show_write_settings 3 2 1 0 1
show_start_xvfb || exit 1
reg_dword "$VELMORA" Page_Record 1
db=$ZORVIA_HOME/testData.db
# The first talk times its slides (as the per-slide editor stores them):
# slide 2 has one second and runs over it.
SLIDES="季度汇报.pptx"
show_write_slides "$db" "$SLIDES" "00:00:30|00:00:05|1|||00000|0" "00:00:01|00:00:01|8|超时|请翻页|11100|0" \
  "00:01:00|00:00:10|5|||00000|0" || { echo "cannot write the page rows"; exit 1; }
count_of() { sqlite3 "$db" "select count(*) from $1" 2>/dev/null || echo 0; }
rows_at_least() { [ "$(count_of "$1")" -ge "$2" ]; }

# ---- two shows, each recorded by the clock at its time-out ----
expected=0
for talk in "$SLIDES" "项目评审 final.pptx"; do
  # The talk with slides runs 20 s, time for its slides also on a loaded
  # machine, where each step below takes a second or two; the other one 3 s.
  [ "$talk" = "$SLIDES" ] && reg_sz "$VELMORA" Time_all "00:00:20" || reg_sz "$VELMORA" Time_all "00:00:03"
  show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
  reg_sz "$VELMORA" dllname 32
  show_begin "$talk" 3
  if [ "$talk" = "$SLIDES" ]; then
    # The speaker moves through the slides, and past the last one (the end
    # of the show's black slide), before the run's time is up: each slide
    # once the clock has taken up the one before (its window is up for
    # slide 1, and a slide left is recorded), slide 3 once slide 2's second
    # has run out.
    wait_for 30 show_single_on || note "the per-slide window is up for slide 1"
    reg_dword "$RIR" currentpage 2
    wait_for 30 rows_at_least pagesum 1 || note "slide 1 recorded once slide 2 came"
    page_time_up() { [ "$(reg_get "$VELMORA" pagetime)" = "True" ]; }
    wait_for 30 page_time_up || note "slide 2's end signalled"
    reg_dword "$RIR" currentpage 3
    wait_for 30 rows_at_least pagesum 2 || note "slide 2 recorded once slide 3 came"
    reg_dword "$RIR" currentpage 4
  fi
  expected=$((expected + 1))
  wait_for 30 rows_at_least timesum "$expected"
  show_end
  [ "$talk" = "$SLIDES" ] && wait_for 30 rows_at_least pagesum 3
  wait_for 30 show_put_away || note "the clock put its windows away after the show"
  show_test_quit
done
rows=$(count_of timesum)
[ "$rows" = 2 ] && pass "the clock recorded both runs" || fail "timesum rows: $rows"
sqlite3 "$db" "select * from timesum" >"$OUT/timesum.txt" 2>&1
slides=$(sqlite3 "$db" "select group_concat(ID) from pagesum order by ID_auto" 2>/dev/null)
[ "$slides" = "1,2,3" ] && pass "the clock recorded the three slides" || fail "pagesum rows for slides: ${slides:-none}"
sqlite3 "$db" "select * from pagesum" >"$OUT/pagesum.txt" 2>&1

# ---- the settings program ----
settings_start "$OUT/Mernoc.log" || { fail "the main window is up"; cat "$OUT/Mernoc.log"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$WID")"
# Panel entries are 580 twips apart; pages fill the area right of the
# 1313-twip panel (15 twips per pixel).
page_click() { xdotool mousemove $(( X + 88 + $1 / 15 )) $(( Y + $2 / 15 )) click 1; }
window_shot() { import -display "$DISPLAY" -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1" 2>/dev/null; }

# Dark pixels in a band of the list below the column titles: FILE, its top
# (rows are 16 px apart, the first from 0), its height.
list_ink() {
  convert "$1" -crop "300x$3+$((88 + 10))+$((50 + $2))" -threshold 50% -format '%[fx:int(w*h*(1-mean))]' info:
}

# list_shows NAME TOP HEIGHT LEAST: a shot of the window as NAME.png, whose
# list band has more than LEAST dark pixels (in INK).
list_shows() {
  window_shot "$OUT/$1.png"
  ink=$(list_ink "$OUT/$1.png" "$2" "$3")
  [ "${ink:-0}" -gt "$4" ]
}
open_entry 6
wait_for 15 list_shows statistics-page 0 40 30 && pass "the statistics page lists the runs ($ink dark pixels)" ||
  fail "no rows shown (dark pixels: ${ink:-none})"
# The tab "单页计时" (its caption at 1742 twips across, 142 down).
page_click 2100 230
# Three rows: ink down to the third row's band, which the runs tab left empty.
wait_for 15 list_shows statistics-slides 34 16 15 &&
  pass "the slides tab lists three slides ($ink dark pixels in the third row)" ||
  fail "no third slide row shown (dark pixels: ${ink:-none})"

# ---- the list-drawing page ----
lists=$WORK/lists
mkdir -p "$lists"
echo "{\"path\": \"$lists/names.xlsx\", \"sheets\": [{\"name\": \"一班\", \"cells\": [[0,0,\"姓名\"],[1,0,\"张三\"],[2,0,\"李四\"],[3,0,\"王五\"],[4,0,\"欧阳娜娜\"]]}]}" |
  /usr/bin/python3 "$HERE/../platform/spreadsheet/make_workbook.py"
before=$(md5sum "$lists/names.xlsx" | cut -d' ' -f1)
open_entry 1
# Buttons of the page: 设置, 选择, 抽签, 下一个, 导回excel, 关闭 at 1130-twip steps.
button() { page_click $(( 200 + $1 * 1130 + 525 )) 6725; }
button 1
if window_drawn 10 '导入文件名称'; then
  # No window manager gives the dialog the focus: the test does.
  dialog=$(window_of '导入文件名称')
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 20 "$lists/names.xlsx"
  xdotool key Return
  pass "the file dialog opened"
  wait_for 15 window_gone '导入文件名称' || note "the file dialog went"
  wait_for 15 draw_names_listed || note "the names are listed"
else
  fail "the file dialog opened"
fi
window_shot "$OUT/imported.png"
kill -0 "$MERNOC_PID" 2>/dev/null && pass "Mernoc runs on after the file dialog" || fail "Mernoc ended with the file dialog"
# The first draw by the buttons; the keys (Space, then Enter) run the
# others, as the focus moves to "下一个" while a name rolls and back to
# "抽签" after it.
# Each draw is seen to start (a name rolls) and end (its result listed)
# before the next click or key.
draw_start button 2 || note "a name rolls"
window_shot "$OUT/rolling.png"
draw_end button 3 || note "the first draw's result is listed"
xdotool windowfocus --sync "$WID" 2>/dev/null
for key in space Return; do
  draw_start xdotool key "$key" || note "$key starts a draw"
  draw_end xdotool key "$key" || note "$key ends a draw"
done
window_shot "$OUT/drawing-page.png"
button 4
result=
wait_for 10 bash -c "ls '$lists'/names_抽签结果-*.xlsx >/dev/null 2>&1" && result=$(ls "$lists"/names_抽签结果-*.xlsx | head -1)
if [ -n "$result" ]; then
  pass "the results went to $(basename "$result")"
  /usr/bin/python3 - "$result" >"$OUT/results.txt" <<'PY'
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(ws.title)
for row in ws.iter_rows(values_only=True):
    print("\t".join(str(v) for v in row))
PY
  names=$(tail -n +3 "$OUT/results.txt" | cut -f1 | sort | tr '\n' ' ')
  numbers=$(tail -n +3 "$OUT/results.txt" | cut -f2 | sort | tr '\n' ' ')
  [ "$(sed -n 2p "$OUT/results.txt")" = "$(printf '抽签人\t顺序号')" ] && pass "the header row" || fail "header: $(sed -n 2p "$OUT/results.txt")"
  all_names=$(printf '%s\n' 张三 李四 王五 欧阳娜娜 | sort | tr '\n' ' ')
  [ "$names" = "$all_names" ] && pass "every name drawn once, two draws by the keyboard" || fail "names drawn: $names"
  [ "$numbers" = "1 2 3 4 " ] && pass "every number given once" || fail "numbers given: $numbers"
else
  fail "no results workbook beside the list"
fi
[ "$(md5sum "$lists/names.xlsx" | cut -d' ' -f1)" = "$before" ] && pass "the imported workbook is untouched" || fail "the imported workbook changed"

# A one-name list is drawn at once: a name of 40 Chinese characters wraps
# onto a second line inside its label (2300, 900, 3000 x 1800 twips) and is
# cut there with "…", leaving the number beside it clear.
printf '姓名\r\n%s\r\n' "$(printf '欧阳%.0s' $(seq 20))" >"$lists/long.csv"
# "选择" again, until the message that named the results file has gone
# (it closes itself after 3 s) and the page takes the click; a loaded
# machine takes seconds over the dialog.
until_dialog=$((EPOCHSECONDS + 60))
until has_window '导入文件名称' || [ "$EPOCHSECONDS" -ge "$until_dialog" ]; do
  button 1
  wait_for 3 has_window '导入文件名称' && break
done
if window_drawn 30 '导入文件名称'; then
  xdotool windowfocus --sync "$(window_of '导入文件名称')"
  xdotool type --delay 20 "$lists/long.csv"
  xdotool key Return
else
  fail "the file dialog opened again"
fi
# The red ink of the name: two lines of text (a short name shows larger on
# one line), within the label's width; looked at until the name is drawn so.
long_name_wraps() {
  window_shot "$OUT/long-name.png"
  ink_box=$(convert "$OUT/long-name.png" -crop "$((3000 / 15))x$((1800 / 15))+$((88 + 2300 / 15))+$((900 / 15))" +repage \
    -fx 'r > 0.6 && g < 0.3 && b < 0.3 ? 1 : 0' -trim -format '%w %h' info: 2>/dev/null)
  read -r ink_w ink_h <<<"${ink_box:-0 0}"
  [ "${ink_h:-0}" -gt 24 ] && [ "${ink_h:-0}" -lt 50 ] && [ "${ink_w:-0}" -lt $((3000 / 15)) ]
}
if wait_for 15 long_name_wraps; then
  pass "the long name wraps inside its label (${ink_w}x${ink_h} px of ink)"
else
  fail "the long name's ink in its label: ${ink_box:-none}"
fi

stop_mernoc
echo "screenshots in $OUT"
[ "$failures" -eq 0 ]

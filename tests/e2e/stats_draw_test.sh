#!/usr/bin/env bash
# The statistics and drawing pages of the settings program on a real X
# server. Two timed shows through the real clock record their runs; the
# statistics page lists them (its screenshot is kept). Then the list-drawing
# page imports a workbook through the file dialog, the buttons draw every
# name, and the results are written to a new workbook beside the list,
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
db=$ZORVIA_HOME/testData.db

# ---- two shows, each recorded by the clock at its time-out ----
expected=0
for talk in "季度汇报.pptx" "项目评审 final.pptx"; do
  show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
  reg_sz "$VELMORA" dllname 32
  sleep 0.5
  show_begin "$talk"
  expected=$((expected + 1))
  for _ in $(seq 100); do
    [ "$(sqlite3 "$db" "select count(*) from timesum" 2>/dev/null || echo 0)" -ge "$expected" ] && break
    sleep 0.1
  done
  show_end
  sleep 0.5
  show_test_quit
done
rows=$(sqlite3 "$db" "select count(*) from timesum" 2>/dev/null || echo 0)
[ "$rows" = 2 ] && pass "the clock recorded both runs" || fail "timesum rows: $rows"
sqlite3 "$db" "select * from timesum" >"$OUT/timesum.txt" 2>&1

# ---- the settings program ----
settings_start "$OUT/Mernoc.log" || { fail "the main window is up"; cat "$OUT/Mernoc.log"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$WID")"
# Panel entries are 580 twips apart; pages fill the area right of the
# 1313-twip panel (15 twips per pixel).
entry() { xdotool mousemove $((X + 45)) $(( Y + ($1 * 580 + 292) / 15 )) click 1; }
page_click() { xdotool mousemove $(( X + 88 + $1 / 15 )) $(( Y + $2 / 15 )) click 1; }
window_shot() { import -display "$DISPLAY" -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1" 2>/dev/null; }

entry 6
sleep 1.5
window_shot "$OUT/statistics-page.png"
# The list shows dark text where the rows are (below the column titles).
ink=$(convert "$OUT/statistics-page.png" -crop "300x40+$((88 + 10))+$((50))" -threshold 50% -format '%[fx:int(w*h*(1-mean))]' info:)
[ "${ink:-0}" -gt 30 ] && pass "the statistics page lists the runs ($ink dark pixels)" || fail "no rows shown (dark pixels: ${ink:-none})"

# ---- the list-drawing page ----
lists=$WORK/lists
mkdir -p "$lists"
echo "{\"path\": \"$lists/names.xlsx\", \"sheets\": [{\"name\": \"一班\", \"cells\": [[0,0,\"姓名\"],[1,0,\"张三\"],[2,0,\"李四\"],[3,0,\"王五\"],[4,0,\"赵六\"]]}]}" |
  /usr/bin/python3 "$HERE/../platform/spreadsheet/make_workbook.py"
before=$(md5sum "$lists/names.xlsx" | cut -d' ' -f1)
entry 1
sleep 1
# Buttons of the page: 设置, 选择, 抽签, 下一个, 导回excel, 关闭 at 1130-twip steps.
button() { page_click $(( 200 + $1 * 1130 + 525 )) 6725; }
button 1
if wait_for 10 has_window '导入文件名称'; then
  sleep 0.5
  # No window manager gives the dialog the focus: the test does.
  dialog=$(window_of '导入文件名称')
  xdotool windowfocus --sync "$dialog"
  xdotool type --delay 20 "$lists/names.xlsx"
  xdotool key Return
  pass "the file dialog opened"
else
  fail "the file dialog opened"
fi
sleep 1.5
window_shot "$OUT/imported.png"
kill -0 "$MERNOC_PID" 2>/dev/null && pass "Mernoc runs on after the file dialog" || fail "Mernoc ended with the file dialog"
for _ in 1 2 3; do
  button 2
  sleep 0.3
  button 3
  sleep 0.3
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
  [ "$names" = "张三 李四 王五 赵六 " ] || [ "$names" = "张三 李四 赵六 王五 " ] && pass "every name drawn once" || fail "names drawn: $names"
  [ "$numbers" = "1 2 3 4 " ] && pass "every number given once" || fail "numbers given: $numbers"
else
  fail "no results workbook beside the list"
fi
[ "$(md5sum "$lists/names.xlsx" | cut -d' ' -f1)" = "$before" ] && pass "the imported workbook is untouched" || fail "the imported workbook changed"

stop_mernoc
echo "screenshots in $OUT"
[ "$failures" -eq 0 ]

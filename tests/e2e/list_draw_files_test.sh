#!/usr/bin/env bash
# The list-drawing page of the settings program on a real X server, with a
# name list the user made read-only. The page opens with the keyboard on
# "选择", so the space bar brings the file dialog; the four names are drawn
# by the buttons, and "导回excel" leaves the list as it was (content and
# mode) and writes the results into a new CSV file beside it.
#   list_draw_files_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-list-draw-files
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font
# No application opens the results: the page names the file in a message.
settings_no_html_desktop

lists=$WORK/lists
mkdir -p "$lists"
printf '姓名\r\nP0\r\nP1\r\nP2\r\nP3\r\n' >"$lists/names.csv"
chmod 444 "$lists/names.csv"
before=$(sha256sum "$lists/names.csv" | cut -d' ' -f1)

settings_up "$OUT/Mernoc.log"
open_entry 1 || fail "the list-drawing page opens"
shot page-opened.png
# Buttons of the page: 设置, 选择, 抽签, 下一个, 导回excel, 关闭 at 1130-twip
# steps, 6500 twips down, 1050 x 450 twips.
button() { xdotool mousemove "$(page_x $(( 200 + $1 * 1130 + 525 )))" "$(page_y 6725)" click 1; }

# The keyboard is on "选择": the space bar opens the file dialog.
xdotool key space
if wait_for 10 has_window '导入文件名称'; then
  pass "the page opens with the focus on 选择"
else
  fail "the space bar on the opened page brings no file dialog"
  shot no-dialog.png
  button 1
  wait_for 10 has_window '导入文件名称' || { fail "the file dialog opened"; settings_test_end; exit 1; }
fi
window_drawn 10 '导入文件名称'
# No window manager gives the dialog the focus: the test does.
xdotool windowfocus --sync "$(window_of '导入文件名称')"
xdotool type --delay 20 "$lists/names.csv"
xdotool key Return
wait_for 10 window_gone '导入文件名称' || fail "the file dialog went"
wait_for 15 draw_names_listed || note "the names are listed"
shot imported.png

# Three draws by the buttons, each seen to start and end before the next
# click; the fourth name is drawn with the third.
for i in $(seq 3); do
  draw_start button 2 || note "draw $i starts"
  draw_end button 3 || note "draw $i ends"
done
shot drawn.png
button 4
result=
wait_for 20 bash -c "ls '$lists'/names_抽签结果-*.csv >/dev/null 2>&1" && result=$(ls "$lists"/names_抽签结果-*.csv | head -1)
shot exported.png
after=$(sha256sum "$lists/names.csv" | cut -d' ' -f1)
[ "$after" = "$before" ] && pass "the read-only list is unchanged" || fail "the read-only list changed: $(head -c 200 "$lists/names.csv")"
mode=$(stat -c %a "$lists/names.csv")
[ "$mode" = 444 ] && pass "the list is still read-only" || fail "the list's mode is $mode"
if [ -n "$result" ]; then
  pass "the results went beside the list, to $(basename "$result")"
  cp "$result" "$OUT/results.csv"
  header=$(head -1 "$result" | sed 's/^\xEF\xBB\xBF//' | tr -d '\r')
  [ "$header" = "抽签人,顺序号" ] && pass "the header line" || fail "header: $header"
  names=$(tail -n +2 "$result" | tr -d '\r' | cut -d, -f1 | sort | tr '\n' ' ')
  numbers=$(tail -n +2 "$result" | tr -d '\r' | cut -d, -f2 | sort -n | tr '\n' ' ')
  [ "$names" = "P0 P1 P2 P3 " ] && pass "every name drawn once" || fail "names drawn: $names"
  [ "$numbers" = "1 2 3 4 " ] && pass "every number given once" || fail "numbers given: $numbers"
else
  fail "no results file beside the list: $(ls "$lists")"
fi
settings_test_end

#!/usr/bin/env bash
# The list-drawing page of the settings program on a real X server reads a
# workbook of 300,000 names beside its window: while it is read the window
# answers. A click on "设置" opens the sentence edit and keys typed go into
# its word while the names list is still empty; a second click stores the
# sentence. Then the names come. WORKBOOK is that workbook,
# made once per build tree by make_draw_workbook.py.
#   list_draw_workbook_test.sh BIN_DIR WORKBOOK [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
WORKBOOK=$2
OUT=${3:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-list-draw-workbook
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font

lists=$WORK/lists
mkdir -p "$lists"
cp "$WORKBOOK" "$lists/big.xlsx" || { fail "the workbook was copied"; settings_test_end; exit 1; }

settings_up "$OUT/Mernoc.log"
open_entry 1 || fail "the list-drawing page opens"
# Buttons of the page: 设置, 选择, 抽签, 下一个, 导回excel, 关闭 at 1130-twip
# steps, 6500 twips down, 1050 x 450 twips.
button() { xdotool mousemove "$(page_x $(( 200 + $1 * 1130 + 525 )))" "$(page_y 6725)" click 1; }
# The names list, inside its frame, in the main window's shots: 245 twips
# from the page's left and 965 down (under its title picture), 1900 x 4700.
names_area="$(( 1900 / 15 - 10 ))x$(( 4700 / 15 - 10 ))+$(( (1313 + 245) / 15 + 5 ))+$(( 965 / 15 + 5 ))"
names_changed() {  # names_changed SHOT: pixels of the names list that differ from empty.png
  compare -metric AE -extract "$names_area" "$OUT/empty.png" "$OUT/$1" null: 2>&1 | awk '{ printf "%d", $1 }'
}
shot empty.png

button 1
if ! wait_for 10 has_window '导入文件名称'; then
  fail "选择 brings the file dialog"; settings_test_end; exit 1
fi
window_drawn 10 '导入文件名称'
xdotool windowfocus --sync "$(window_of '导入文件名称')"
xdotool type --delay 20 "$lists/big.xlsx"
xdotool key Return
wait_for 10 bash -c "! xdotool search --onlyvisible --name '导入文件名称' >/dev/null 2>&1" ||
  fail "the file dialog went"

# While the workbook is read: the sentence edit by a click, a word by the
# keyboard, the sentence stored by a second click. Each step waits until the
# window shows the one before: the word box in the sentence row once the edit
# is open, the word in it once typed. On a loaded machine a small popup of
# the dialog (the file name's completion list) can stay up after the dialog's
# window went: the first click then only closes it, and keys typed meanwhile
# go to it. A click made while that popup is up and that leaves the row as
# it was is made again; without the popup the row is waited for as long as
# the machine takes.
sentence_row=$(page_area 200 100 5200 550)
dialog_popup_up() { xdotool search --onlyvisible --name '^Mernoc$' >/dev/null 2>&1; }
edit_opened() {
  local tries wait
  for tries in 1 2 3; do
    wait=20
    dialog_popup_up && wait=2
    changes_after "$wait" "$sentence_row" button 0 && wait_settled 10 "$sentence_row" && return 0
    note "the sentence edit after click $tries on 设置"
  done
  return 1
}
edit_opened || fail "设置 opens the sentence edit while the workbook is read"
xdotool windowfocus --sync "$WID" 2>/dev/null
# The names list as the typed word shows: had the window waited for the
# read, the names would be there by then.
if redrawn_after 10 "$sentence_row" xdotool type --delay 20 abc; then
  shot typed.png
  during=$(names_changed typed.png)
  if [ "${during:-0}" -lt 200 ]; then
    pass "the window answered a click and keys while the workbook was read"
  else
    fail "the keys were handled only once the names were listed ($during pixels of the list changed)"
  fi
else
  fail "the word typed while the workbook is read shows in the word box"
fi
button 0
stored() { grep -aq '^list=.*abc' "$home/TimeData.db" 2>/dev/null; }
if wait_for 40 stored; then
  pass "the sentence typed while the workbook was read is stored"
else
  fail "the sentence typed while the workbook was read was never stored"
  shot not-stored.png
fi

# The names come: the list fills and drawing is on.
names_listed() { shot listed.png; [ "$(names_changed listed.png)" -gt 2000 ]; }
wait_for 30 names_listed && pass "the 300,000 names are listed" || fail "the names never came"
settings_test_end

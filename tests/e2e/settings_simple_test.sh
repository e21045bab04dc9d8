#!/usr/bin/env bash
# The simple settings page and the interactive-timer page on a real X server:
# "精简设置" opens the simple page, a new duration typed into its minutes box
# and "应用" store Time_all with the page's fixed values; "互动计时" opens the
# interactive-timer page, offering the first preset and "应用" write the five
# sections of TimeData.db and raise hd_change. Screenshots stay in the test
# output.
#   settings_simple_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-settings-simple
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font

velmora_is() { [ "$(reg_get "$VELMORA" "$1")" = "$2" ]; }
dword_is() { case "$(reg_get "$VELMORA" "$1")" in "$2"|"0x$2"|"0x0000000$2") return 0 ;; esac; return 1; }

if settings_start "$OUT/Mernoc.log"; then
  pass "the main window is up"
else
  fail "the main window is up"; cat "$OUT/Mernoc.log"; exit 1
fi

# ---- the simple page ----
open_entry 3 || fail "the simple page opens"
shot simple-page.png
colours=$(convert "$OUT/simple-page.png" -crop "300x300+$(( (1313 + 360) / 15 ))+$(( 360 / 15 ))" -unique-colors txt:- | wc -l)
[ "$colours" -gt 8 ] && pass "the simple page is drawn ($colours colours)" || fail "the simple page is drawn"
# The minutes box of the duration row: Picture9 (360, 360), box at (2400, 60).
xdotool mousemove "$(page_x 3010)" "$(page_y 585)" click 1
xdotool key ctrl+a
SCREEN_LEAST=20 redrawn_after 15 "$(page_area 2760 420 500 300)" xdotool type --delay 80 "20" ||
  note "the minutes box shows 20"
shot simple-page-typed.png
xdotool mousemove "$(page_x 5160)" "$(page_y 7250)" click 1
if wait_for 15 velmora_is Time_all "00:20:00"; then
  pass "应用 stores the typed duration"
else
  fail "Time_all is '$(reg_get "$VELMORA" Time_all)'"
fi
velmora_is clockFont "Trebuchet MS" && pass "the page's font is stored" || fail "clockFont '$(reg_get "$VELMORA" clockFont)'"
velmora_is tellShowtext "时间到" && pass "the page's fixed texts are stored" || fail "tellShowtext"
dword_is second_screen 0 && dword_is pageset 1 && pass "second_screen 0 and pageset 1" ||
  fail "second_screen '$(reg_get "$VELMORA" second_screen)' pageset '$(reg_get "$VELMORA" pageset)'"
wait_settled 15 "$MAREA"
shot simple-page-saved.png

# ---- the interactive-timer page ----
open_entry 4 || fail "the interactive-timer page opens"
shot hudong-page.png
# "倒计时时长" of the first preset, then "应用".
redrawn_after 15 "$MAREA" xdotool mousemove "$(page_x 470)" "$(page_y 650)" click 1 ||
  note "the first preset's duration is offered"
shot hudong-page-offered.png
xdotool mousemove "$(page_x 5160)" "$(page_y 6800)" click 1
if wait_for 15 velmora_is hd_change True; then
  pass "应用 raises hd_change"
else
  fail "hd_change is '$(reg_get "$VELMORA" hd_change)'"
fi
sections=$(grep -c '^\[hudongset[1-5]\]' "$home/TimeData.db" 2>/dev/null)
[ "$sections" = 5 ] && pass "the five presets are written" || fail "$sections preset sections"
grep -A3 '^\[hudongset1\]' "$home/TimeData.db" | grep -q '^checkvalue=11011' &&
  pass "the first preset is offered" || fail "hudongset1: $(grep -A6 '^\[hudongset1\]' "$home/TimeData.db" | tr '\r\n' '  ')"

rm -f "$OUT/before.png" "$OUT/after.png"
settings_test_end

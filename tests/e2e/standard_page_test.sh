#!/usr/bin/env bash
# The standard settings page on a real X server: "标准设置" on the settings
# program's panel opens the page, a new duration typed into its minutes box
# and saved with "应用" is the Time_all the registry store then holds. The
# page's screenshots stay in the test output.
#   standard_page_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-standard-page
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini Zorvia.chm resources
stored_time() { [ "$(reg_get "$VELMORA" Time_all)" = "$1" ]; }
# ini_get FILE SECTION KEY
ini_get() {
  awk -v s="[$2]" -v k="$3" 'index($0, "[") == 1 { in_s = ($0 == s) } in_s && index($0, k "=") == 1 { print substr($0, length(k) + 2) }' "$1" | tr -d '\r'
}

settings_up "$OUT/Mernoc.log"

# Panel entries are 580 twips apart; the page lies right of the 1313-twip
# panel.
entry_y() { echo $(( Y + ($1 * 580 + 292) / 15 )); }
page_x() { echo $(( X + $(px $((1313 + $1))) )); }
page_y() { echo $(( Y + $(px "$1") )); }

open_entry 2 || note "the standard page opens"
show_shot "$OUT/standard-page.png"
# The page fills the area right of the panel with its own colours: white
# background, tab pictures and boxes.
page_colours=$(convert "$OUT/standard-page.png" -crop "300x300+$(page_x 0)+$(page_y 0)" -unique-colors txt:- | wc -l)
[ "$page_colours" -gt 20 ] && pass "the standard page is drawn ($page_colours colours)" || fail "the standard page is drawn"

# The other two tabs, then back to the first: tab images at left 1190 and
# 2137, 960 x 375 twips from the top 45.
tab() { redrawn_after 15 "$MAREA" xdotool mousemove "$(page_x $(($1 + 480)))" "$(page_y 230)" click 1 || note "tab at $1 shows"; }
tab 1190
show_shot "$OUT/standard-page-tab2.png"
tab 2137
show_shot "$OUT/standard-page-tab3.png"
hot_keys_stored() { [ "$(ini_get "$home/TimeData.db" Serial Hotkey)" = "012" ]; }
wait_for 15 hot_keys_stored && pass "opening tab 3 stores the hot keys" ||
  fail "Hotkey is '$(ini_get "$home/TimeData.db" Serial Hotkey)'"
tab 240

# The minutes box: Frame1 (180, 415), its row (60, 150), the box (2500, 150),
# 500 x 300 twips.
xdotool mousemove "$(page_x $((180 + 60 + 2500 + 250)))" "$(page_y $((415 + 150 + 150 + 150)))" click 1
xdotool key ctrl+a
SCREEN_LEAST=20 redrawn_after 15 "$(page_area $((180 + 60 + 2500)) $((415 + 150 + 150)) 500 300)" \
  xdotool type --delay 80 "20" || note "the minutes box shows 20"
show_shot "$OUT/standard-page-typed.png"
# "应用": (4560, 7050), 1100 x 375 twips.
xdotool mousemove "$(page_x $((4560 + 550)))" "$(page_y $((7050 + 187)))" click 1
if wait_for 15 stored_time "00:20:00"; then
  pass "the typed duration is stored as Time_all"
else
  fail "Time_all is '$(reg_get "$VELMORA" Time_all)' after the save"
fi
[ "$(reg_get "$VELMORA" checkvalue)" = "11110000011011111111111110" ] && pass "the other values are stored as shown" ||
  fail "checkvalue is '$(reg_get "$VELMORA" checkvalue)'"
wait_settled 15 "$MAREA"
show_shot "$OUT/after-save.png"

settings_test_end

#!/usr/bin/env bash
# What the standard settings page stores, on a real X server:
# - with the install folder read-only, the first "应用" (whose page indicator
#   texts must go into TimeData.db) shows the failure message, the page
#   stays open with the user's entries, and neither the registry store nor
#   TimeData.db changes; once the folder is writable again the same page
#   saves;
# - a "\" typed into alarm 1's sound box is refused with a message, and the
#   saved tellsoundname keeps its five parts, the others as they were.
# A root user writes into read-only folders, so for root the folder is made
# immutable (chattr +i), which stops root too; otherwise its write bits go.
#   standard_page_stores_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-standard-page-stores
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font
trap 'settings_unlock_home; settings_test_cleanup' EXIT

pclick() { xdotool mousemove "$(page_x "$1")" "$(page_y "$2")" click 1; }
sounds_are() { [ "$(reg_get "$VELMORA" tellsoundname)" = "$1" ]; }
time_is() { [ "$(reg_get "$VELMORA" Time_all)" = "$1" ]; }
no_box() { ! has_window '^Zorvia$'; }
# The tab "声音与提示" picture at (1190, 45), 960 x 375; "应用" at (4560,
# 7050), 1100 x 375; the minutes box in Frame1 (180, 415), row (60, 150),
# box (2500, 150), 500 x 300.
sound_tab() { redrawn_after 15 "$MAREA" pclick $((1190 + 480)) 230 || note "the tab 声音与提示 shows"; }
apply() { pclick $((4560 + 550)) $((7050 + 187)); }
minutes_box() { pclick $((180 + 60 + 2500 + 250)) $((415 + 150 + 150 + 150)); }

settings_up "$OUT/Mernoc.log"
# The read-only install folder, at the first save: the page indicator's
# texts are not in TimeData.db yet.
open_entry 2
minutes_box
xdotool key ctrl+a
SCREEN_LEAST=20 redrawn_after 15 "$(page_area $((180 + 60 + 2500)) $((415 + 150 + 150)) 500 300)" \
  xdotool type --delay 80 "25" || note "the minutes box shows 25"
"$BIN/zorvia-reg" export >"$WORK/before.reg"
sum_before=$(cat "$home/TimeData.db" 2>/dev/null | md5sum)
if settings_lock_home; then
  apply
  if wait_for 15 has_window '^Zorvia$'; then
    pass "the failed save says so"
    show_shot "$OUT/read-only-message.png"
  else
    fail "no message after the failed save"
  fi
  xdotool key Return
  wait_for 15 no_box || fail "the message stays"
  "$BIN/zorvia-reg" export >"$WORK/after.reg"
  cmp -s "$WORK/before.reg" "$WORK/after.reg" && pass "the registry store is unchanged" ||
    fail "the registry store changed: $(diff "$WORK/before.reg" "$WORK/after.reg" | head -5)"
  [ "$(cat "$home/TimeData.db" 2>/dev/null | md5sum)" = "$sum_before" ] && pass "TimeData.db is unchanged" ||
    fail "TimeData.db changed"
  shot read-only-page.png
  # The page is still open with the typed minutes: once the folder can be
  # written again, "应用" stores them.
  settings_unlock_home
  apply
  if wait_for 15 time_is "00:25:00"; then
    pass "the page stayed open with the user's entries"
  else
    fail "Time_all is '$(reg_get "$VELMORA" Time_all)' after the second save"
  fi
else
  fail "the install folder could not be made read-only for this user"
fi


STORED='start.wav\ding.wav\Timeout.wav\Timeout.wav\Stop.wav'
reg_sz "$VELMORA" tellsoundname "$STORED"
open_entry 2
sound_tab
# Alarm 1's sound box: the tab's panel at (300, 535), the box at (960, 900),
# 1500 wide.
pclick $((300 + 960 + 750)) $((535 + 900 + 150))
xdotool key ctrl+a
xdotool type --delay 80 'x\'
if wait_for 15 has_window '^Zorvia$'; then
  pass "a typed backslash is answered with a message"
  show_shot "$OUT/backslash-message.png"
else
  fail "no message for the backslash"
fi
wait_for 15 no_box || fail "the message stays"
# Typed on in the box once the main window is drawn again without the box.
wait_settled 15 "$MAREA"
SCREEN_LEAST=40 redrawn_after 15 "$(page_area $((300 + 960)) $((535 + 900)) 1500 300)" xdotool type --delay 80 'y.wav' ||
  note "the sound box shows y.wav"
shot sound-box.png
apply
if wait_for 15 sounds_are 'start.wav\xy.wav\Timeout.wav\Timeout.wav\Stop.wav'; then
  pass "tellsoundname keeps five parts, alarm 1's without the backslash"
else
  fail "tellsoundname is '$(reg_get "$VELMORA" tellsoundname)'"
fi

settings_test_end

#!/usr/bin/env bash
# The preset library on a real X server: "特殊计时" on the standard settings
# page opens the library window beside the settings program; a name typed
# into its name box and "录入" store the page's settings as a preset in
# testData.db and raise oftentime_change. The clock started next lists the
# preset in its often-used clocks menu: choosing it there hands the preset's
# duration to the add-in. Screenshots stay in the test output;
# library-window.png is the one the README shows.
#   preset_library_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-preset-library
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

# The install folder's own testData.db, as the build made it, and the
# crystal face's pictures for the clock's default face.
settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font crystal testData.db
NAME=Lecture45
TAVREL_PID=
trap 'settings_test_cleanup; [ -n "$TAVREL_PID" ] && kill "$TAVREL_PID" 2>/dev/null' EXIT

stored_preset() { [ "$(sqlite3 "$home/testData.db" "select count(*) from clocksetting where clockname = '$NAME'" 2>/dev/null)" = 1 ]; }
flag_is() { [ "$(reg_get "$VELMORA" oftentime_change)" = "$1" ]; }
rir_time_is() { [ "$(reg_get "$RIR" Time_all)" = "$1" ]; }

settings_up "$OUT/Mernoc.log"

# Panel entry 2 opens the standard page right of the 1313-twip panel; the
# page is waited for until drawn.
open_entry 2 || fail "the standard page opens"
# The minutes box: Frame1 (180, 415), its row (60, 150), the box (2500, 150),
# 500 x 300 twips; the preset takes what the page shows, unsaved.
xdotool mousemove $(( X + $(px $((1313 + 180 + 60 + 2500 + 250))) )) $(( Y + $(px $((415 + 150 + 150 + 150))) )) click 1
xdotool key ctrl+a
SCREEN_LEAST=20 redrawn_after 15 "$(page_area $((180 + 60 + 2500)) $((415 + 150 + 150)) 500 300)" \
  xdotool type --delay 80 "20" || note "the minutes box shows 20"
# "特殊计时": the label beside the picture at (540, 7147).
settings_open_library "特殊计时 on the standard page opens the library"
[ "$LX" -ge $(( X + WIDTH - 20 )) ] && pass "the library opens right of the settings program" ||
  fail "the library at x=$LX, the settings program ends at $(( X + WIDTH ))"
# The name box: Frame1 (130, 460), its row (0, 80), the box (3520, 120),
# 2950 x 350 twips.
xdotool mousemove $(( LX + $(px $((130 + 3520 + 1475))) )) $(( LY + $(px $((460 + 80 + 120 + 175))) )) click 1
SCREEN_LEAST=40 redrawn_after 15 "$(library_area $((130 + 3520)) $((460 + 80 + 120)) 2950 350)" \
  xdotool type --delay 80 "$NAME" || note "the name box shows the name"
# "录入": (5920, 710), 580 x 375 twips.
xdotool mousemove $(( LX + $(px $((130 + 5920 + 290))) )) $(( LY + $(px $((460 + 80 + 710 + 187))) )) click 1
if wait_for 15 stored_preset; then
  pass "the typed name is stored as a preset"
else
  fail "no preset $NAME in testData.db"
fi
wait_for 15 flag_is True && pass "oftentime_change is raised" || fail "oftentime_change is '$(reg_get "$VELMORA" oftentime_change)'"
row=$(sqlite3 "$home/testData.db" "select ID, timeall from clocksetting where clockname = '$NAME'")
[ "$row" = "1|00:20:00" ] && pass "the preset holds the page's unsaved duration" || fail "stored row: $row"
# Select the new row so the screenshot shows the list in use.
redrawn_after 15 "$LAREA" xdotool mousemove $(( LX + $(px 1500) )) $(( LY + $(px 2620) )) click 1 ||
  note "the new row shows selected"
show_shot "$OUT/desktop.png"
import -display "$DISPLAY" -window "$LID" "$OUT/library-window.png" 2>/dev/null
# "关闭": (5880, 7080), 855 x 375 twips.
xdotool mousemove $(( LX + $(px $((5880 + 427))) )) $(( LY + $(px $((7080 + 187))) )) click 1
if wait_for 15 bash -c "! xdotool search --onlyvisible --name '^特殊计时$' >/dev/null 2>&1"; then
  pass "关闭 closes the library"
else
  fail "the library is still open after 关闭"
fi
kill "$MERNOC_PID" 2>/dev/null
wait "$MERNOC_PID" 2>/dev/null
MERNOC_PID=

# The clock's next run, with a ten-minute record of its own and a show
# going: it builds its often-used clocks from the table and takes the flag.
show_write_default_settings 600
if show_start_clock "$OUT/tavrel.log"; then
  wait_for 15 flag_is "" && pass "the clock took oftentime_change" ||
    fail "oftentime_change still '$(reg_get "$VELMORA" oftentime_change)' after the clock started"
  reg_sz "$VELMORA" dllname 32
  show_begin "Often used.pptx"
  face=$(show_wait_face)
  if [ -n "$face" ]; then
    read -r fx fy fw fh <<<"$face"
    # The face's menu ends with "常用时钟" (shown once a preset is stored),
    # whose first entry is the preset; choosing it hands the preset's
    # values to the add-in.
    xdotool mousemove $(( fx + fw / 2 )) $(( fy + fh / 2 )) click 3
    wait_for 15 menus_open 1 || note "the face's menu opens"
    xdotool key Up Right
    wait_for 15 menus_open 2 || note "the often-used clocks open beside the menu"
    show_shot "$OUT/often-menu.png"
    xdotool key Return
    if wait_for 15 rir_time_is 00:20:00; then
      pass "the often-used clocks menu lists $NAME and runs it"
    else
      fail "choosing the often-used clock left the add-in's Time_all '$(reg_get "$RIR" Time_all)'"
    fi
  else
    fail "no clock face to open the menu on"; show_shot "$OUT/no-face.png"
  fi
  show_end
  wait_for 30 show_put_away || note "the clock put its face away after the show"
  show_test_quit
else
  fail "the clock starts"; cat "$OUT/tavrel.log"
fi
echo "screenshots in $OUT"
[ "$failures" -eq 0 ]

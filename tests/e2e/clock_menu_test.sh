#!/usr/bin/env bash
# The faces' context menu through the real clock program on an X server: a
# right click on the glass face opens it, and choosing an interactive timer
# starts that timer with the menu gone from the screen.
#   clock_menu_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-clock-menu
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_init
rm -rf "$OUT" && mkdir -p "$OUT"

show_make_home "$WORK"
show_write_settings 300 60 30 5 1
# One interactive preset offered in the menu, its last entry: 12 seconds.
printf '[hudongset1]\nsname=00:00:12\ncheckvalue=10000\n' >"$ZORVIA_HOME/TimeData.db"
show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
reg_sz "$VELMORA" dllname 32
show_begin "Menu.pptx"

# The X server is this test's own: every window (windows_of_type) is the
# clock's.
menu_windows() { windows_of_type menu; }
no_menu() { [ -z "$(menu_windows)" ]; }
a_menu() { ! no_menu; }
more_windows() { [ "$(windows_of_type other | wc -l)" -gt "$windows_before" ]; }

face=$(show_wait_face 1280)
[ -n "$face" ] || { show_shot "$OUT/no-face.png"; fail "no glass face on the primary screen"; exit 1; }
read -r fx fy fw fh <<<"$face"
windows_before=$(windows_of_type other | wc -l)

# The glass face lets clicks through where it is transparent: right-click
# a red pixel of its digits on its middle row.
mid=$((fy + fh / 2))
dx=$(import -display "$DISPLAY" -window root -crop "${fw}x1+${fx}+${mid}" -depth 8 txt:- 2>/dev/null |
  awk -F'[,:]' '/#[C-F][0-9A-F][0-3][0-9A-F][0-3][0-9A-F]/ {print $1; exit}')
[ -n "$dx" ] || { show_shot "$OUT/no-digits.png"; fail "no red digit on the face's middle row ($face)"; exit 1; }
xdotool mousemove $((fx + dx)) "$mid" click 3
opened=
wait_for 10 a_menu && opened=1
show_shot "$OUT/menu.png"
[ -n "$opened" ] && pass "a right click on the face opens its menu" ||
  { fail "no menu after a right click on the face's digits ($face)"; exit 1; }

# Up from no item chooses the last one: the interactive timer of 12 s.
xdotool key Up Return
if wait_for 15 more_windows; then
  pass "the interactive timer came up"
else
  fail "no interactive timer after choosing it"
fi
# Gone at once in a sound program; the limit only covers a busy machine.
wait_for 15 no_menu
show_shot "$OUT/chosen.png"
if no_menu; then
  pass "no menu left on the screen once the timer started"
else
  fail "a menu is still on the screen: $(menu_windows | tr '\n' ' ')"
fi

show_end
wait_for 30 show_put_away || note "the clock put its windows away after the show"
reg_del "$VELMORA" clockopen
for _ in $(seq 50); do kill -0 "$TAVREL_PID" 2>/dev/null || break; sleep 0.1; done
echo "screenshots and log: $OUT"
[ "$failures" = 0 ] || { echo "--- tavrel log"; cat "$OUT/tavrel.log"; exit 1; }

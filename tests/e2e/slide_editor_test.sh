#!/usr/bin/env bash
# The per-slide timing page of the settings program on a real X server:
# "单页计时" opens it maximised inside the main window; a file name, a
# reversed range of slides and a countdown typed into its boxes and "录入"
# store one row per slide in testData.db, which the list then shows. The
# screenshot of the page stays in the test output.
#   slide_editor_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-slide-editor
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

# The install folder's own testData.db, as the build made it.
settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font testData.db
db=$home/testData.db

if settings_start "$OUT/Mernoc.log"; then
  pass "the main window is up"
else
  fail "the main window is up"; cat "$OUT/Mernoc.log"; exit 1
fi

# A maximised page fills the client area right of the command panel
# (page_x, page_y, shot, open_entry: show-lib.sh).
# type_into LEFT TOP WIDTH TEXT: clicks into the box at (LEFT, TOP) twips of
# the page, WIDTH wide, selects its text and types over it; waits until the
# box shows what was typed.
type_into() {
  xdotool mousemove "$(page_x $(($1 + $3 / 2)))" "$(page_y $(($2 + 160)))" click 1
  xdotool key ctrl+a
  SCREEN_LEAST=20 redrawn_after 15 "$(page_area "$1" "$2" "$3" 330)" xdotool type --delay 60 "$4" ||
    note "the box at ($1, $2) shows $4"
}
# dark_pixels LEFT TOP W H: dark pixels of a page rectangle (twips) in
# the last screenshot.
dark_pixels() {
  convert "$OUT/slide-editor.png" -crop "$(($3 / 15))x$(($4 / 15))+$(( (1313 + $1) / 15 ))+$(($2 / 15))" \
    -colorspace gray -threshold 50% -format '%[fx:int(w*h*(1-mean))]' info:
}

if open_entry 5; then
  pass "单页计时 opens its page"
else
  fail "单页计时 opens its page"
fi
# A maximised child has no window of its own: the page is drawn inside the
# main window, its bottom buttons at the bottom of the client area.
[ -z "$(window_of '单页计时')" ] && pass "the page is inside the main window" || fail "the page has a window of its own"

type_into 1080 240 2280 "talk.pptx"
type_into 4140 240 700 "4-2"
type_into 1080 780 500 "2"
xdotool mousemove "$(page_x 6600)" "$(page_y 2560)" click 1  # 录入
want="talk.pptx|2|00:02:00|00:00:30|1|60|11100|0 talk.pptx|3|00:02:00|00:00:30|1|60|11100|0 talk.pptx|4|00:02:00|00:00:30|1|60|11100|0 "
stored_rows() {
  rows=$(sqlite3 "$db" "select pagename, pageno, pagealltime, pageremaintime, pagecolour, clocksize, pagecheck, pageendevent from page order by rowid" 2>/dev/null | tr '\n' ' ')
  [ "$rows" = "$want" ]
}
# Each slide is stored in its own connection: a loaded machine may take a
# while for all three.
wait_for 15 stored_rows
[ "$rows" = "$want" ] && pass "the range 4-2 is stored as slides 2, 3 and 4" || fail "stored rows: '$rows'"
# Page geometry in the main window: the list below the header strip holds
# the three rows (looked at until drawn); the slide box now reads the range
# in order.
rows_drawn() { shot slide-editor.png && [ "$(dark_pixels 200 3300 2500 700)" -gt 100 ] 2>/dev/null; }
wait_for 15 rows_drawn
ink=$(dark_pixels 200 3300 2500 700)
[ "${ink:-0}" -gt 100 ] && pass "the list shows the stored rows ($ink dark pixels)" || fail "no rows in the list (dark pixels: ${ink:-none})"
ink=$(dark_pixels 4980 7080 2000 375)
[ "${ink:-0}" -gt 20 ] && pass "the page's buttons sit at the bottom of the main window ($ink dark pixels)" ||
  fail "no buttons at the bottom of the page (dark pixels: ${ink:-none})"
kill -0 "$MERNOC_PID" 2>/dev/null && pass "Mernoc runs on" || fail "Mernoc ended"

echo "screenshots in $OUT"
[ "$failures" -eq 0 ]

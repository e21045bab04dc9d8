#!/usr/bin/env bash
# The settings program on an install folder it cannot write, on a real X
# server: testData.db (in write-ahead-log mode, as shipped) holds presets and
# the statistics of two talks; with the folder locked, the preset library
# lists the presets and the statistics page the talks, and neither says the
# data cannot be read. A root user writes into read-only folders, so for
# root the folder is made immutable (chattr +i), which stops root too (the
# scratch folder is on a file system that keeps the flag); otherwise its
# write bits go. Write access comes back at exit.
#   read_only_install_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-read-only-install
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

# The install folder's own testData.db, as the build made it.
settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font testData.db
db=$home/testData.db
LOCKED=
unlock_home() {
  [ -z "$LOCKED" ] && return
  if [ "$(id -u)" = 0 ]; then chattr -i "$home"; else chmod u+w "$home"; fi
  LOCKED=
}
lock_home() {
  if [ "$(id -u)" = 0 ]; then chattr +i "$home" || return 1; else chmod a-w "$home" || return 1; fi
  LOCKED=1
  # The lock must hold for this user, or the test proves nothing.
  if touch "$home/.probe" 2>/dev/null; then rm -f "$home/.probe"; return 1; fi
}
trap 'unlock_home; settings_test_cleanup' EXIT

# Presets and the runs of two talks, stored as the programs store them.
preset() {
  echo "insert into clocksetting values ($1, '$2', '2026-12-01', '', '00:$3:00', 120, 30, 5,
    '11110000011111111111111110', '01001', 0, '', 0, 0, '', 5, 'start.wav\\Timeout.wav\\Timeout.wav\\Timeout.wav\\Stop.wav',
    '', '', '', 'DS-Digital', '210080', '\\-2147483643', 20, '16711680', '255');"
}
sqlite3 "$db" "$(preset 1 晨会发言 05) $(preset 2 季度汇报 20) $(preset 3 项目评审 45)
  insert into timesum (ID, set_time, use_time, out_time, pause_time, filename) values
    (1, '00:20:00', '00:18:41', '00:00:00', '00:00:12', '季度汇报.pptx'),
    (2, '00:45:00', '00:47:05', '00:02:05', '00:00:00', '项目评审.pptx');" ||
  { fail "the rows go into testData.db"; exit 1; }
mode=$(sqlite3 "$db" "pragma journal_mode")
[ "$mode" = wal ] && pass "testData.db is in write-ahead-log mode" || fail "testData.db journal mode: $mode"
sum_before=$(md5sum <"$db")

lock_home || { fail "the install folder could not be made read-only for this user"; exit 1; }
pass "the install folder is read-only for this user"
# Even the usual way of reading the file fails here.
sqlite3 "$db" "select count(*) from clocksetting" >/dev/null 2>&1 &&
  echo "note: sqlite3 reads the locked database the usual way"

settings_up "$OUT/Mernoc.log"
no_box() { ! has_window '^Zorvia$'; }
window_shot() { import -display "$DISPLAY" -window "$1" "$2" 2>/dev/null; }
# dark FILE W H X Y: dark pixels of a rectangle (pixels) of a screenshot.
dark() {
  convert "$1" -crop "$2x$3+$4+$5" +repage -colorspace gray -threshold 50% -format '%[fx:int(w*h*(1-mean))]' info:
}

# ---- the preset library, from the standard page's "特殊计时" ----
open_entry 2
settings_open_library "特殊计时 opens the library"
# The presets' rows below the list's column titles: 300 px across from
# 190 twips in, three rows of 15 px from 2500 twips down.
library_lists() {
  window_shot "$LID" "$OUT/library.png"
  ink=$(dark "$OUT/library.png" 300 44 "$(px 190)" "$(px 2500)")
  [ "${ink:-0}" -gt 150 ]
}
if wait_for 15 library_lists; then
  pass "the library lists the presets ($ink dark pixels)"
else
  fail "the library's list is empty (dark pixels: ${ink:-none})"
fi
no_box && pass "the library opens without a message" || {
  fail "a message box is up"; show_shot "$OUT/library-message.png"; xdotool key Return; }
# "关闭": (5880, 7080), 855 x 375 twips.
xdotool mousemove $(( LX + $(px $((5880 + 427))) )) $(( LY + $(px $((7080 + 187))) )) click 1
wait_for 15 bash -c "! xdotool search --onlyvisible --name '^特殊计时$' >/dev/null 2>&1" ||
  fail "the library is still open after 关闭"

# ---- the statistics page ----
open_entry 6
# Its list below the column titles: 300 px across from 10 px into the page,
# the first two rows of 16 px from 50 px down.
stats_lists() {
  shot statistics.png
  ink=$(dark "$OUT/statistics.png" 300 32 $((88 + 10)) 50)
  [ "${ink:-0}" -gt 60 ]
}
if wait_for 15 stats_lists; then
  pass "the statistics page lists the talks ($ink dark pixels)"
else
  fail "the statistics page lists nothing (dark pixels: ${ink:-none})"
fi
no_box && pass "the statistics page opens without a message" || {
  fail "a message box is up"; show_shot "$OUT/statistics-message.png"; xdotool key Return; }

[ "$(md5sum <"$db")" = "$sum_before" ] && pass "testData.db is unchanged" || fail "testData.db changed"
settings_test_end

#!/usr/bin/env bash
# The settings program on an install folder it cannot write, on a real X
# server: testData.db (in write-ahead-log mode, as shipped) holds presets and
# the statistics of two talks; with the folder locked, the preset library
# lists the presets and the statistics page the talks, and neither says the
# data cannot be read. For root the folder is made immutable (chattr +i:
# root writes into folders without write bits), else its write bits go;
# write access comes back at exit.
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
trap 'settings_unlock_home; settings_test_cleanup' EXIT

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

settings_lock_home || { fail "the install folder could not be made read-only for this user"; exit 1; }
pass "the install folder is read-only for this user"
# Even the usual way of reading the file fails here.
sqlite3 "$db" "select count(*) from clocksetting" >/dev/null 2>&1 &&
  echo "note: sqlite3 reads the locked database the usual way"

settings_up "$OUT/Mernoc.log"
no_box() { ! has_window '^Zorvia$'; }
# has_rows SHOT W H X Y: SHOT (a function taking the screenshot to $SHOT)
# shows more than LEAST dark pixels in the rectangle (pixels) of the list's
# rows, in INK.
has_rows() {
  "$1"
  ink=$(convert "$OUT/$SHOT" -crop "$2x$3+$4+$5" +repage -colorspace gray -threshold 50% \
    -format '%[fx:int(w*h*(1-mean))]' info:)
  [ "${ink:-0}" -gt "$LEAST" ]
}
# lists WHAT SHOT W H X Y: passes when WHAT lists its rows and no message box
# came with it.
lists() {
  local what=$1
  shift
  if wait_for 15 has_rows "$@"; then
    pass "$what lists the rows ($ink dark pixels)"
  else
    fail "$what lists nothing (dark pixels: ${ink:-none})"
  fi
  if no_box; then
    pass "$what opens without a message"
  else
    fail "a message box is up over $what"; show_shot "$OUT/message.png"; xdotool key Return
  fi
}

# ---- the preset library, from the standard page's "特殊计时" ----
open_entry 2
settings_open_library "特殊计时 opens the library"
library_shot() { import -display "$DISPLAY" -window "$LID" "$OUT/$SHOT" 2>/dev/null; }
# The presets' rows below the list's column titles: 300 px across from
# 190 twips in, three rows of 15 px from 2500 twips down.
SHOT=library.png LEAST=150 lists "the library" library_shot 300 44 "$(px 190)" "$(px 2500)"
# "关闭": (5880, 7080), 855 x 375 twips.
xdotool mousemove $(( LX + $(px $((5880 + 427))) )) $(( LY + $(px $((7080 + 187))) )) click 1
wait_for 15 bash -c "! xdotool search --onlyvisible --name '^特殊计时$' >/dev/null 2>&1" ||
  fail "the library is still open after 关闭"

# ---- the statistics page ----
open_entry 6
stats_shot() { shot "$SHOT"; }
# Its rows below the column titles: 300 px across from 10 px into the page,
# two rows of 16 px from 50 px down.
SHOT=statistics.png LEAST=60 lists "the statistics page" stats_shot 300 32 $((88 + 10)) 50

[ "$(md5sum <"$db")" = "$sum_before" ] && pass "testData.db is unchanged" || fail "testData.db changed"
settings_test_end

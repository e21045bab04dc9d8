#!/usr/bin/env bash
# The preset library's entries on a real X server, on a desktop without an
# application for HTML pages (its opener fails):
# - a preset stored with "录入" leaves the focus in the name box, so the next
#   name typed at once is the next preset;
# - two presentations chosen together in the special-timing picker, through
#   the real open dialog, become two rows of file_list;
# - the help label, beside the search box, shows the tab's help topic in the
#   program's own help window.
# Screenshots stay in the test output.
#   library_entries_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-library-entries
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font
(umask 077 && : >"$home/testData.db")

settings_no_html_desktop

mkdir -p "$WORK/talks"
for f in a.pptx b.pptx; do echo x >"$WORK/talks/$f"; done

presets() { sqlite3 "$home/testData.db" "select clockname from clocksetting order by ID" 2>/dev/null | tr '\n' ' '; }
has_presets() { [ "$(presets)" = "$1" ]; }
files() { sqlite3 "$home/testData.db" "select fliename || '=' || clockname from file_list order by ID" 2>/dev/null | tr '\n' ' '; }
has_files() { [ "$(files)" = "$1" ]; }
# lclick X Y: a click at twips (X, Y) of the library's client area.
lclick() { xdotool mousemove $(( LX + $(px "$1") )) $(( LY + $(px "$2") )) click 1; }

settings_up "$OUT/Mernoc.log"
# Panel entry 2, the standard page, once drawn; its "特殊计时" label opens the
# library.
open_entry 2 || fail "the standard page opens"
settings_open_library "the library opens"
# The name box: Frame1 (130, 460), its row (0, 80), the box (3520, 120).
name_box=$(library_area $((130 + 3520)) $((460 + 80 + 120)) 2950 350)

# The name box, 2950 x 350 twips; "录入" at (5920, 710), 580 x 375.
lclick $((130 + 3520 + 1475)) $((460 + 80 + 120 + 175))
xdotool type --delay 80 "First44"
lclick $((130 + 5920 + 290)) $((460 + 80 + 710 + 187))
wait_for 15 has_presets "First44 " && pass "the first preset is stored" || fail "presets: $(presets)"
# The next name, typed at once without a click, once the store's answer is
# drawn.
wait_settled 15 "$LAREA"
SCREEN_LEAST=40 redrawn_after 15 "$name_box" xdotool type --delay 80 "Second46" || note "the next name shows"
show_shot "$OUT/next-name-typed.png"
lclick $((130 + 5920 + 290)) $((460 + 80 + 710 + 187))
if wait_for 15 has_presets "First44 Second46 "; then
  pass "the name typed right after a store lands in the name box"
else
  fail "the next name did not reach the name box: presets '$(presets)'"
fi

# Tab "特殊文件": its picture at (1490, 85), 1250 x 375.
redrawn_after 15 "$LAREA" lclick $((1490 + 625)) $((85 + 187)) || note "the tab 特殊文件 shows"
# A double click on the first preset puts its name into the clock name box.
redrawn_after 15 "$LAREA" xdotool mousemove $(( LX + $(px 1500) )) $(( LY + $(px 2620) )) click --repeat 2 --delay 100 1 ||
  note "the double click on the first preset shows"
# The picker "..": (6120, 110), 375 x 375, in the tab's panel.
lclick $((130 + 6120 + 187)) $((460 + 80 + 110 + 187))
if window_drawn 10 '^导入文件名称$'; then
  pass "the picker opens the open dialog"
  dialog_area=$(window_area "$(window_of '^导入文件名称$')")
  xdotool type --delay 40 "$WORK/talks/"
  # The folder's files listed in the dialog, then the two names typed.
  redrawn_after 15 "$dialog_area" xdotool key Return || note "the dialog shows the folder"
  SCREEN_LEAST=40 redrawn_after 15 "$dialog_area" xdotool type --delay 40 '"a.pptx" "b.pptx"' ||
    note "the two names show in the dialog"
  show_shot "$OUT/dialog-two-files.png"
  xdotool key Return
  wait_for 15 window_gone '^导入文件名称$' || fail "the dialog stays open"
  wait_settled 15 "$LAREA"
  # "录入" of the tab: (5880, 710), 615 x 375.
  lclick $((130 + 5880 + 307)) $((460 + 80 + 710 + 187))
  if wait_for 15 has_files "a.pptx=First44 b.pptx=First44 "; then
    pass "both chosen files are stored as special-timing rows"
  else
    fail "file_list holds '$(files)'"
  fi
else
  fail "no open dialog"; show_shot "$OUT/no-dialog.png"
fi
wait_settled 15 "$LAREA"
import -display "$DISPLAY" -window "$LID" "$OUT/library-window.png" 2>/dev/null

# The help label, in the gap between "下移" and "删除" at (4200, 7155).
lclick $((4200 + 200)) $((7155 + 100))
if window_drawn 10 '^特殊计时 - Zorvia 帮助$'; then
  pass "the help topic is shown in the program's own window"
  import -display "$DISPLAY" -window "$(window_of '^特殊计时 - Zorvia 帮助$')" "$OUT/help-viewer.png" 2>/dev/null
else
  fail "no help window"; show_shot "$OUT/no-help.png"
fi
has_window '^Zorvia$' && fail "a message box is open" || pass "no message box"
show_shot "$OUT/desktop.png"

settings_test_end

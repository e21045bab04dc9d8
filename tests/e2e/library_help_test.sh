#!/usr/bin/env bash
# Help from the preset library on a real X server, on a desktop without an
# application for HTML pages: the library is a modal window, and the help
# window it opens answers all the same. A link followed in it shows the
# linked page, and its close (the window manager's, as a user closes it)
# takes it away while the library stays open and usable.
# Screenshots stay in the test output.
#   library_help_test.sh BIN_DIR WINDOW_CLOSE [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
WINDOW_CLOSE=$2
OUT=${3:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-library-help
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini Zorvia.chm resources sounds picture font
(umask 077 && : >"$home/testData.db")
settings_no_html_desktop

lclick() { xdotool mousemove $(( LX + $(px "$1") )) $(( LY + $(px "$2") )) click 1; }
TOPIC='^特殊计时 - Zorvia 帮助$'
CONTENTS='^Zorvia 帮助 - Zorvia 帮助$'

settings_up "$OUT/Mernoc.log"
# Panel entry 2, the standard page, once drawn; its "特殊计时" label opens the
# library.
open_entry 2 || fail "the standard page opens"
settings_open_library "the library opens"

# The help label, in the gap between "下移" and "删除" at (4200, 7155).
lclick $((4200 + 200)) $((7155 + 100))
if window_drawn 10 "$TOPIC"; then
  pass "the library's help topic is shown in the program's own window"
else
  fail "no help window"; show_shot "$OUT/no-help.png"; settings_test_end; exit 1
fi
HID=$(window_of "$TOPIC")
show_shot "$OUT/help-over-library.png"

# The page's first link, "目录", chosen with the keyboard in the help window
# (the pointer over it gives it the keys: there is no window manager).
eval "$(xdotool getwindowgeometry --shell "$HID" | sed 's/^/H/')"
xdotool mousemove $(( HX + HWIDTH / 2 )) $(( HY + HHEIGHT / 2 )) click 1
# The link marked as chosen, then followed.
redrawn_after 15 "${HWIDTH}x${HHEIGHT}+${HX}+${HY}" xdotool key Tab || note "Tab marks the first link"
xdotool key Return
if wait_for 10 has_window "$CONTENTS"; then
  pass "a link in the help window shows the linked page"
else
  fail "the link was not followed: the help window is '$(xdotool getwindowname "$HID" 2>/dev/null)'"
fi
show_shot "$OUT/help-link-followed.png"

"$WINDOW_CLOSE" "$HID" || fail "the help window could not be asked to close"
if wait_for 10 bash -c "! xdotool search --onlyvisible --name 'Zorvia 帮助\$' >/dev/null 2>&1"; then
  pass "the help window closes"
else
  fail "the help window is still open after its close"
fi
has_window '^特殊计时$' && pass "the library stays open" || fail "the library went with the help window"
show_shot "$OUT/library-after-help.png"

# The library still answers: its "关闭" at (5880, 7080), 855 x 375 twips.
lclick $((5880 + 427)) $((7080 + 187))
if wait_for 15 bash -c "! xdotool search --onlyvisible --name '^特殊计时\$' >/dev/null 2>&1"; then
  pass "关闭 closes the library"
else
  fail "the library is still open after 关闭"
fi
has_window '^Zorvia$' && fail "a message box is open" || pass "no message box"

settings_test_end

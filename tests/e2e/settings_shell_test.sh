#!/usr/bin/env bash
# The settings program on a real X server: it starts on a private install
# folder and registry, shows its main window with the command panel, a
# second start ends silently, "帮助" opens the help through the desktop
# opener of a desktop with an HTML application (a stand-in on PATH records
# it), and "程序修复" registers the
# add-in, starts the registrar with its arguments and reports. Screenshots
# stay in the test output.
#   settings_shell_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-settings-shell
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini Zorvia.chm resources
mkdir -p "$WORK/path"
# Stand-ins: the desktop opener and the add-in registrar record their arguments.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$WORK/opened" >"$WORK/path/xdg-open"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' "$WORK/registered" >"$home/zorvia-regsvr"
chmod +x "$WORK/path/xdg-open" "$home/zorvia-regsvr"
export PATH=$WORK/path:$PATH
# A desktop that has an application for HTML pages, so the help goes to
# the opener.
mkdir -p "$WORK/xdg/data/applications" "$WORK/xdg/config" "$WORK/xdg/sysdata" "$WORK/xdg/sysconfig"
printf '[Desktop Entry]\nType=Application\nName=Browser\nExec=true %%f\nMimeType=text/html;\n' \
  >"$WORK/xdg/data/applications/zorvia-test-browser.desktop"
export XDG_DATA_HOME=$WORK/xdg/data XDG_CONFIG_HOME=$WORK/xdg/config XDG_DATA_DIRS=$WORK/xdg/sysdata \
  XDG_CONFIG_DIRS=$WORK/xdg/sysconfig XDG_CURRENT_DESKTOP=X-Generic


if settings_start "$OUT/Mernoc.log"; then
  pass "the main window is up"
else
  fail "the main window is up"; cat "$OUT/Mernoc.log"; exit 1
fi
show_shot "$OUT/main-window.png"
[ "$(reg_get "$VELMORA" pptvision)" = "9.4" ] && pass "pptvision written" || fail "pptvision written"
[ "$(reg_get "$VELMORA" pathget)" = "$home" ] && pass "pathget written" || fail "pathget is $(reg_get "$VELMORA" pathget)"
# The panel's face colours must show on the left edge (the drawn entries).
panel_colours=$(convert "$OUT/main-window.png" -crop "80x500+$((X + 5))+$((Y + 5))" -unique-colors txt:- | wc -l)
[ "$panel_colours" -gt 20 ] && pass "the command panel is drawn ($panel_colours colours)" || fail "the command panel is drawn"

# A second start ends at once, silently, and shows no second window.
timeout 10 "$BIN/Mernoc" >"$OUT/second.log" 2>&1
rc=$?
count=$(xdotool search --onlyvisible --name '^时钟设置$' | wc -l)
[ "$rc" -eq 0 ] && [ "$count" -eq 1 ] && pass "a second start ends silently" || fail "second start: rc $rc, $count windows"

# Entry centres: entries are 580 twips apart, 15 twips per pixel.
entry_y() { echo $(( Y + ($1 * 580 + 292) / 15 )); }
xdotool mousemove $((X + 45)) "$(entry_y 9)" click 1
if wait_for 15 grep -qx "$home/Zorvia.chm/index.htm" "$WORK/opened" 2>/dev/null; then
  pass "帮助 opens the help's start page"
else
  fail "帮助 opens the help's start page (opened: $(cat "$WORK/opened" 2>/dev/null))"
fi

xdotool mousemove $((X + 45)) "$(entry_y 11)" click 1
if wait_for 15 has_window '^Zorvia$'; then
  show_shot "$OUT/repair-question.png"
  show_press_return "$(window_of '^Zorvia$')"
  pass "程序修复 asks before it registers"
else
  fail "程序修复 asks before it registers"
fi
if wait_for 15 grep -q "libQuorin32.so" "$WORK/registered" 2>/dev/null; then
  args=$(tr '\n' ' ' <"$WORK/registered")
  [ "$args" = "/s $home/libQuorin32.so " ] && pass "the registrar gets /s and the library" || fail "registrar arguments: $args"
else
  fail "the registrar is started"
fi
lb=$(reg_get 'HKCU\SOFTWARE\Microsoft\Office\PowerPoint\Addins\Quorin.Quorin32' LoadBehavior)
case "$lb" in 3|0x3|0x00000003) pass "the add-in is registered" ;; *) fail "LoadBehavior is '$lb'" ;; esac
[ "$(reg_get "$VELMORA" pptvision)" = "9.3" ] && pass "the next start resets the settings" || fail "pptvision after repair"
# The repair's report, a box of its own.
window_drawn 15 '^Zorvia$'
show_shot "$OUT/repair-report.png"
ls "$home" | grep -qvE '^(Config.ini|Zorvia.chm|resources|zorvia-regsvr|TimeData.db|TimeData.db.lock)$' &&
  fail "files appeared in the install folder: $(ls "$home")" || pass "nothing copied into the install folder"

settings_test_end

# Shared steps of a timed show driven by hand: a private install folder and
# registry, an X display with two screens side by side, the clock program,
# and the values the presentation add-in writes at slide-show begin.
# Sourced by scripts/run-show and the end-to-end tests; needs BIN (the
# build's bin folder) set by the caller.

# shellcheck source=xvfb-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-lib.sh"
# shellcheck source=check-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/check-lib.sh"

# ---- the run of one show ------------------------------------------------------------

# show_init: a temporary folder WORK for one show; when the caller ends, the
# clock and the X server started for it end too and WORK is removed.
show_init() {
  # Without a session bus, say so rather than let D-Bus clients fork to
  # start one (see ZORVIA_TEST_ENV in cmake/Zorvia.cmake).
  export DBUS_SESSION_BUS_ADDRESS=${DBUS_SESSION_BUS_ADDRESS:-unix:path=/nonexistent/zorvia-no-session-bus}
  WORK=$(mktemp -d)
  XVFB_PID=
  TAVREL_PID=
  HOST_PID=
  trap show_cleanup EXIT
}
show_cleanup() {
  [ -n "${HOST_PID:-}" ] && kill "$HOST_PID" 2>/dev/null
  [ -n "$TAVREL_PID" ] && kill "$TAVREL_PID" 2>/dev/null
  xvfb_stop
  rm -rf "$WORK"
  return 0
}

# ---- install folder and registry ------------------------------------------------

# show_make_home DIR: an install folder with the shipped data of BIN and an
# empty registry store; exports ZORVIA_HOME and ZORVIA_REGISTRY. The clock
# records a run only into an existing testData.db (it never creates one): the
# install folder's own, as the build made it.
show_make_home() {
  local dir=$1
  mkdir -p "$dir/home"
  for item in Config.ini sounds picture font crystal testData.db; do
    [ -e "$BIN/$item" ] && cp -rL "$BIN/$item" "$dir/home/"
  done
  export ZORVIA_HOME=$dir/home
  export ZORVIA_REGISTRY=$dir/registry.db
  rm -f "$ZORVIA_REGISTRY"
  # A lock folder of its own: a clock already running for this user (one
  # of yours, or another show) neither stops this one nor is stopped by it.
  mkdir -p "$dir/run" && chmod 700 "$dir/run"
  export XDG_RUNTIME_DIR=$dir/run
}

# show_addin_home DIR AS: show_make_home with the add-in in the install folder,
# the clock beside it (the add-in starts it from its own folder), and the
# add-in registered for the host path AS.
show_addin_home() {
  show_make_home "$1"
  cp "$BIN/libQuorin32.so" "$ZORVIA_HOME/"
  ln -s "$BIN/tavrel" "$ZORVIA_HOME/tavrel"
  "$BIN/zorvia-regsvr" /s "$ZORVIA_HOME/libQuorin32.so" || return 1
  [ "$2" = wps9 ] && reg_sz 'HKCU\Software\Kingsoft\Office\WPP\AddinsWL' Quorin.Quorin32 ""
  return 0
}

# show_addin_pid: waits up to 30 s for the process of the tavrel the add-in
# started; exports TAVREL_PID.
show_addin_pid() {
  local _
  for _ in $(seq 300); do
    TAVREL_PID=$(pgrep -u "$(id -u)" -f "^$ZORVIA_HOME/tavrel\$" | head -1)
    [ -n "$TAVREL_PID" ] && return 0
    sleep 0.1
  done
  return 1
}

# show_addin_clock: show_addin_pid, then waits up to 30 s more until a
# clock has come up (written clockopen), and takes the process of the one
# that runs then (a clock the add-in started before the presentation was
# open ends at once, and the show's begin starts another).
show_addin_clock() {
  show_addin_pid || return 1
  wait_for 30 show_clock_open || return 1
  show_addin_pid
}
show_clock_open() { [ "$(reg_get "$VELMORA" clockopen)" = "True" ]; }

# The store as a script reads and writes it, through zorvia-reg: the settings
# record alone takes some thirty runs, and a wait looks again and again. A
# sanitizer build's zorvia-reg runs without the leak check at its exit here,
# which takes it some 0.1 s of processor time each run (scripts that run
# $BIN/zorvia-reg directly, as drosk_uninstall_test.sh does, keep it).
reg_tool() { ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$BIN/zorvia-reg" "$@"; }
reg_sz() { reg_tool add "$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null; }
reg_dword() { reg_tool add "$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null; }
reg_del() { reg_tool delete "$1" /v "$2" /f >/dev/null 2>&1 || true; }
# reg_get KEY NAME: the value's data as zorvia-reg shows it; empty when absent.
reg_get() {
  reg_tool query "$1" /v "$2" 2>/dev/null | awk -v n="$2" 'tolower($1) == tolower(n) { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# store_save NAME: a copy of the registry store as it is now; store_restore
# NAME puts the store back to it. Only while no program has the store open
# (each one that writes it closes it clean). One copy stands for the many
# zorvia-reg runs that would write the same values again.
store_save() { cp "$ZORVIA_REGISTRY" "$WORK/store-$1.db"; }
store_restore() {
  rm -f "$ZORVIA_REGISTRY-wal" "$ZORVIA_REGISTRY-shm"
  cp "$WORK/store-$1.db" "$ZORVIA_REGISTRY"
}

VELMORA='HKCU\Velmora'
RIR='HKCU\Software\RIRorividez'

# show_write_settings SECONDS ONE TWO THREE END_EVENT: the settings record as
# the settings program stores it (a glass face at the top right of the
# primary screen, all three reminders on), the settings version of the
# programs, recording on, the extended-screen face on, and emergency mode
# so the clock waits without a presentation program.
show_write_settings() {
  local secs=$1 one=$2 two=$3 three=$4 end_event=$5
  reg_sz "$VELMORA" pptvision "9.4"
  reg_sz "$VELMORA" Time_all "$(printf '%02d:%02d:%02d' $((secs / 3600)) $((secs % 3600 / 60)) $((secs % 60)))"
  reg_dword "$VELMORA" Time_one "$one"
  reg_dword "$VELMORA" Time_two "$two"
  reg_dword "$VELMORA" Time_three "$three"
  reg_sz "$VELMORA" checkvalue "11110000011011101111111110"
  reg_sz "$VELMORA" optvalue "10001"
  reg_dword "$VELMORA" EndEvent "$end_event"
  reg_dword "$VELMORA" tellShowPos 0
  reg_sz "$VELMORA" tellShowpicture "图片1.gif"
  reg_dword "$VELMORA" tellShowtime 3
  reg_sz "$VELMORA" tellsoundname 'start.wav\Timeout.wav\Timeout.wav\Timeout.wav\Stop.wav'
  reg_sz "$VELMORA" tellprocesstext "讲课"
  reg_sz "$VELMORA" tellShowtittle "Zorvia"
  reg_sz "$VELMORA" tellShowtext "已超时"
  reg_sz "$VELMORA" clockFont "Trebuchet MS"
  reg_sz "$VELMORA" Fontselect "100121"
  reg_sz "$VELMORA" picturename '01.gif\-2147483643'
  reg_dword "$VELMORA" pichigh 30
  reg_sz "$VELMORA" startcolor 16711680
  reg_sz "$VELMORA" endcolor 255
  reg_dword "$VELMORA" meeting 0
  reg_dword "$VELMORA" AImode 0
  reg_dword "$VELMORA" clockmode 0
  reg_dword "$VELMORA" second_screen 1
  reg_dword "$VELMORA" Time_Record 1
  reg_dword "$VELMORA" handmode 1
}

# show_write_default_settings SECONDS [FACE_KIND] [OPTVALUE]: the settings
# record the settings program takes on its first start (the crystal face,
# face kind 0, at the top right), stored by its own code, with the run
# shortened to SECONDS and, when given, another face kind and display option;
# then the version, recording and emergency mode as show_write_settings sets
# them.
show_write_default_settings() {
  local secs=$1 kind=${2:-} opt=${3:-} fontselect
  "$BIN/zorvia-default-settings" || return 1
  reg_sz "$VELMORA" Time_all "$(printf '%02d:%02d:%02d' $((secs / 3600)) $((secs % 3600 / 60)) $((secs % 60)))"
  if [ -n "$kind" ]; then
    fontselect=$(reg_get "$VELMORA" Fontselect)
    reg_sz "$VELMORA" Fontselect "${kind}${fontselect:1}"
  fi
  [ -n "$opt" ] && reg_sz "$VELMORA" optvalue "$opt"
  reg_sz "$VELMORA" pptvision "9.4"
  reg_dword "$VELMORA" clockmode 0
  reg_dword "$VELMORA" Time_Record 1
  reg_dword "$VELMORA" handmode 1
}

# show_write_slides DB NAME ROW...: the per-slide editor's rows of table
# `page` for presentation NAME, slides 1, 2, ... in order. Each ROW is
# "duration|reminder|colour index|title|text|five flags|end action" (times
# "hh:mm:ss"); font, size and sound are the editor's defaults.
show_write_slides() {
  local db=$1 name=${2//\'/\'\'} no=0 row all remain colour title word check end
  local sql=""
  shift 2
  for row in "$@"; do
    no=$((no + 1))
    IFS='|' read -r all remain colour title word check end <<<"$row"
    sql+="
    INSERT INTO page VALUES ($no, '$name', $no, '$all', '$remain', 'Trebuchet MS', $colour, '60', 'Timeout.wav',
      '$title', '$word', '$check', $end);"
  done
  sqlite3 "$db" "$sql"
}

# The stand-in host (HOST_PID) and the clock (TAVREL_PID) of a show through
# the add-in: the host's visible window titled by the pattern, and whether
# either process has ended.
host_window() { xdotool search --all --onlyvisible --pid "$HOST_PID" --name "$1" 2>/dev/null | head -1; }
has_host_window() { [ -n "$(host_window "$1")" ]; }
no_host_window() { [ -z "$(host_window "$1")" ]; }
host_ended() { ! kill -0 "$HOST_PID" 2>/dev/null; }
tavrel_ended() { ! kill -0 "$TAVREL_PID" 2>/dev/null; }
# close_host_box TITLE: presses Enter in the host's box titled TITLE (a
# pattern) until it has gone, at most 20 times.
close_host_box() {
  local _
  for _ in $(seq 20); do
    has_host_window "$1" || break
    show_press_return "$(host_window "$1")"
    wait_for 2 no_host_window "$1"
  done
}

# show_records: how many runs the install folder's testData.db records (0
# while it cannot be read).
show_records() { sqlite3 "$ZORVIA_HOME/testData.db" "select count(*) from timesum" 2>/dev/null || echo 0; }

# show_one_record SECONDS OUT: waits up to SECONDS for the run's record and
# one second more for a second row that must not come; passes on exactly one
# row and leaves the rows in OUT/timesum.txt.
show_one_record() {
  local deadline=$(($(show_now_ms) + $1 * 1000)) rows
  while [ "$(show_now_ms)" -lt "$deadline" ] && [ "$(show_records)" -lt 1 ]; do sleep 0.2; done
  sleep 1
  rows=$(show_records)
  [ "$rows" = 1 ] && pass "one timesum row at time-out" || fail "one timesum row at time-out (rows: $rows)"
  sqlite3 "$ZORVIA_HOME/testData.db" "select * from timesum" >"$2/timesum.txt" 2>&1
}

# show_begin NAME [COUNT]: what the add-in writes at slide-show begin, in its
# order (slide 1 of COUNT, default 12);
# `pptname` last, because the clock starts the run when it sees it.
# SHOW_PPTNAME_MS is the moment (show_now_ms) the pptname write began.
show_begin() {
  local name=$1 count=${2:-12}
  reg_sz "$VELMORA" handname "$name"
  reg_sz "$RIR" currentppt "$name"
  reg_dword "$RIR" currentpage 1
  reg_dword "$RIR" currentcount "$count"
  reg_dword "$VELMORA" exitpptpd 1
  reg_dword "$VELMORA" exitpagepd 1
  SHOW_PPTNAME_MS=$(show_now_ms)
  reg_sz "$VELMORA" pptname "$name"
}

# show_end: what the add-in deletes at slide-show end.
show_end() {
  reg_sz "$VELMORA" handname "1"
  reg_del "$VELMORA" pptname
  reg_del "$VELMORA" exitpptpd
  reg_del "$VELMORA" exitpagepd
}

# The run-time values that must be gone once the clock has ended.
SESSION_VALUES=(pptname exitpptpd exitpagepd handname meetname dllname clockopen timershow timerpause time)
# The add-in's slide values: neither the add-in nor the clock's close path
# deletes them; only the clean-up that ends a run after the show has ended
# (the overtime count, EndEvent 0) does. A run that ends the show itself
# (EndEvent 1 or 2) cleans up while the show is still recorded, so they stay.
RIR_SESSION_VALUES=(currentppt currentpage currentcount)

# show_leftovers [rir]: prints each run-time value still stored; with "rir"
# the add-in's slide values as well.
show_leftovers() {
  local v
  for v in "${SESSION_VALUES[@]}"; do [ -n "$(reg_get "$VELMORA" "$v")" ] && echo "Velmora\\$v"; done
  if [ "${1:-}" = rir ]; then
    for v in "${RIR_SESSION_VALUES[@]}"; do [ -n "$(reg_get "$RIR" "$v")" ] && echo "RIRorividez\\$v"; done
  fi
  return 0
}

# show_state: every run-time value with its data, whether the clock
# (TAVREL_PID) still runs, and the visible windows of tavrel: what a test
# keeps when a show does not go its way.
show_state() {
  local v
  for v in "${SESSION_VALUES[@]}"; do echo "Velmora\\$v=$(reg_get "$VELMORA" "$v")"; done
  if [ -n "${TAVREL_PID:-}" ] && kill -0 "$TAVREL_PID" 2>/dev/null; then
    echo "tavrel $TAVREL_PID runs; its windows:"
    show_visible_windows
  else
    echo "tavrel ${TAVREL_PID:-?} has ended"
  fi
  return 0
}

# ---- display --------------------------------------------------------------------

# show_start_xvfb: a private X server with two 1280x800 screens side by side,
# the left one primary; exports DISPLAY and XVFB_PID. Xvfb cannot place
# several screens beside each other (with +xinerama they all lie at 0,0), so
# one 2560x800 screen is split into two RandR monitors, which Qt and
# Xinerama clients both see as two screens; the server never resets, so the
# monitors stay when the last client (xrandr) disconnects.
show_start_xvfb() {
  xvfb_launch -screen 0 2560x800x24 || return 1
  if xrandr --setmonitor '*left' 1280/339x800/212+0+0 screen >/dev/null &&
    xrandr --setmonitor right 1280/339x800/212+1280+0 none >/dev/null &&
    [ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ]; then
    return 0
  fi
  echo "show: the X server on $DISPLAY did not take two monitors" >&2
  kill "$XVFB_PID" 2>/dev/null || true
  return 1
}

# ---- the clock program ----------------------------------------------------------

# show_start_clock LOG: starts tavrel; exports TAVREL_PID; waits up to 30 s
# until it has written clockopen.
show_start_clock() {
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb} "$BIN/tavrel" >"$1" 2>&1 &
  TAVREL_PID=$!
  CLOCK_START=
  wait_for 30 show_clock_started
  case $CLOCK_START in
    up) return 0 ;;
    ended) echo "show: tavrel ended at start" >&2 ;;
    *) echo "show: tavrel did not come up" >&2 ;;
  esac
  return 1
}
# show_clock_started: true once the clock (TAVREL_PID) has come up or
# ended, which CLOCK_START says ("up" or "ended").
show_clock_started() {
  if show_clock_open; then
    CLOCK_START=up
  elif ! kill -0 "$TAVREL_PID" 2>/dev/null; then
    CLOCK_START=ended
  else
    return 1
  fi
}

# show_visible_windows: "x y w h" of each mapped window of tavrel.
show_visible_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$TAVREL_PID" 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | awk '
      /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /Width:/ {w=$NF} /Height:/ {h=$NF}
      END {print x, y, w, h}'
  done
}

# show_wait_face [LEFT_BELOW]: "x y w h" of the first mapped window of
# tavrel larger than 1x1 (and left of LEFT_BELOW when given), once one is
# there; empty when none came within 20 s.
show_wait_face() {
  SEEN_FACE=
  wait_for 20 show_face_seen "${1:-999999}" && echo "$SEEN_FACE"
  return 0
}
# show_face_seen LEFT_BELOW: true once SEEN_FACE is such a window.
show_face_seen() {
  SEEN_FACE=$(show_visible_windows | awk -v l="$1" '$3 > 1 && $4 > 1 && $1 < l {print; exit}')
  [ -n "$SEEN_FACE" ]
}

# show_face_on SCREEN_LEFT SCREEN_RIGHT: true when a window of tavrel lies
# within that horizontal band of the desktop.
show_face_on() {
  show_visible_windows | awk -v l="$1" -v r="$2" '
    $3 > 1 && $4 > 1 && $1 >= l && $1 < r && $2 >= 0 && $2 < 800 {found = 1}
    END {exit !found}'
}

# show_single_on: a window of tavrel centred on the primary screen at its
# top (the per-slide window's Top is 200 twips, 13 px).
show_single_on() {
  show_visible_windows | awk '
    $3 > 40 && $4 > 20 && $2 >= 0 && $2 <= 30 && ($1 + $3 / 2 - 640) ^ 2 <= 1600 {found = 1}
    END {exit !found}'
}

# show_put_away: no window of tavrel lies on the desktop; after show_end,
# the clock has taken up the show's end (or its time-out had put the face
# away before).
show_put_away() { ! show_face_on 0 2560; }

# windows_of_type menu|other: the ids of the mapped top-level windows that
# are pop-up menus (override-redirect: no window manager places them), or
# the others. menus_open N: whether at least N menus are up.
windows_of_type() {
  local id info
  for id in $(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ {print $1}'); do
    info=$(xwininfo -id "$id" 2>/dev/null)
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    if grep -q 'Override Redirect State: yes' <<<"$info"; then
      [ "$1" = menu ] && echo "$id"
    else
      [ "$1" = other ] && echo "$id"
    fi
  done
  return 0
}
menus_open() { [ "$(windows_of_type menu | wc -l)" -ge "$1" ]; }

# show_now_ms: a monotonic-enough wall clock in milliseconds.
show_now_ms() { date +%s%3N; }

# show_probe ARG...: show-probe of BIN on the primary screen (its arguments
# and output lines are described in tools/measure/show_probe.cpp). It times
# the face by looking at the X server every 2 ms; a shell poll of xdotool and
# xwininfo takes up to a second on a loaded machine and would time itself.
show_probe() { PROBE_SCREEN_W=1280 "$BIN/show-probe" "$@"; }
# probe_field OUTPUT NAME: the value of show-probe's output line NAME.
probe_field() { awk -v n="$2" '$1 == n {print $2}' <<<"$1"; }
# ms_within MS LIMIT: whether MS (milliseconds, possibly with decimals) is
# a number of at most LIMIT; false for "none" or nothing.
ms_within() { awk -v t="$1" -v l="$2" 'BEGIN {exit !(t ~ /^[0-9]+(\.[0-9]+)?$/ && t + 0 <= l)}'; }

# show_shot FILE: a screenshot of the whole desktop.
show_shot() { import -display "$DISPLAY" -window root "$1" 2>/dev/null; }

# show_area_changed BEFORE AFTER AREA: takes the screenshot AFTER; true when
# its AREA (WxH+X+Y) differs from that of the screenshot BEFORE, in
# CHANGED_PX pixels. With wait_for: until the count has moved.
show_area_changed() {
  show_shot "$2"
  CHANGED_PX=$(compare -metric AE -extract "$3" "$1" "$2" null: 2>&1 >/dev/null | cut -d' ' -f1)
  [ -n "$CHANGED_PX" ] && [ "${CHANGED_PX%.*}" -gt 0 ] 2>/dev/null
}

# show_press_return WINDOW: presses and releases Return in WINDOW, a box that
# closes on the press. xdotool types into the focused window through the X
# test extension and looks at the focus again before the release; once the
# press has closed the box it sends the release to the gone window, fails on
# that and leaves the key down, and the server then repeats Return into
# whatever window has the focus next (a later show, which it ends). The key is
# released once more through the extension; a release of a key that is up
# does nothing.
show_press_return() {
  xdotool key --window "$1" Return 2>/dev/null
  xdotool keyup Return 2>/dev/null
}

# ---- end-to-end tests -------------------------------------------------------------

# Waits for what an action shows instead of a fixed pause. screen_mark
# [AREA] remembers how the desktop, or its AREA (WxH+X+Y), looks before the
# action; screen_changed [LEAST] is true once at least LEAST pixels of it
# (default SCREEN_LEAST, else 1; more than a text cursor's blink where one
# may be) differ from that; screen_settled once two looks in a row are
# alike. The pictures go to $WORK.
SCREEN_AREA=
screen_look() {
  if [ -n "$SCREEN_AREA" ]; then
    import -display "$DISPLAY" -window root -crop "$SCREEN_AREA" +repage "$1" 2>/dev/null
  else
    import -display "$DISPLAY" -window root "$1" 2>/dev/null
  fi
}
# differing_px A B: how many pixels of the pictures A and B differ; empty
# when they cannot be compared.
differing_px() { compare -metric AE "$1" "$2" null: 2>&1 | awk 'NR == 1 && $1 ~ /^[0-9]/ {printf "%d", $1}'; }
screen_mark() {
  SCREEN_AREA=${1:-}
  screen_look "$WORK/look-mark.png" && cp "$WORK/look-mark.png" "$WORK/look-last.png"
}
screen_changed() {
  local n
  screen_look "$WORK/look-now.png" || return 1
  n=$(differing_px "$WORK/look-mark.png" "$WORK/look-now.png")
  cp "$WORK/look-now.png" "$WORK/look-last.png"
  [ -n "$n" ] && [ "$n" -ge "${1:-${SCREEN_LEAST:-1}}" ]
}
screen_settled() {
  local n
  screen_look "$WORK/look-now.png" || return 1
  n=$(differing_px "$WORK/look-last.png" "$WORK/look-now.png")
  mv "$WORK/look-now.png" "$WORK/look-last.png"
  [ "$n" = 0 ]
}
# note TEXT: an output line for a wait that ran out; the checks that follow
# decide whether the test passes.
note() { echo "note: waited in vain: $*"; }
# wait_settled SECONDS [AREA]: waits up to SECONDS until two looks in a row
# at the desktop (or its AREA) are alike: a window that has come is drawn.
wait_settled() { screen_mark "${2:-}" && wait_for "$1" screen_settled; }
# changes_after SECONDS AREA COMMAND...: runs COMMAND (a click, a key) and
# waits up to SECONDS until AREA differs from how it looked before; for an
# area that goes on moving (a name rolling). redrawn_after: then waits until
# AREA has settled as well.
changes_after() {
  local secs=$1
  screen_mark "$2" || return 1
  shift 2
  "$@"
  wait_for "$secs" screen_changed
}
redrawn_after() { changes_after "$@" && wait_for "$1" screen_settled; }
# window_area WINDOW: the window's place on the desktop as WxH+X+Y.
window_area() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  echo "${WIDTH:-0}x${HEIGHT:-0}+${X:-0}+${Y:-0}"
}
# window_drawn SECONDS TITLE: waits up to SECONDS for a visible window titled
# TITLE and until its picture has settled.
window_drawn() { wait_for "$1" has_window "$2" && wait_settled "$1" "$(window_area "$(window_of "$2")")"; }

# window_of TITLE: the first visible window whose title matches TITLE (a
# regular expression); has_window TITLE: whether there is one.
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_window() { [ -n "$(window_of "$1")" ]; }
# window_gone TITLE: no visible window's title matches TITLE.
window_gone() { ! has_window "$1"; }

# px TWIPS: the settings windows' twips as pixels, rounded (15 twips a pixel).
px() { echo $(( ($1 + 7) / 15 )); }

# settings_test_init OUT_DIR ITEM...: an empty output folder, a scratch
# folder WORK with an install folder $home holding the ITEMs of BIN, a
# private registry store and lock folder, and the failure count; at exit the
# settings program ends and WORK goes.
settings_test_init() {
  failures=0
  WORK=$(mktemp -d)
  MERNOC_PID=
  trap settings_test_cleanup EXIT
  rm -rf "$1" && mkdir -p "$1"
  shift
  home=$WORK/home
  mkdir -p "$home" "$WORK/run"
  chmod 700 "$WORK/run"
  local item
  for item in "$@"; do cp -rL "$BIN/$item" "$home/"; done
  export ZORVIA_HOME=$home ZORVIA_REGISTRY=$WORK/registry.db XDG_RUNTIME_DIR=$WORK/run
}
settings_test_cleanup() {
  [ -n "${MERNOC_PID:-}" ] && kill "$MERNOC_PID" 2>/dev/null
  rm -rf "$WORK"
}
# settings_lock_home: makes the install folder $home unwritable for this
# user, false when it stays writable. Root writes into read-only folders, so
# for root the folder is made immutable (chattr +i, which stops root too on a
# file system that keeps the flag); otherwise its write bits go.
# settings_unlock_home gives write access back (call it before
# settings_test_cleanup).
HOME_LOCKED=
settings_lock_home() {
  if [ "$(id -u)" = 0 ]; then chattr +i "$home" || return 1; else chmod a-w "$home" || return 1; fi
  HOME_LOCKED=1
  # The lock must hold for this user, or the test proves nothing.
  if touch "$home/.probe" 2>/dev/null; then rm -f "$home/.probe"; return 1; fi
}
settings_unlock_home() {
  [ -z "$HOME_LOCKED" ] && return
  if [ "$(id -u)" = 0 ]; then chattr -i "$home"; else chmod u+w "$home"; fi
  HOME_LOCKED=
}
# settings_test_end: ends the settings program, then the script, whose status
# is 0 when no check failed.
settings_test_end() {
  kill "$MERNOC_PID" 2>/dev/null
  wait "$MERNOC_PID" 2>/dev/null
  MERNOC_PID=
  echo "screenshots in $OUT"
  [ "$failures" -eq 0 ]
}

# settings_no_html_desktop: the programs started from now on see a desktop
# that knows no application for HTML pages, and whose opener says so (in
# WORK, after settings_test_init).
settings_no_html_desktop() {
  mkdir -p "$WORK/bin" "$WORK/xdg/data" "$WORK/xdg/config" "$WORK/xdg/sysdata" "$WORK/xdg/sysconfig"
  cat >"$WORK/bin/xdg-open" <<'EOF'
#!/bin/sh
echo "xdg-open: no method available for opening '$1'" >&2
exit 3
EOF
  chmod +x "$WORK/bin/xdg-open"
  export PATH="$WORK/bin:$PATH" XDG_DATA_HOME=$WORK/xdg/data XDG_CONFIG_HOME=$WORK/xdg/config \
    XDG_DATA_DIRS=$WORK/xdg/sysdata XDG_CONFIG_DIRS=$WORK/xdg/sysconfig XDG_CURRENT_DESKTOP=X-Generic
}

# settings_open_library CHECK: clicks the standard page's "特殊计时" label (the
# page is open); passes CHECK when the library's window comes, else fails it
# and ends the script. Sets LID and the window's LX, LY, LWIDTH, LHEIGHT and
# LAREA (WxH+X+Y); returns once the window is drawn.
settings_open_library() {
  xdotool mousemove $((X + (1313 + 560 + 7) / 15)) $((Y + (7200 + 7) / 15)) click 1
  if wait_for 10 has_window '^特殊计时$'; then
    pass "$1"
  else
    fail "$1"; show_shot "$OUT/no-library.png"; exit 1
  fi
  LID=$(window_of '^特殊计时$')
  eval "$(xdotool getwindowgeometry --shell "$LID" | sed 's/^/L/')"
  LAREA=${LWIDTH}x${LHEIGHT}+${LX}+${LY}
  wait_settled 15 "$LAREA"
}
# library_area LEFT TOP WIDTH HEIGHT: a place in the library's client area
# given in twips, as WxH+X+Y on the desktop.
library_area() { echo "$(px "$3")x$(px "$4")+$(( LX + $(px "$1") ))+$(( LY + $(px "$2") ))"; }

# settings_start LOG: starts Mernoc on the X display with its output in LOG,
# waits up to 15 s for its main window and sets MERNOC_PID, WID and the
# window's X, Y, WIDTH and HEIGHT, and MAREA (WxH+X+Y); false when the
# window does not come. Returns once the window is drawn.
settings_start() {
  QT_QPA_PLATFORM=xcb "$BIN/Mernoc" >"$1" 2>&1 &
  MERNOC_PID=$!
  wait_for 15 has_window '^时钟设置$' || return 1
  WID=$(window_of '^时钟设置$')
  eval "$(xdotool getwindowgeometry --shell "$WID")"
  MAREA=${WIDTH}x${HEIGHT}+${X}+${Y}
  wait_settled 15 "$MAREA" || true
}

# settings_up LOG: settings_start, passed or failed as a check; a program
# that does not come up ends the script.
settings_up() {
  if settings_start "$1"; then
    pass "the settings program is up"
  else
    fail "the settings program is up"; cat "$1"; exit 1
  fi
}

# The settings program's pages, once settings_start has set X, Y, WIDTH and
# HEIGHT; shots go to $OUT through $WORK.
# Panel entries are 580 twips apart; pages fill the client area to the right
# of the 1313-twip panel; 15 twips per pixel.
entry_y() { echo $(( Y + ($1 * 580 + 292) / 15 )); }
page_x() { echo $(( X + (1313 + $1) / 15 )); }
page_y() { echo $(( Y + $1 / 15 )); }
# page_area LEFT TOP WIDTH HEIGHT: a place on the page given in twips, as
# WxH+X+Y on the desktop.
page_area() { echo "$(( $3 / 15 ))x$(( $4 / 15 ))+$(page_x "$1")+$(page_y "$2")"; }
shot() {  # shot NAME: the main window only
  show_shot "$WORK/full.png"
  convert "$WORK/full.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OUT/$1"
}
# open_entry N: clicks panel entry N and waits until the page area has
# changed and the window has settled (a loaded machine may take a while to
# draw the page).
open_entry() {
  shot before.png
  xdotool mousemove $((X + 45)) "$(entry_y "$1")" click 1
  wait_for 15 page_changed && wait_settled 15 "$MAREA"
}
page_changed() {
  shot after.png
  local differing
  differing=$(compare -metric AE -crop "300x200+100+20" "$OUT/before.png" "$OUT/after.png" null: 2>&1 |
    awk '{ printf "%d", $1 }')
  [ "${differing:-0}" -gt 2000 ]
}

# The list-drawing page (panel entry 1), once settings_start has set X and
# Y. area_ink AREA FX: how many pixels of the desktop's AREA the expression
# FX picks. draw_names_listed: the list of names left shows names (dark ink
# inside its border). draw_start COMMAND...: runs COMMAND (a click or a key
# that starts a draw) and waits until the name shown has changed, the roll
# begun. draw_end COMMAND...: runs COMMAND and waits until the result is
# listed.
area_ink() {
  import -display "$DISPLAY" -window root -crop "$1" +repage "$WORK/ink.png" 2>/dev/null &&
    convert "$WORK/ink.png" -fx "$2" -format '%[fx:int(w*h*mean)]' info: 2>/dev/null
}
draw_names_listed() { [ "$(area_ink "$(page_area 305 1060 1780 4580)" 'intensity < 0.5 ? 1 : 0')" -gt 50 ] 2>/dev/null; }
draw_start() { changes_after 15 "$(page_area 2300 900 3000 1800)" "$@"; }
draw_end() { redrawn_after 15 "$(page_area 2340 3850 4560 1850)" "$@"; }

# show_test_init OUT_DIR: an empty output folder, a scratch folder WORK, the
# failure count, and at exit the clock and the X server ended and WORK gone.
show_test_init() {
  failures=0
  WORK=$(mktemp -d)
  XVFB_PID=
  TAVREL_PID=
  trap show_test_cleanup EXIT
  rm -rf "$1" && mkdir -p "$1"
}
show_test_cleanup() {
  [ -n "${TAVREL_PID:-}" ] && kill "$TAVREL_PID" 2>/dev/null
  xvfb_stop
  rm -rf "$WORK"
}

# show_test_quit: deletes clockopen; the clock must end with status 0 (given
# up to 30 s).
show_test_quit() {
  reg_del "$VELMORA" clockopen
  local _
  for _ in $(seq 300); do kill -0 "$TAVREL_PID" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$TAVREL_PID" 2>/dev/null; then
    fail "tavrel still runs 30 s after clockopen was deleted"
    return
  fi
  wait "$TAVREL_PID"
  local rc=$?
  TAVREL_PID=
  [ "$rc" = 0 ] && pass "tavrel ended when clockopen was deleted" || fail "tavrel exit status $rc"
}

# show_test_finish OUT_DIR: names the output folder; after a failed check
# shows the clock's log and fails.
show_test_finish() {
  echo "screenshots and log: $1"
  [ "$failures" = 0 ] || { echo "--- tavrel log"; cat "$1/tavrel.log"; exit 1; }
}

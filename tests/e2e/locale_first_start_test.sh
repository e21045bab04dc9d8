#!/usr/bin/env bash
# The first start of the clock in a decimal-comma locale stores the settings
# version "9.4", and the settings stored after it survive the idle polls of
# later starts in either locale. (A "9,4" reads back as 9, older than the
# program, and a program would wipe the settings.)
#   locale_first_start_test.sh BIN_DIR LOCALE_DIR
# LOCALE_DIR receives de_DE.UTF-8, built with localedef, so the test needs
# no locale installed on the machine.
set -uo pipefail
BIN=$(cd "$1" && pwd)
LOCALES=$2
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

WORK=$(mktemp -d)
TAVREL_PID=
cleanup() {
  [ -n "$TAVREL_PID" ] && kill "$TAVREL_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$LOCALES"
if [ ! -e "$LOCALES/de_DE.UTF-8/LC_NUMERIC" ]; then
  localedef -c -i de_DE -f UTF-8 "$LOCALES/de_DE.UTF-8" >"$WORK/localedef.log" 2>&1
fi
export LOCPATH=$LOCALES
point=$(LC_ALL=de_DE.UTF-8 locale decimal_point 2>/dev/null)
if [ "$point" != "," ]; then
  cat "$WORK/localedef.log" 2>/dev/null
  echo "FAIL: no decimal-comma locale (de_DE.UTF-8 gives decimal point '$point')"
  exit 1
fi

show_make_home "$WORK"
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Emergency mode: the clock waits for a show without a presentation program.
reg_dword "$VELMORA" handmode 1

# start_clock LOCALE: starts tavrel in that locale; exports TAVREL_PID.
start_clock() {
  LC_ALL=$1 QT_QPA_PLATFORM=offscreen "$BIN/tavrel" >>"$WORK/tavrel.log" 2>&1 &
  TAVREL_PID=$!
}

tavrel_ended() { ! kill -0 "$TAVREL_PID" 2>/dev/null; }
# stop_clock: ends tavrel the way the add-in does, by deleting clockopen.
stop_clock() {
  reg_del "$VELMORA" clockopen
  wait_for 30 tavrel_ended
  if ! tavrel_ended; then
    fail "tavrel ended when clockopen was deleted"
    kill "$TAVREL_PID"
  else
    wait "$TAVREL_PID"
    local rc=$?
    [ "$rc" = 0 ] || { fail "tavrel exit status $rc"; cat "$WORK/tavrel.log"; }
  fi
  TAVREL_PID=
}

# expect_kept WHEN: after several idle polls (one each 200 ms) the clock
# still waits and the settings and their version are as stored.
expect_kept() {
  sleep 1.5  # several idle polls: a clock that would end has ended by now
  kill -0 "$TAVREL_PID" 2>/dev/null && pass "$1: tavrel waits for a show" || fail "$1: tavrel ended early"
  local time_all version
  time_all=$(reg_get "$VELMORA" Time_all)
  version=$(reg_get "$VELMORA" pptvision)
  [ "$time_all" = "00:12:00" ] && pass "$1: settings kept" || fail "$1: settings kept (Time_all '$time_all')"
  [ "$version" = "9.4" ] && pass "$1: pptvision 9.4" || fail "$1: pptvision 9.4 (got '$version')"
}

start_clock de_DE.UTF-8
# Until the clock has stored a version, or has ended.
version_stored() {
  version=$(reg_get "$VELMORA" pptvision)
  [ -n "$version" ] || tavrel_ended
}
version=
wait_for 30 version_stored
[ "$version" = "9.4" ] && pass "first start stores pptvision 9.4" || fail "first start stores pptvision 9.4 (got '${version}')"

# The settings program stores a record now.
reg_sz "$VELMORA" Time_all "00:12:00"
reg_sz "$VELMORA" checkvalue "11110000011011101111111110"
expect_kept "first start, decimal comma"
stop_clock

# Every program reads the version the same way, whatever its own locale.
start_clock C.UTF-8
expect_kept "next start, decimal point"
stop_clock
start_clock de_DE.UTF-8
expect_kept "next start, decimal comma"
stop_clock

[ "$failures" = 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all passed"

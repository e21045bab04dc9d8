#!/usr/bin/env bash
# Every program that ends at once, or goes on without something it wanted,
# leaves one line with the reason in its log: the clock with nothing to time
# or another clock running, a second settings program, the presentation
# program with an option it does not know or a script it cannot read, Drosk
# without its instance lock. A log folder that cannot be written says so
# once on standard error. (Qt offscreen, no X server.)
#   exit_reason_test.sh BIN_DIR
set -uo pipefail
BIN=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/check-lib.sh
source "$HERE/../../scripts/check-lib.sh"

WORK=$(mktemp -d)
KEPT=()
end_kept() {
  local pid
  for pid in "${KEPT[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${KEPT[@]}"; do wait "$pid" 2>/dev/null; done
  KEPT=()
}
trap 'end_kept; rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
export QT_QPA_PLATFORM=offscreen
export ZORVIA_HOME=$WORK/home
mkdir -p "$ZORVIA_HOME"
cp "$BIN/Config.ini" "$BIN/testData.db" "$ZORVIA_HOME/" 2>/dev/null
unset ZORVIA_STARTED_BY_DROSK DISPLAY WAYLAND_DISPLAY
reg() { "$BIN/zorvia-reg" "$@" >/dev/null; }
VELMORA='HKCU\Velmora'

# A fresh store, lock folder and log folder for each way.
fresh() {
  end_kept
  rm -rf "$WORK/way" && mkdir -p "$WORK/way/run" && chmod 700 "$WORK/way/run"
  export ZORVIA_REGISTRY=$WORK/way/registry.db
  export XDG_RUNTIME_DIR=$WORK/way/run
  export XDG_STATE_HOME=$WORK/way/state
  unset XDG_CACHE_HOME
  LOGS=$XDG_STATE_HOME/zorvia
}
# keep PROGRAM CONDITION...: starts PROGRAM to stay running, until CONDITION holds.
keep() {
  local program=$1
  shift
  "$BIN/$program" >"$WORK/way/kept.out" 2>&1 &
  KEPT+=($!)
  wait_for 60 "$@" || fail "$program did not come up (it should stay)"
}
has_line() { grep -q "$2" "$LOGS/$1.log" 2>/dev/null; }
clock_up() { [ "$("$BIN/zorvia-reg" query "$VELMORA" /v clockopen 2>/dev/null | awk '/clockopen/ {print $NF}')" = True ]; }
settings_up() { has_line Mernoc "Mernoc [0-9.]* starts"; }

# run PROGRAM LINE [ARG...]: PROGRAM ends by itself and its log holds LINE once.
run() {
  local program=$1 line=$2
  shift 2
  timeout 120 "$BIN/$program" "$@" >"$WORK/way/out" 2>&1
  local status=$? log=$LOGS/$program.log
  [ "$status" = 124 ] && { fail "$program $*: still running after 120 s"; return; }
  local n
  n=$(grep -c "$line" "$log" 2>/dev/null)
  if [ "${n:-0}" = 1 ]; then
    pass "$program $* (exit $status): $(grep -m1 "$line" "$log" | sed 's/^[^]]*\] //' | cut -c1-150)"
  else
    fail "$program $*: $n lines \"$line\" in its log (exit $status)"; cat "$log" 2>/dev/null; head -c 2000 "$WORK/way/out"
  fi
}

# The clock with no presentation open and emergency mode off.
fresh
run tavrel 'info: ends: no presentation is open and emergency mode is off'

# A second clock while one waits (emergency mode on).
fresh
reg add "$VELMORA" /v handmode /t REG_DWORD /d 1 /f
keep tavrel clock_up
run tavrel 'info: ends: another clock is running'

# A second settings program.
fresh
keep Mernoc settings_up
run Mernoc 'info: ends: another settings program is running'

# The presentation program with an option it does not know, or a script it
# cannot read: its log has begun before the options are read.
fresh
run zorvia-host 'error: not started: .*--bogus' --bogus
fresh
printf 'quit\n' >"$WORK/way/script.txt"
chmod 000 "$WORK/way/script.txt"
if [ -r "$WORK/way/script.txt" ]; then
  run zorvia-host 'error: ends: the script .*/missing.txt cannot be read: No such file or directory' \
    --script "$WORK/way/missing.txt"
else
  run zorvia-host 'error: ends: the script .*/script.txt cannot be read: Permission denied' --script "$WORK/way/script.txt"
fi

# Drosk with no folder where its lock can be made goes on, and says so.
fresh
unset XDG_RUNTIME_DIR
touch "$WORK/way/not-a-folder"
export XDG_CACHE_HOME=$WORK/way/not-a-folder
run Drosk "warning: Drosk: its instance lock cannot be made (.*not-a-folder.*); it goes on"

# A log folder that cannot be written: the reason on standard error, once,
# and the lines go on there.
fresh
touch "$WORK/way/state"
timeout 120 "$BIN/tavrel" >"$WORK/way/out" 2>&1
told=$(grep -c "tavrel: the log file $WORK/way/state/zorvia/tavrel.log cannot be written (.*); lines go to standard error only" "$WORK/way/out")
if [ "$told" = 1 ] && grep -q "ends: no presentation is open" "$WORK/way/out"; then
  pass "an unwritable log folder: $(grep -m1 'cannot be written' "$WORK/way/out" | cut -c1-160)"
else
  fail "an unwritable log folder: told $told times"; head -c 2000 "$WORK/way/out"
fi

[ "$failures" = 0 ] || exit 1

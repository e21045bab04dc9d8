#!/usr/bin/env bash
# Every program's log tells its start, and why it could not start: with no
# display, tavrel, Mernoc and zorvia-host end at once, and their logs hold
# their start line and Qt's reason. Drosk logs to Drosk.log under whatever
# name it was copied, says why it did nothing, and a long uninstall command
# leaves a line of at most 4 KiB that tells its length.
#   start_log_test.sh BIN_DIR
set -uo pipefail
BIN=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/check-lib.sh
source "$HERE/../../scripts/check-lib.sh"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ZORVIA_REGISTRY=$WORK/registry.db
export XDG_STATE_HOME=$WORK/state
LOGS=$XDG_STATE_HOME/zorvia
unset ZORVIA_HOME ZORVIA_STARTED_BY_DROSK DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

# No display: each program ends by itself, and its log says why.
for program in tavrel Mernoc zorvia-host; do
  timeout 120 "$BIN/$program" >"$WORK/$program.out" 2>&1
  status=$?
  log=$LOGS/$program.log
  if [ "$status" = 0 ] || [ "$status" = 124 ]; then
    fail "$program without a display: exit status $status"
  fi
  if grep -q "$program\[[0-9]*\] info: $program [0-9.]* starts: install folder $BIN, registry store $ZORVIA_REGISTRY" "$log" 2>/dev/null; then
    pass "$program: start line"
  else
    fail "$program: no start line in $log"; cat "$log" 2>/dev/null
  fi
  if grep -qi "Qt qt.qpa.*display" "$log" 2>/dev/null; then
    pass "$program without a display (exit $status): $(grep -i -m1 'display' "$log" | cut -c1-160)"
  else
    fail "$program without a display: no reason in its log"; head -c 2000 "$WORK/$program.out"
  fi
done

reg() { "$BIN/zorvia-reg" "$@" >/dev/null; }
UNINSTALL='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
ADDIN='HKCU\Software\Microsoft\Office\PowerPoint\Addins\Quorin64'
mkdir -p "$WORK/folder"
cp "$BIN/Drosk" "$WORK/folder/Remover"
# Drosk under another name, with nothing to remove: it logs why, in Drosk.log.
drosk_line() {
  rm -f "$LOGS/Drosk.log"
  (cd "$WORK/folder" && timeout 120 ./Remover >"$WORK/drosk.out" 2>&1)
  grep -c "$1" "$LOGS/Drosk.log" 2>/dev/null
}
[ "$(drosk_line 'no Manifest); nothing is started')" = 1 ] &&
  pass "no Manifest: one line" || fail "no Manifest: $(cat "$LOGS/Drosk.log" 2>/dev/null)"
[ ! -e "$LOGS/Remover.log" ] && pass "a copy logs to Drosk.log" || fail "a copy made Remover.log"
reg add "$ADDIN" /v Manifest /d "" /f
[ "$(drosk_line 'its Manifest is empty); nothing is started')" = 1 ] &&
  pass "an empty Manifest: one line" || fail "an empty Manifest: $(cat "$LOGS/Drosk.log" 2>/dev/null)"
reg add "$ADDIN" /v Manifest /d "x" /f
reg add "$UNINSTALL\\Other" /v DisplayName /d "Another program" /f
[ "$(drosk_line 'no uninstall entry of the edition; nothing is started')" = 1 ] &&
  pass "no entry of the edition: one line" || fail "no entry: $(cat "$LOGS/Drosk.log" 2>/dev/null)"

# A command of 100,000 bytes (the most one argument carries is 128 KiB),
# twice: two lines within 4 KiB each that tell its length.
long="$WORK/folder/missing $(head -c 100000 /dev/zero | tr '\0' x)"
for entry in Long1 Long2; do
  reg add "$UNINSTALL\\$entry" /v DisplayName /d "Quorin64" /f
  reg add "$UNINSTALL\\$entry" /v UninstallString /d "$long" /f
done
[ "$(drosk_line "not started: the program is missing: $WORK/folder/missing xxxx.* \[cut: 1[0-9]\{5\} bytes in all\]$")" = 2 ] &&
  pass "a long command: cut, with its length" || fail "a long command: $(cut -c1-300 "$LOGS/Drosk.log" 2>/dev/null)"
longest=$(LC_ALL=C awk '{ n = length($0) + 1; if (n > m) m = n } END { print m + 0 }' "$LOGS/Drosk.log")
[ "$longest" -le 4096 ] && pass "longest line $longest bytes" || fail "a line of $longest bytes"
stderr_bytes=$(wc -c < "$WORK/drosk.out")
[ "$stderr_bytes" -le 20000 ] && pass "stderr $stderr_bytes bytes" || fail "stderr $stderr_bytes bytes"

[ "$failures" = 0 ] || exit 1

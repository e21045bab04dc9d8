#!/usr/bin/env bash
# The 64-bit edition removed for real: the stand-in setup Prandel installs it
# from an install folder whose name holds blanks and shell syntax, Drosk finds
# its uninstall entry and starts its uninstaller, and afterwards the store is
# exactly as it was before the setup ran. Other uninstall entries, one with
# the edition's name but a command outside the install folder, start nothing;
# nor do links that lead out of the folder, nor Drosk itself under any name
# (a copy, a hard link), and each refusal leaves its line in Drosk's log; a
# second Drosk started while the first, or an uninstaller it started, runs
# starts nothing again.
#   drosk_uninstall_test.sh BIN_DIR
set -uo pipefail
BIN=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
export XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
export ZORVIA_REGISTRY=$WORK/registry.db
export XDG_STATE_HOME=$WORK/state
DROSK_LOG=$XDG_STATE_HOME/zorvia/Drosk.log
unset ZORVIA_HOME ZORVIA_STARTED_BY_DROSK

# shellcheck disable=SC2016  # the $(...) and backquotes are meant literally
INSTALL="$WORK/Zorvia 64; \$(touch pwned) \`touch pwned\` | x"
mkdir -p "$INSTALL"
cp "$BIN/Prandel" "$INSTALL/"
# An uninstaller of another program: it must not run.
printf '#!/bin/sh\ntouch "%s/other-ran"\n' "$WORK" > "$INSTALL/other-uninstall"
chmod 755 "$INSTALL/other-uninstall"

reg() { "$BIN/zorvia-reg" "$@"; }
UNINSTALL='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
ADDIN='HKCU\Software\Microsoft\Office\PowerPoint\Addins\Quorin64'

# A store in use: settings, the 32-bit add-in, other uninstall entries.
reg add 'HKCU\Velmora' /v pptvision /d 9.4 /f >/dev/null
reg add 'HKCU\Velmora' /v handmode /t REG_DWORD /d 0 /f >/dev/null
reg add 'HKCU\Software\Microsoft\Office\PowerPoint\Addins\Quorin.Quorin32' /v LoadBehavior /t REG_DWORD /d 3 /f >/dev/null
reg add "$UNINSTALL\\Other" /v DisplayName /d "Another program" /f >/dev/null
reg add "$UNINSTALL\\Other" /v UninstallString /d "\"$INSTALL/other-uninstall\"" /f >/dev/null
reg add "$UNINSTALL\\Stray" /v DisplayName /d "Quorin64" /f >/dev/null
reg add "$UNINSTALL\\Stray" /v UninstallString /d "/bin/sh -c \"touch $WORK/stray-ran\"" /f >/dev/null
reg add 'HKLM\Software\Zorvia' /v kept /d "机器" /f >/dev/null
# A value of someone else's under the edition's own key stays, and so does the key.
reg add "$ADDIN" /v FriendlyName /d "Zorvia 64" /f >/dev/null
reg export > before.txt || fail "export before the setup"

# What the setup refuses changes nothing: a wrong command line, and an install
# folder whose name could not be quoted in the uninstall command.
"$INSTALL/Prandel" /bogus 2>/dev/null
[ $? -eq 2 ] && pass "the setup refuses a wrong command line" || fail "Prandel /bogus was taken"
mkdir "$WORK/say \"hi\"" && cp "$BIN/Prandel" "$WORK/say \"hi\"/"
"$WORK/say \"hi\"/Prandel" 2>/dev/null && fail "a folder with a double quote was taken"
reg export | diff -q before.txt - >/dev/null && pass "refused setups changed nothing" || fail "a refused setup changed the store"

# The setup.
if "$INSTALL/Prandel"; then pass "the setup ran"; else fail "the setup failed"; fi
manifest=$(reg query "$ADDIN" /v Manifest 2>&1)
case "$manifest" in
  *"Manifest    REG_SZ    $INSTALL/"*) pass "Manifest written" ;;
  *) fail "Manifest: $manifest" ;;
esac
[[ $(reg query "$ADDIN" /v LoadBehavior 2>&1) == *"LoadBehavior    REG_DWORD    0x3"* ]] &&
  pass "LoadBehavior 3" || fail "LoadBehavior: $(reg query "$ADDIN" /v LoadBehavior 2>&1)"
entry=$(reg query "$UNINSTALL\\Quorin64" 2>&1)
[[ $entry == *"DisplayName    REG_SZ    ZorviaVSTO版"* &&
   $entry == *"UninstallString    REG_SZ    \"$INSTALL/Prandel\" /uninstall"* ]] &&
  pass "uninstall entry written" || fail "uninstall entry: $entry"
[[ $(reg query "$UNINSTALL") == *$'\n''HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorin64'* ]] ||
  fail "zorvia-reg query does not list the entry among the subkeys"

# Drosk, from the build folder, for the install folder; it ends by itself.
start=$(date +%s%N)
if ZORVIA_HOME=$INSTALL timeout 20 "$BIN/Drosk"; then pass "Drosk ended by itself"; else fail "Drosk: exit $?"; fi
echo "Drosk ran $(( ($(date +%s%N) - start) / 1000000 )) ms"

# Its uninstaller runs on its own; wait for it to finish.
entry_gone() { ! reg query "$UNINSTALL\\Quorin64" >/dev/null 2>&1; }
wait_for 30 entry_gone
reg query "$ADDIN" /v Manifest >/dev/null 2>&1 && fail "Manifest still there" || pass "Manifest gone"
reg query "$ADDIN" /v LoadBehavior >/dev/null 2>&1 && fail "LoadBehavior still there" || pass "LoadBehavior gone"
reg query "$UNINSTALL\\Quorin64" >/dev/null 2>&1 && fail "uninstall entry still there" || pass "uninstall entry gone"
reg export > after.txt || fail "export after the removal"
if diff -u before.txt after.txt; then pass "every other value unchanged"; else fail "the store changed"; fi

sleep 0.3  # a wrongly started program would have run by now
for mark in pwned "$INSTALL/pwned" other-ran stray-ran; do
  [ -e "$mark" ] && fail "$mark: a command ran that must not"
done

# ---- Drosk itself, and links that lead out of the install folder ----------
# Drosk runs from its own folder, as installed. Its entries name Drosk, a link
# to it, a copy and a hard link of it under another name, a link to /bin/sh
# and a link to a script outside the folder: none of them may start, and no
# Drosk may be left running after it.
SELF="$WORK/self"
mkdir -p "$SELF/sub"
cp "$BIN/Drosk" "$SELF/"
ln -s Drosk "$SELF/drosk-link"
cp "$BIN/Drosk" "$SELF/sub/helper"
ln "$SELF/Drosk" "$SELF/sub/linked"
ln -s /bin/sh "$SELF/sh-link"
printf '#!/bin/sh\ntouch "%s/outside-ran"\n' "$WORK" > "$WORK/outside.sh"
chmod 755 "$WORK/outside.sh"
ln -s "$WORK/outside.sh" "$SELF/outside-link"
store_save before-self
reg add "$ADDIN" /v Manifest /d "$SELF/Quorin64.vsto|vstolocal" /f >/dev/null
n=0
for command in "\"$SELF/Drosk\"" "$SELF/drosk-link" "$SELF/sh-link -c \"touch $WORK/link-ran\"" "$SELF/outside-link" \
               "$SELF/sub/helper" "$SELF/sub/linked /uninstall"; do
  n=$((n + 1))
  reg add "$UNINSTALL\\Bad$n" /v DisplayName /d "Quorin64" /f >/dev/null
  reg add "$UNINSTALL\\Bad$n" /v UninstallString /d "$command" /f >/dev/null
done
# The Drosk processes of that folder, by their executable (the hard link is
# the same file as Drosk; the copy is a file of its own).
drosks_of_self() {
  local count=0 p
  for p in /proc/[0-9]*; do
    if [ "$p/exe" -ef "$SELF/Drosk" ] || [ "$p/exe" -ef "$SELF/sub/helper" ]; then count=$((count + 1)); fi
  done
  echo "$count"
}
rm -f "$DROSK_LOG"
if (unset ZORVIA_HOME; timeout 20 "$SELF/Drosk"); then pass "Drosk ran from its own folder"; else fail "Drosk in its folder: exit $?"; fi
most=0
for _ in $(seq 1 30); do  # 1.5 s: a Drosk that it started would be seen
  now=$(drosks_of_self)
  [ "$now" -gt "$most" ] && most=$now
  sleep 0.05  # the watch's step: nothing to wait for, it looks for what must not come
done
[ "$most" -eq 0 ] && pass "Drosk started no Drosk" || fail "$most Drosk process(es) ran after the first ended"
for mark in link-ran outside-ran; do
  [ -e "$WORK/$mark" ] && fail "$mark: a link out of the install folder was started" || pass "no $mark"
done
# One line for each refused entry, with its reason.
for expected in "Bad1\" not started: it is Drosk itself" "Bad2\" not started: it is Drosk itself" \
                "Bad3\" not started: it leads outside the install folder" \
                "Bad4\" not started: it leads outside the install folder" \
                "Bad5\" not started: it is Drosk itself" "Bad6\" not started: it is Drosk itself"; do
  lines=$(grep -c -F "$expected" "$DROSK_LOG" 2>/dev/null)
  [ "$lines" = 1 ] && pass "logged once: $expected" || fail "logged ${lines:-0} times: $expected"
done
store_restore before-self

# ---- two Drosk processes at once -------------------------------------------
# Two uninstallers of the edition, each noting its start and removing the
# edition's registration as an uninstaller does. A second Drosk started 0 to
# 400 ms after the first starts neither again: while the first lives it holds
# the lock, and after it the edition is gone.
TWO="$WORK/two drosks"
mkdir -p "$TWO"
for u in u1 u2; do
  cat > "$TWO/$u" <<SCRIPT
#!/bin/sh
echo "\$\$" >> "$WORK/$u.log"
"$BIN/zorvia-reg" delete '$ADDIN' /v Manifest /f >/dev/null 2>&1
"$BIN/zorvia-reg" delete '$UNINSTALL\\$u' /v UninstallString /f >/dev/null 2>&1
SCRIPT
  chmod 755 "$TWO/$u"
done
reg add "$ADDIN" /v Manifest /d "$TWO/Quorin64.vsto|vstolocal" /f >/dev/null
reg add "$UNINSTALL\\u1" /v DisplayName /d "ZorviaVSTO版" /f >/dev/null
reg add "$UNINSTALL\\u1" /v UninstallString /d "\"$TWO/u1\" /uninstall" /f >/dev/null
reg add "$UNINSTALL\\u2" /v DisplayName /d "Quorin64" /f >/dev/null
reg add "$UNINSTALL\\u2" /v UninstallString /d "\"$TWO/u2\"" /f >/dev/null
store_save two
# The two registered again: every process that used the store has ended.
register_two() {
  rm -f "$WORK/u1.log" "$WORK/u2.log"
  store_restore two
}
# Each uninstaller started exactly once, once they have all finished: both
# Drosk processes have ended, so every uninstaller they started is running
# or has run.
manifest_gone() { ! reg query "$ADDIN" /v Manifest >/dev/null 2>&1; }
no_process_runs() { ! pgrep -f -- "$1" >/dev/null; }
expect_each_once() {
  wait_for 30 manifest_gone
  wait_for 30 no_process_runs "$TWO/u[12]"
  local u runs
  for u in u1 u2; do
    runs=$(wc -l < "$WORK/$u.log" 2>/dev/null || echo 0)
    [ "$runs" -eq 1 ] && pass "$1: $u started once" || fail "$1: $u started $runs times"
  done
}
for gap in 0 50 100 200 400; do
  register_two
  ZORVIA_HOME=$TWO timeout 20 "$BIN/Drosk" &
  first=$!
  sleep "$(printf '0.%03d' "$gap")"  # the gap between the two starts is what is tried
  kill -0 "$first" 2>/dev/null && when="while the first ran" || when="after the first ended"
  ZORVIA_HOME=$TWO timeout 20 "$BIN/Drosk" &
  second=$!
  wait "$first" || fail "$gap ms: the first Drosk failed"
  wait "$second" || fail "$gap ms: the second Drosk failed"
  expect_each_once "$gap ms apart ($when)"
done

# ---- an uninstaller that outlives Drosk -----------------------------------------
# It notes its start, runs until the test lets it go (at most 30 s) and notes
# its end; Drosk ends long before it. A second Drosk 0, 100 or 1000 ms after
# the first (by then the first has ended) finds the lock still held by that
# uninstaller and starts nothing.
SLOW="$WORK/slow"
mkdir -p "$SLOW"
cat > "$SLOW/slow-uninstall" <<SCRIPT
#!/bin/sh
echo "start \$\$" >> "$WORK/slow.log"
i=0
while [ ! -e "$WORK/slow-go" ] && [ \$i -lt 300 ]; do sleep 0.1; i=\$((i + 1)); done
echo "end \$\$" >> "$WORK/slow.log"
SCRIPT
chmod 755 "$SLOW/slow-uninstall"
reg add "$ADDIN" /v Manifest /d "$SLOW/Quorin64.vsto|vstolocal" /f >/dev/null
reg add "$UNINSTALL\\slow" /v DisplayName /d "Quorin64" /f >/dev/null
reg add "$UNINSTALL\\slow" /v UninstallString /d "\"$SLOW/slow-uninstall\" /uninstall" /f >/dev/null
for gap in 0 100 1000; do
  rm -f "$WORK/slow.log" "$WORK/slow-go" "$DROSK_LOG"
  ZORVIA_HOME=$SLOW timeout 20 "$BIN/Drosk" &
  first=$!
  sleep "$(printf '%d.%03d' $((gap / 1000)) $((gap % 1000)))"  # the gap between the two starts is what is tried
  kill -0 "$first" 2>/dev/null && when="while the first ran" || when="after the first ended"
  ZORVIA_HOME=$SLOW timeout 20 "$BIN/Drosk" &
  second=$!
  wait "$first" || fail "slow, $gap ms: the first Drosk failed"
  wait "$second" || fail "slow, $gap ms: the second Drosk failed"
  : >"$WORK/slow-go"
  wait_for 30 grep -q '^end' "$WORK/slow.log"
  # Both Drosk processes have ended: once no uninstaller runs, each one
  # they started has noted its start.
  wait_for 30 no_process_runs "$SLOW/slow-uninstall"
  starts=$(grep -c '^start' "$WORK/slow.log" 2>/dev/null)
  [ "$starts" = 1 ] && pass "slow uninstaller, $gap ms apart ($when): started once" ||
    fail "slow uninstaller, $gap ms apart ($when): started ${starts:-0} times"
  grep -q "another Drosk, or an uninstaller it started, is running" "$DROSK_LOG" 2>/dev/null &&
    pass "slow, $gap ms: the second Drosk logged why it did nothing" || fail "slow, $gap ms: no line for the second Drosk"
done

if [ "$failures" -eq 0 ]; then
  echo "e2e drosk uninstall: all checks passed"
  exit 0
fi
echo "e2e drosk uninstall: $failures failure(s)"
exit 1

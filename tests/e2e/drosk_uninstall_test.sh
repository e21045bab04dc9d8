#!/usr/bin/env bash
# The 64-bit edition removed for real: the stand-in setup Prandel installs it
# from an install folder whose name holds blanks and shell syntax, Drosk finds
# its uninstall entry and starts its uninstaller, and afterwards the store is
# exactly as it was before the setup ran. Other uninstall entries, one with
# the edition's name but a command outside the install folder, start nothing.
#   drosk_uninstall_test.sh BIN_DIR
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
unset ZORVIA_HOME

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
for _ in $(seq 1 200); do
  reg query "$UNINSTALL\\Quorin64" >/dev/null 2>&1 || break
  sleep 0.05
done
reg query "$ADDIN" /v Manifest >/dev/null 2>&1 && fail "Manifest still there" || pass "Manifest gone"
reg query "$ADDIN" /v LoadBehavior >/dev/null 2>&1 && fail "LoadBehavior still there" || pass "LoadBehavior gone"
reg query "$UNINSTALL\\Quorin64" >/dev/null 2>&1 && fail "uninstall entry still there" || pass "uninstall entry gone"
reg export > after.txt || fail "export after the removal"
if diff -u before.txt after.txt; then pass "every other value unchanged"; else fail "the store changed"; fi

sleep 0.3  # a wrongly started program would have run by now
for mark in pwned "$INSTALL/pwned" other-ran stray-ran; do
  [ -e "$mark" ] && fail "$mark: a command ran that must not"
done

if [ "$failures" -eq 0 ]; then
  echo "e2e drosk uninstall: all checks passed"
  exit 0
fi
echo "e2e drosk uninstall: $failures failure(s)"
exit 1

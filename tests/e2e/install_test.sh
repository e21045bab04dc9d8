#!/usr/bin/env bash
# `cmake --install` into a fresh folder lays out a working install folder:
# the programs, the add-in and the tools beside the shipped data, with an
# empty testData.db that only its owner may read. The installed clock then
# counts a show, and the installed settings program stores a preset that the
# installed clock lists (the glass show and preset library scripts, run on
# the installed folder). Installing again keeps the database's rows and the
# user's Config.ini, and an install keeps a Config.ini or testData.db that
# is a link, even to a missing file. The screenshots stay in
# OUTPUT_DIR/e2e-install.
#   install_test.sh BUILD_DIR [OUTPUT_DIR]     CMAKE: the cmake to install with
set -uo pipefail
BUILD=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-install
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/check-lib.sh
source "$HERE/../../scripts/check-lib.sh"

rm -rf "$OUT" && mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/Zorvia

if "${CMAKE:-cmake}" --install "$BUILD" --prefix "$PREFIX" >"$OUT/install.log" 2>&1; then
  pass "cmake --install into a fresh folder"
else
  fail "cmake --install into a fresh folder"; cat "$OUT/install.log"; exit 1
fi

for program in tavrel Mernoc Drosk zorvia-host zorvia-reg zorvia-regsvr zorvia-default-settings Prandel show-probe \
               zorvia-xls-reader; do
  [ -f "$PREFIX/$program" ] && [ -x "$PREFIX/$program" ] || fail "no program $program in the install folder"
done
for file in libQuorin32.so Config.ini testData.db Zorvia.chm/index.htm sounds/start.wav sounds/Timeout.wav \
            picture/01.gif crystal/0.png resources/panel.png; do
  [ -f "$PREFIX/$file" ] || fail "no $file in the install folder"
done
[ -d "$PREFIX/font" ] || fail "no font/ folder in the install folder"
# Flat: nothing in subfolders but data, and nothing of the build.
strays=$(cd "$PREFIX" && find . \( -name '*.a' -o -name '*.o' -o -name CMakeFiles -o -name '*_test' -o -name bin \
  -o -name lib -o -name 'testData.db-*' \) -print)
[ -z "$strays" ] || fail "build files in the install folder: $strays"
[ "$failures" = 0 ] && pass "the install folder holds the programs, the add-in and the data"

db=$PREFIX/testData.db
mode=$(stat -c %a "$db" 2>/dev/null)
[ "$mode" = 600 ] && pass "testData.db is private to its owner" || fail "testData.db has mode ${mode:-none}"
# Read as it lies (immutable: no side files), every table and no rows.
tables=$(sqlite3 "file:$db?immutable=1" "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' order by name" 2>&1 | tr '\n' ' ')
if [ "$tables" = "clocksetting file_list page pagesum timesum twoclock " ]; then
  pass "testData.db holds the tables"
else
  fail "testData.db tables: $tables"
fi
rows=0
for t in $tables; do
  rows=$((rows + $(sqlite3 "file:$db?immutable=1" "select count(*) from $t")))
done
[ "$rows" = 0 ] && pass "testData.db holds no rows" || fail "testData.db holds $rows rows"

if bash "$HERE/glass_show_test.sh" "$PREFIX" "$OUT" >"$OUT/glass-show.log" 2>&1; then
  pass "the installed clock counts a show and records it"
else
  fail "a show on the installed clock"; cat "$OUT/glass-show.log"
fi
if "$HERE/../../scripts/with-xvfb" bash "$HERE/preset_library_test.sh" "$PREFIX" "$OUT" >"$OUT/preset-library.log" 2>&1; then
  pass "the installed settings program stores a preset that the installed clock lists"
else
  fail "a preset stored from the installed settings program"; cat "$OUT/preset-library.log"
fi
# An install into a folder in use keeps the presets and records stored
# there, and the settings the user changed in Config.ini.
sqlite3 "$db" "insert into clocksetting (ID, clockname, timeall) values (1, 'Kept', '00:15:00')"
sed -i 's|^校时网址1=.*|校时网址1=https://time.example.org/kept|' "$PREFIX/Config.ini"
grep -q '^校时网址1=https://time.example.org/kept$' "$PREFIX/Config.ini" || fail "Config.ini could not be edited"
if "${CMAKE:-cmake}" --install "$BUILD" --prefix "$PREFIX" >"$OUT/install-again.log" 2>&1; then
  [ "$(sqlite3 "$db" "select clockname from clocksetting")" = Kept ] &&
    pass "installing again keeps testData.db and its rows" || fail "installing again lost the rows of testData.db"
  grep -q '^校时网址1=https://time.example.org/kept$' "$PREFIX/Config.ini" &&
    pass "installing again keeps the edited Config.ini" || fail "installing again replaced the edited Config.ini"
else
  fail "cmake --install into a folder in use"; cat "$OUT/install-again.log"
fi
# A Config.ini or testData.db that is a link stays the user's, also when
# what it names is missing (a folder not mounted yet).
LINKED=$WORK/Linked
mkdir -p "$LINKED"
ln -s "$WORK/elsewhere/Config.ini" "$LINKED/Config.ini"
ln -s "$WORK/elsewhere/testData.db" "$LINKED/testData.db"
if "${CMAKE:-cmake}" --install "$BUILD" --prefix "$LINKED" >"$OUT/install-linked.log" 2>&1; then
  for file in Config.ini testData.db; do
    [ -L "$LINKED/$file" ] && [ "$(readlink "$LINKED/$file")" = "$WORK/elsewhere/$file" ] &&
      pass "an install keeps a $file that links to a missing file" ||
      fail "an install replaced a $file that links to a missing file"
  done
else
  fail "cmake --install into a folder with linked data files"; cat "$OUT/install-linked.log"
fi
[ "$failures" = 0 ]

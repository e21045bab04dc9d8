#!/usr/bin/env bash
# The installed programs and the add-in are hardened as Debian builds its
# packages: every symbol bound at load and the relocations read-only after
# it (BIND_NOW, GNU_RELRO), and a stack protector in the code
# (__stack_chk_fail). Installs BUILD_DIR into a folder of its own and checks
# each program and library there.
#   hardened_programs.sh BUILD_DIR
set -uo pipefail
build=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
if ! out=$(cmake --install "$build" --prefix "$folder" 2>&1); then
  echo "FAIL: cannot install $build:"; echo "$out"; exit 1
fi
failures=0
checked=0
for file in "$folder"/*; do
  [ -f "$file" ] && [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  name=${file##*/}
  checked=$((checked + 1))
  missing=()
  # Read whole before matching: grep -q ends at the first match, and the
  # reader it cuts off would fail the pipe.
  dynamic=$(readelf -d "$file")
  headers=$(readelf -lW "$file")
  symbols=$(nm -D "$file")
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || missing+=(BIND_NOW)
  grep -q GNU_RELRO <<<"$headers" || missing+=(GNU_RELRO)
  grep -Eq ' U __stack_chk_fail(@|$)' <<<"$symbols" || missing+=(__stack_chk_fail)
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "FAIL: $name lacks ${missing[*]}"; failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
done
for name in tavrel Mernoc Drosk libQuorin32.so; do
  [ -f "$folder/$name" ] || { echo "FAIL: $name was not installed"; failures=$((failures + 1)); }
done
echo "$checked programs and libraries checked"
[ "$failures" = 0 ]

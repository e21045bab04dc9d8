#!/usr/bin/env bash
# scripts/measure-show refuses a build folder that lacks a program it would
# start, naming it, before it starts anything (a tree built for
# scripts/run-show alone has no publishing label).
#   measure_show_programs_test.sh
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
ALL="tavrel show-probe qt-label-baseline zorvia-reg zorvia-regsvr zorvia-host libQuorin32.so"

# Each case: name, the programs the folder holds ("none": no bin folder),
# the text the refusal must name.
cases=(
  "no bin folder" "none" "bin is missing"
  "a tree built for a show alone" "tavrel show-probe zorvia-reg zorvia-regsvr zorvia-host libQuorin32.so" "bin/qt-label-baseline is missing"
  "no clock" "show-probe qt-label-baseline zorvia-reg zorvia-regsvr zorvia-host libQuorin32.so" "bin/tavrel is missing"
  "no add-in for the real road" "tavrel show-probe qt-label-baseline zorvia-reg zorvia-regsvr zorvia-host" "bin/libQuorin32.so is missing"
)
for ((i = 0; i < ${#cases[@]}; i += 3)); do
  name=${cases[i]} held=${cases[i + 1]} expected=${cases[i + 2]}
  build="$WORK/case$i"
  mkdir -p "$build"
  if [ "$held" != none ]; then
    mkdir -p "$build/bin"
    # Stand-ins that leave a mark when run: nothing may start.
    for program in $held; do
      printf '#!/bin/sh\ntouch "%s/ran-%s"\n' "$build" "$program" >"$build/bin/$program"
      chmod +x "$build/bin/$program"
    done
  fi
  # A face the script refuses right after the check: a script that skips
  # the check ends there instead of starting an X server.
  out=$(FACE=none timeout 60 "$ROOT/scripts/measure-show" "$build" 2>&1)
  status=$?
  if [ "$status" != 2 ]; then
    echo "FAIL $name: exit status $status, expected 2"; failures=$((failures + 1))
  fi
  if ! grep -q "^measure-show: .*$expected: build the tree first" <<<"$out"; then
    echo "FAIL $name: expected a line naming '$expected', got: $out"; failures=$((failures + 1))
  fi
  if [ "$(find "$build" -name 'ran-*' | wc -l)" != 0 ]; then
    echo "FAIL $name: a program was started"; failures=$((failures + 1))
  fi
done
# With every program there the check lets the script go on, to the face's
# check.
build="$WORK/all"
mkdir -p "$build/bin"
for program in $ALL; do : >"$build/bin/$program"; done
out=$(FACE=none timeout 60 "$ROOT/scripts/measure-show" "$build" 2>&1)
if ! grep -q "FACE is glass, crystal or progress" <<<"$out"; then
  echo "FAIL a complete folder: expected the face's refusal, got: $out"; failures=$((failures + 1))
fi
[ "$failures" = 0 ] && echo "measure-show's program check: all cases passed"
exit $((failures != 0))

#!/usr/bin/env bash
# Runs one fuzz target briefly over its seed corpus; fails on any crash,
# leak, time-out or sanitizer report, and leaves the input that caused it in
# WORK. A report can come from a forked child that the target's code starts:
# libFuzzer writes the input there as a crash-/leak-/timeout-/oom- file while
# the parent runs on and exits 0, so the files count as well as the status.
# It fails too when the run ends with less coverage than COVERAGE (the edges
# libFuzzer counts as "cov:"): a target whose input no longer reaches its
# parser crashes nothing and finds nothing.
#   run-fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS COVERAGE
set -uo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4 floor=$5
name=$(basename "$fuzzer")
rm -rf "$work"
mkdir -p "$work/new"
# New inputs go to the first folder, never into the committed seeds. Some
# seeds are hostile files made as heavy as the readers accept (64 MiB of
# shared strings, ten thousand sheets); under the sanitizers on a busy
# machine one takes seconds, so an input counts as hung after 30 s.
"$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/new" "$seeds" >"$work/log" 2>&1
rc=$?
tail -n 40 "$work/log"
found=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
  -o -name 'oom-*' \) -printf '%p ')
if [ "$rc" != 0 ] || [ -n "$found" ]; then
  echo "FAIL: $name exit status $rc; inputs: $found"
  exit 1
fi
# The figure of the run's last status line ("#31220 DONE cov: 241 ft: ..."),
# that of its end.
coverage=$(grep -oE '^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+cov: [0-9]+' "$work/log" | tail -n 1 | grep -oE '[0-9]+$')
if [ -z "$coverage" ] || [ "$coverage" -lt "$floor" ]; then
  echo "FAIL: $name ended with coverage ${coverage:-none printed}, below its floor of $floor:" \
       "its input no longer reaches what it fuzzes"
  exit 1
fi
echo "$name: coverage $coverage (floor $floor)"

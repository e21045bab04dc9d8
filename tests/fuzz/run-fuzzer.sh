#!/usr/bin/env bash
# Runs one fuzz target briefly over its seed corpus; fails on any crash,
# leak, time-out or sanitizer report, and leaves the input that caused it in
# WORK. A report can come from a forked child that the target's code starts:
# libFuzzer writes the input there as a crash-/leak-/timeout-/oom- file while
# the parent runs on and exits 0, so the files count as well as the status.
#   run-fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS
set -uo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/new"
# New inputs go to the first folder, never into the committed seeds. Some
# seeds are hostile files made as heavy as the readers accept (millions of
# empty strings, ten thousand sheets); under the sanitizers on a busy machine
# one takes seconds, so an input counts as hung after 30 s.
"$fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/new" "$seeds" 2>&1 | tail -n 40
rc=${PIPESTATUS[0]}
found=$(find "$work" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
  -o -name 'oom-*' \) -printf '%p ')
if [ "$rc" != 0 ] || [ -n "$found" ]; then
  echo "FAIL: $(basename "$fuzzer") exit status $rc; inputs: $found"
  exit 1
fi

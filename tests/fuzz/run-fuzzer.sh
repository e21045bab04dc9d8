#!/usr/bin/env bash
# Runs one fuzz target briefly over its seed corpus; fails on any crash,
# leak or sanitizer report, and leaves the input that caused it in WORK.
#   run-fuzzer.sh FUZZER SEED_DIR WORK_DIR SECONDS
set -uo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/new"
# New inputs go to the first folder, never into the committed seeds.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/new" "$seeds" 2>&1 | tail -n 40
rc=${PIPESTATUS[0]}
if [ "$rc" != 0 ]; then
  echo "FAIL: $(basename "$fuzzer") exit status $rc; inputs: $(ls "$work" | grep -v '^new$' | sed "s|^|$work/|" | tr '\n' ' ')"
  exit 1
fi

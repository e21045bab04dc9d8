#!/usr/bin/env bash
# The programs and the add-in carry none of the fuzzer's coverage: no
# section of its counters or of the code they count (__sancov_*). Only the
# fuzz targets' own copies of the parser libraries are compiled for it; a
# program linking one needs libFuzzer's runtime, which only a fuzz target
# brings, and under the sanitizers it counts every edge it runs for nothing.
#   no_fuzzer_coverage.sh FILE...
set -uo pipefail
failures=0
for file in "$@"; do
  if ! sections=$(readelf -SW "$file" 2>&1); then
    echo "FAIL: cannot read the sections of $file: $sections"; failures=$((failures + 1)); continue
  fi
  coverage=$(grep -oE '__sancov_[a-z_]+' <<<"$sections" | sort -u | tr '\n' ' ')
  if [ -n "$coverage" ]; then
    echo "FAIL: $file carries the fuzzer's coverage: $coverage"; failures=$((failures + 1))
  else
    echo "ok: $file"
  fi
done
[ "$failures" = 0 ]

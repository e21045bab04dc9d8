#!/usr/bin/env bash
# Runs the probe whose timer handler leaks under the suite's leak checker
# settings and passes only when the checker reports that leak.
#   handler_leak_reported.sh PROBE
set -uo pipefail
out=$("$1" 2>&1)
status=$?
echo "$out"
if [ "$status" = 0 ]; then
  echo "FAIL: the probe ended cleanly: its handler's leak passed unseen"; exit 1
fi
if ! grep -q 'Direct leak of 222 byte(s)' <<<"$out"; then
  echo "FAIL: no report of the handler's 222-byte leak (exit $status)"; exit 1
fi
if ! grep -A12 'Direct leak of 222 byte(s)' <<<"$out" | grep -q 'leak_in_handler'; then
  echo "FAIL: the report of the 222-byte leak does not show the handler"; exit 1
fi
echo "ok: the handler's leak is reported"

#!/usr/bin/env bash
# show-probe among windows that close while it looks: another client opens
# and closes windows without pause, and the probe, timing a face that never
# comes, passes over the windows that are gone between its list of the
# root's windows and its questions about them. It ends by saying it saw no
# face, never on an X error.
#   show_probe_churn_test.sh BIN_DIR WINDOW_CHURN [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
CHURN=$2
OUT=${3:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-show-probe-churn
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/check-lib.sh
source "$HERE/../../scripts/check-lib.sh"

failures=0
WORK=$(mktemp -d)
CHURN_PID=
trap '[ -n "$CHURN_PID" ] && kill "$CHURN_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
rm -rf "$OUT" && mkdir -p "$OUT"
export ZORVIA_REGISTRY=$WORK/registry.db

"$CHURN" 30 &
CHURN_PID=$!
# The clock is a process that does not exist: no window is its face.
"$BIN/show-probe" 999999 "Churn.pptx" 5000 >"$OUT/probe.txt" 2>"$OUT/probe.err"
rc=$?
kill "$CHURN_PID" 2>/dev/null; wait "$CHURN_PID" 2>/dev/null; CHURN_PID=
grep -q '^face_ms none$' "$OUT/probe.txt" && [ "$rc" = 1 ] && pass "show-probe looked through the churn and saw no face" ||
  fail "show-probe looked through the churn (exit $rc: $(cat "$OUT/probe.txt" "$OUT/probe.err" | tr '\n' ' '))"
grep -q 'X Error\|X error' "$OUT/probe.err" && fail "show-probe met an X error: $(cat "$OUT/probe.err")"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

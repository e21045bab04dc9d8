# shellcheck shell=bash
# Pass and fail lines of the end-to-end scripts; sourced by them (show-lib.sh
# brings it along). A script ends with: [ "$failures" = 0 ] || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds; false when
# SECONDS pass first. The limits are generous: a check waits for what it
# looks for, and how soon it came is the benchmarks' business. Between two
# runs it pauses 0.1 s, or as long as the run took when that was longer: a
# check that starts programs (a sanitizer build's zorvia-reg takes a tenth
# of a second of processor time, a screenshot and its compare more) so
# keeps at most half a processor busy, and on a loaded machine leaves the
# rest to the programs it waits for.
wait_for() {
  local end=$((EPOCHSECONDS + $1)) start took pause
  shift
  while :; do
    start=${EPOCHREALTIME//[!0-9]/}
    "$@" && return 0
    [ "$EPOCHSECONDS" -ge "$end" ] && return 1
    took=$((${EPOCHREALTIME//[!0-9]/} - start))
    [ "$took" -lt 100000 ] && took=100000
    printf -v pause '%d.%06d' $((took / 1000000)) $((took % 1000000))
    sleep "$pause"
  done
}

# shellcheck shell=bash
# Pass and fail lines of the end-to-end scripts; sourced by them (show-lib.sh
# brings it along). A script ends with: [ "$failures" = 0 ] || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds;
# false when SECONDS pass first. The limits are generous: a check waits for
# what it looks for, and how soon it came is the benchmarks' business. The
# pause stays short also when a check is slow (a screenshot and its compare):
# a script that steps through a window while the program works beside it
# (a long read) must see each step as soon as it shows.
wait_for() {
  local end=$((EPOCHSECONDS + $1))
  shift
  until "$@"; do
    [ "$EPOCHSECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# shellcheck shell=bash
# Pass and fail lines of the end-to-end scripts; sourced by them (show-lib.sh
# brings it along). A script ends with: [ "$failures" = 0 ] || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

#!/usr/bin/env bash
# two_screens.sh COMMAND [ARGS...]: runs COMMAND on a private X server with
# two 1280x800 monitors side by side, the left one primary, and ends the
# server after it.
set -uo pipefail
BIN=
# shellcheck source=../../scripts/show-lib.sh
source "$(dirname "$0")/../../scripts/show-lib.sh"
show_start_xvfb || exit 1
trap xvfb_stop EXIT
"$@"

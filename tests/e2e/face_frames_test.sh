#!/usr/bin/env bash
# Watches a real timed show at 20 frames a second on an X server with two
# screens: the glass face and its twin never show their key colour nor a
# half-changed count, stay on screen while counting, and blink visibly at
# each of the three reminders. The reminders lie 8 s apart, so that a busy
# machine's late blinks still stand apart; the first comes 5 s in, after the
# face, and the last 7 s before the time-out, time for its blink to be
# sampled whole. Sampled frames are kept as PNG.
#   face_frames_test.sh BIN_DIR SAMPLER [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
SAMPLER=$2
OUT=${3:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-face-frames
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_init
rm -rf "$OUT" && mkdir -p "$OUT"

DURATION=28
show_make_home "$WORK"
show_write_settings "$DURATION" 23 15 7 0
# The faces alone: no banner at the reminders or at time-out.
reg_sz "$VELMORA" checkvalue "11110000011011100000111110"
show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
reg_sz "$VELMORA" dllname 32

show_begin "Frame by frame.pptx"
# The face stands at the top right of the primary screen, its twin at the
# top left of the extended one.
# Sampled from the face's coming until just before the time-out.
"$SAMPLER" $((DURATION - 1)) "$OUT" 3 560,0,720,240 1280,0,720,240 >"$OUT/frames.txt" 2>&1
rc=$?
cat "$OUT/frames.txt"
show_end
reg_del "$VELMORA" clockopen
for _ in $(seq 300); do kill -0 "$TAVREL_PID" 2>/dev/null || { TAVREL_PID=; break; }; sleep 0.1; done
echo "frames and log: $OUT"
if [ "$rc" != 0 ]; then
  echo "--- tavrel log"
  cat "$OUT/tavrel.log"
fi
exit "$rc"

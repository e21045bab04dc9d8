#!/usr/bin/env bash
# The reminder banners through the real clock program on an X server with
# two screens: a show reported with the extended screen on and the
# reminder-window switches set shows a banner centred at the top of each
# screen at each reminder and at time-out, and takes it away again.
#   banner_show_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-banner-show
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

show_test_init "$OUT"

# 24 s with reminders at 20, 12 and 6 s left; each banner stays 3 s
# (tellShowtime), so it is gone well before the next one. checkvalue digits
# 17-20 (reminder windows) are on.
DURATION=24
show_make_home "$WORK"
show_write_settings "$DURATION" 20 12 6 0
reg_dword "$VELMORA" second_screen 1
show_start_xvfb || exit 1
show_start_clock "$OUT/tavrel.log" || { cat "$OUT/tavrel.log"; exit 1; }
reg_sz "$VELMORA" dllname 32

# banner_on CENTRE_X: a window of tavrel centred within 40 px of CENTRE_X at
# the top edge of the desktop (a banner's Top is 200 twips, 13 px).
banner_on() {
  show_visible_windows | awk -v c="$1" '
    $3 > 100 && $4 > 20 && $2 >= 0 && $2 <= 30 && ($1 + $3 / 2 - c) ^ 2 <= 1600 {found = 1}
    END {exit !found}'
}

banners_on() { banner_on 640 && banner_on 1920; }
banners_gone() { ! banner_on 640 && ! banner_on 1920; }

# Each stage's banners come, on both screens, and go before the next ones;
# when is printed (the stages are due 8, 6 and 6 s apart, counted from the
# first banner), not checked: a busy machine shows them late.
show_begin "Quarterly review.pptx"
t0=$SHOW_PPTNAME_MS
offsets=(0 8000 14000 20000)
t1=
for stage in 1 2 3 4; do
  if ! wait_for 20 banners_on; then
    fail "stage $stage: banner on both screens"
    break
  fi
  seen=$(( $(show_now_ms) - t0 ))
  [ -z "$t1" ] && t1=$seen
  pass "stage $stage: banner on both screens at ${seen} ms (due at $((t1 + offsets[stage - 1])) ms)"
  show_shot "$OUT/stage-$stage.png"
  show_visible_windows >"$OUT/stage-$stage-windows.txt"
  if [ "$stage" -lt 4 ]; then
    if ! wait_for 20 banners_gone; then
      fail "stage $stage: banners still shown"
      break
    fi
    pass "stage $stage: banners gone at $(( $(show_now_ms) - t0 )) ms"
  fi
done

show_end
wait_for 30 show_put_away || note "the clock put its face away after the show"
show_test_quit
show_test_finish "$OUT"

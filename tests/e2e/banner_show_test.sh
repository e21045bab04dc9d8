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

# banners_at CENTRE_X...: in one listing of the visible windows (a banner
# stays 3 s, and a busy machine lists slowly), a window of tavrel centred
# within 40 px of each CENTRE_X at the top edge of the desktop (a banner's
# Top is 200 twips, 13 px); the status says whether every one was found, and
# the number of those found is printed.
banners_at() {
  show_visible_windows | awk -v centres="$*" '
    BEGIN {n = split(centres, c, " ")}
    $3 > 100 && $4 > 20 && $2 >= 0 && $2 <= 30 {
      for (i = 1; i <= n; i++) if (($1 + $3 / 2 - c[i]) ^ 2 <= 1600) found[i] = 1
    }
    END {k = 0; for (i = 1; i <= n; i++) k += (i in found); print k; exit (k != n)}'
}

banners_on() { banners_at 640 1920 >/dev/null; }
banners_gone() { [ "$(banners_at 640 1920)" = 0 ]; }

# Each stage's banners come, on both screens, and go before the next ones;
# when is printed (the stages are due 8, 6 and 6 s apart, counted from the
# first banner), not checked: a busy machine shows them late.
show_begin "Quarterly review.pptx"
t0=$SHOW_PPTNAME_MS
offsets=(0 8000 14000 20000)
t1=
for stage in 1 2 3 4; do
  if ! wait_for 20 banners_on; then
    show_shot "$OUT/stage-$stage-missing.png"
    show_visible_windows >"$OUT/stage-$stage-missing-windows.txt"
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

#!/usr/bin/env bash
# The README's main job, scripts/run-show, as a newcomer runs it: a short
# real show through the add-in on an X server with two screens, the pointer
# on the second one. run-show must succeed, and its screenshots must show
# the face at the top right of the primary screen over the show's slide at
# the start and at each reminder (lit, not in the dark phase of its blink).
# With the default settings record (the crystal face), whose end action ends
# the run, the face is gone at time-out and the add-in's end box stands over
# the show, not on the screen of the pointer.
# With "no-clock" the install folder lacks tavrel: run-show must fail and
# say so. How soon the face comes is run-show's report, not a check here: a
# face within 10 s passes on a busy machine, so the first reminder comes
# after that: the glass show is 30 s long (reminders 10, 18 and 25 s in),
# the default one, whose only reminder within the run is 5 s before its end,
# 16 s.
#   run_show_test.sh BUILD_DIR glass|default|no-clock [OUTPUT_DIR]
set -uo pipefail
BUILD=$(cd "$1" && pwd)
FACE=$2
OUT=${3:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-run-show-$FACE
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=$BUILD/bin
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

# (Not a server of the caller's: xvfb_stop ends the one started here.)
# shellcheck disable=SC2034
XVFB_PID=
trap xvfb_stop EXIT
rm -rf "$OUT" && mkdir -p "$OUT"
show_start_xvfb || exit 1
# The pointer on the second screen: no box may follow it there.
xdotool mousemove 1920 400

if [ "$FACE" = no-clock ]; then
  # A build folder of the same programs, less the clock.
  fake_build=$OUT/build
  mkdir -p "$fake_build/bin"
  for item in "$BIN"/*; do
    [ "$(basename "$item")" = tavrel ] || ln -s "$item" "$fake_build/bin/"
  done
  # No face can come: run-show gives up on it after its default 2 s.
  SHOW_SECONDS=14 SHOW_OUT=$OUT/shots "$HERE/../../scripts/run-show" --no-build "$fake_build" \
    >"$OUT/run-show.log" 2>&1
  rc=$?
  cat "$OUT/run-show.log"
  [ "$rc" != 0 ] && pass "run-show failed without the clock" || fail "run-show succeeded without the clock"
  grep -q "FAILED: .*no tavrel in the install folder" "$OUT/run-show.log" && pass "the failure names the missing tavrel" ||
    fail "the failure names the missing tavrel"
  [ "$failures" = 0 ] || exit 1
  exit 0
fi

settings="" seconds=30
[ "$FACE" = default ] && settings=default seconds=16
SHOW_SECONDS=$seconds SHOW_SETTINGS=$settings SHOW_FACE_LIMIT_MS=10000 SHOW_OUT=$OUT/shots \
  "$HERE/../../scripts/run-show" --no-build "$BUILD" >"$OUT/run-show.log" 2>&1
rc=$?
cat "$OUT/run-show.log"
[ "$rc" = 0 ] && pass "run-show succeeded" || fail "run-show ended with status $rc"

# ppm FILE: the screenshot as a binary PPM for the checks below.
shots=(start reminder-3 time-out)
[ "$FACE" = glass ] && shots=(start reminder-1 reminder-2 reminder-3 time-out)
[ "$FACE" = default ] && shots+=(end-box)
for name in "${shots[@]}"; do
  if [ -f "$OUT/shots/$name.png" ]; then
    convert "$OUT/shots/$name.png" "$OUT/$name.ppm"
  else
    fail "$name.png saved"
  fi
done

# Looks at the screenshots pixel by pixel: prints "ok: ..." or "FAIL: ...".
python3 - "$OUT" "$FACE" <<'EOF' >"$OUT/checks.txt"
import os, sys

out, face = sys.argv[1], sys.argv[2]
PRIMARY_W, H = 1280, 800


def load(name):
    path = os.path.join(out, name + ".ppm")
    if not os.path.exists(path):
        return None
    data = open(path, "rb").read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][: w * h * 3]


def px(img, x, y):
    w, _, d = img
    i = (y * w + x) * 3
    return d[i], d[i + 1], d[i + 2]


def differs(a, b, limit=60):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2])) > limit


RED = (255, 0, 0)


def corner(img):
    """The face's corner of the primary screen (x 560..1280, y 0..240):
    the pixels that differ from the slide, whose top rows are the same all
    across (its colour in each row is taken at x 20), and the red ones."""
    face_px = red = 0
    for y in range(240):
        slide = px(img, 20, y)
        for x in range(560, PRIMARY_W):
            p = px(img, x, y)
            if differs(p, slide):
                face_px += 1
                red += p == RED
    return face_px, red


def slide_shown(img):
    """The slide behind the face: most of the primary screen below the face
    is the slide's white page."""
    white = total = 0
    for y in range(260, 700, 4):
        for x in range(0, PRIMARY_W, 4):
            total += 1
            white += min(px(img, x, y)) > 230
    return white / total


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)


for name in ("start", "reminder-1", "reminder-2", "reminder-3", "time-out"):
    if face != "glass" and name in ("reminder-1", "reminder-2"):
        continue
    img = load(name)
    if img is None:
        continue
    face_px, red = corner(img)
    share = slide_shown(img)
    check(share > 0.7, f"{name}.png: the slide behind the face ({share:.0%} of the screen below it white)")
    if name == "time-out" and face == "default":
        check(face_px < 100, f"{name}.png: the face is gone after the run ended at time-out ({face_px} pixels)")
    elif face == "glass":
        # Red digits over the slide.
        check(red >= 300, f"{name}.png: the glass face's red digits at the top right ({red} pixels)")
    else:
        # The crystal face's digits; its dark phase would be a red block.
        check(face_px >= 400 and red * 10 < face_px * 6,
              f"{name}.png: the crystal face lit at the top right ({face_px} pixels, {red} of them red)")

if face == "default":
    box, start = load("end-box"), load("start")
    if box and start:
        # The box over the middle of the show's screen; nothing on the
        # second screen, where the pointer is.
        # (The box's grey is close to the page's white.)
        changed = sum(differs(px(box, x, y), px(start, x, y), 8) for y in range(250, 550, 2) for x in range(400, 880, 2))
        check(changed >= 1000, f"end-box.png: the end box over the middle of the show ({changed} pixels changed)")
        lit = sum(px(box, x, y) != (0, 0, 0) for y in range(0, H, 4) for x in range(PRIMARY_W, box[0], 4))
        check(lit == 0, f"end-box.png: nothing on the second screen ({lit} pixels)")
EOF
cat "$OUT/checks.txt"
failures=$((failures + $(grep -c '^FAIL' "$OUT/checks.txt")))
grep -q '^ok' "$OUT/checks.txt" || fail "the screenshots were checked"
rm -f "$OUT"/*.ppm

echo "screenshots and log: $OUT"
[ "$failures" = 0 ] || exit 1

#!/usr/bin/env bash
# The road of real shows through the add-in: zorvia-host loads
# libQuorin32.so from its registration, plays shows by script, the add-in
# starts tavrel from its own folder and publishes each show, the face comes
# up within a second of the begin, moving slides updates currentpage, ending
# the show clears the run values, and quitting the host disconnects the
# add-in, after which tavrel ends.
#   addin_show_test.sh BIN_DIR AS SHOWS [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
AS=$2
SHOWS=$3
OUT=${4:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-addin-$AS
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

WORK=$(mktemp -d)
XVFB_PID=
HOST_PID=
TAVREL_PID=
PROBE_PID=
cleanup() {
  [ -n "$PROBE_PID" ] && kill "$PROBE_PID" 2>/dev/null
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  [ -n "$TAVREL_PID" ] && kill "$TAVREL_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT
rm -rf "$OUT" && mkdir -p "$OUT"

show_addin_home "$WORK" "$AS" || { fail "registration"; exit 1; }
show_write_settings 30 4 3 2 0
reg_dword "$VELMORA" handmode 0
printf '季度回顾\n议程\n谢谢\n' >"$WORK/deck.txt"

{
  echo "open $WORK/deck.txt"
  echo "wait 2500"
  # Each slide stays long enough for the currentpage poll to see it.
  for _ in $(seq "$SHOWS"); do
    echo "show"; echo "wait 2500"; echo "next"; echo "wait 2000"; echo "next"; echo "wait 2000"
    echo "end"; echo "wait 5000"
  done
  echo "quit"
} >"$WORK/script.txt"

show_start_xvfb || exit 1
START_MS=$(show_now_ms)
QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as "$AS" --script "$WORK/script.txt" >"$OUT/host.log" 2>&1 &
HOST_PID=$!
# Every change of currentpage while the host runs, taken by a poll of its
# own so that the checks below neither slow it down nor miss a slide.
(
  last=
  while kill -0 "$HOST_PID" 2>/dev/null; do
    page=$(( $(reg_get "$RIR" currentpage) ))
    [ "$page" = "$last" ] || { echo "$page"; last=$page; }
    sleep 0.5
  done
) >"$OUT/pages.txt" &
PAGES_PID=$!

# watch_show N: show-probe waits in the background for the begin value the
# add-in publishes for show N (exitpptpd: pptname lives only until the clock
# takes it up) and times the face from the read that first saw it; its
# output goes to $WORK/probe-N.txt.
# (Started as a simple command, so that PROBE_PID is show-probe's own.)
watch_show() {
  PROBE_SCREEN_W=1280 "$BIN/show-probe" --watch "$TAVREL_PID" 3000 20000 >"$WORK/probe-$1.txt" &
  PROBE_PID=$!
}

# The add-in's connection starts the clock. The watch of the first show
# starts as soon as the clock's process is there: the host begins the show
# 2.5 s after opening the deck, and a loaded machine can take that long to
# bring the clock up.
show_addin_pid && watch_show 1 && show_addin_clock && pass "the add-in started tavrel" ||
  { fail "the add-in started tavrel"; exit 1; }
[ "$(reg_get "$VELMORA" dllname)" = 32 ] && pass "dllname 32" || fail "dllname 32"

times=()
for i in $(seq "$SHOWS"); do
  [ "$i" = 1 ] || watch_show "$i"
  wait "$PROBE_PID"
  PROBE_PID=
  probe=$(cat "$WORK/probe-$i.txt")
  t0=$(probe_field "$probe" begin_at_ms)
  [[ "$t0" =~ ^[0-9]+$ ]] || { fail "show $i published"; break; }
  [ "$(reg_get "$VELMORA" handname)" = deck.txt ] || fail "handname of show $i"
  [ "$(( $(reg_get "$RIR" currentpage) ))" = 1 ] || fail "currentpage 1 at the begin of show $i"
  echo "show $i published at $(( t0 - START_MS )) ms"
  appeared=$(probe_field "$probe" face_ms)
  if ms_within "$appeared" 1000; then times+=("$appeared"); else fail "face within 1 s of show $i (${appeared:-never})"; fi
  [ "$i" = 1 ] && { sleep 0.3; show_shot "$OUT/show.png"; }
  [ "$(( $(reg_get "$RIR" currentcount) ))" = 3 ] || fail "currentcount 3 in show $i"
  # The end clears the run values.
  gone=
  deadline=$(( $(show_now_ms) + 20000 ))
  while [ "$(show_now_ms)" -lt "$deadline" ]; do
    [ -z "$(reg_get "$VELMORA" pptname)" ] && [ -z "$(reg_get "$VELMORA" exitpptpd)" ] && { gone=1; break; }
    sleep 0.05
  done
  [ -n "$gone" ] || fail "run values gone after show $i"
  echo "show $i ended by $(( $(show_now_ms) - START_MS )) ms"
  [ "$(reg_get "$VELMORA" handname)" = 1 ] || fail "handname 1 after show $i"
done
if [ "${#times[@]}" = "$SHOWS" ]; then
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median=$(echo "$sorted" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}')
  worst=$(echo "$sorted" | tail -1)
  pass "face within 1 s of each of $SHOWS shows (ms from the show published: median $median, worst $worst)"
  echo "begin-to-face ms: ${times[*]}" >"$OUT/times.txt"
fi

# Quitting the host disconnects the add-in: clockopen goes, tavrel ends.
ended=
for _ in $(seq 300); do
  kill -0 "$HOST_PID" 2>/dev/null || { ended=1; break; }
  sleep 0.05
done
[ -n "$ended" ] && pass "the host quit" || fail "the host quit"
wait "$HOST_PID" 2>/dev/null; HOST_PID=
# Moving slides updated currentpage: 1, 2, 3 in every show.
wait "$PAGES_PID"
pages=$(tr '\n' ' ' <"$OUT/pages.txt")
followed=$(grep -o "1 2 3 " <<<"$pages" | wc -l)
[ "$followed" = "$SHOWS" ] && pass "currentpage followed the slides of each show" ||
  fail "currentpage followed the slides of each show (seen: $pages)"
tavrel_gone=
for _ in $(seq 100); do
  kill -0 "$TAVREL_PID" 2>/dev/null || { tavrel_gone=1; break; }
  sleep 0.05
done
[ -n "$tavrel_gone" ] && { pass "tavrel ended"; TAVREL_PID=; } || fail "tavrel ended after the host quit"
[ -z "$(reg_get "$VELMORA" clockopen)" ] && pass "clockopen deleted" || fail "clockopen deleted"

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

#!/usr/bin/env bash
# The road of real shows through the add-in: zorvia-host loads
# libQuorin32.so from its registration, plays shows by script, the add-in
# starts tavrel from its own folder and publishes each show, the face comes
# up after the begin (how soon is the benchmarks' and run-show's report; a
# face within 10 s passes on a busy machine), moving slides updates
# currentpage, ending the show clears the run values, and quitting the host
# disconnects the add-in, after which tavrel ends. The host's script awaits
# each step's check before it takes the next one. Each show begins as soon
# as the add-in has cleared the last one's values, whether or not the clock
# has seen that end yet: the clock ends the last run, puts its face away and
# times the new show's own face, which show-probe times once the last face
# has left the screen. With "linked", TimeData.db and Config.ini are kept
# in a folder of their own and linked into the install folder: the
# programs write through the links, which stay links.
#   addin_show_test.sh BIN_DIR AS SHOWS [OUTPUT_DIR [linked]]
set -uo pipefail
BIN=$(cd "$1" && pwd)
AS=$2
SHOWS=$3
LINKED=${5:-}
OUT=${4:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-addin-$AS${LINKED:+-$LINKED}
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
  xvfb_stop
  rm -rf "$WORK"
}
trap cleanup EXIT
rm -rf "$OUT" && mkdir -p "$OUT"

show_addin_home "$WORK" "$AS" || { fail "registration"; exit 1; }
KEPT=$WORK/kept
if [ -n "$LINKED" ]; then
  mkdir -p "$KEPT"
  mv "$ZORVIA_HOME/Config.ini" "$KEPT/"
  printf '[pagetime]\n1=00:00:10\n' >"$KEPT/TimeData.db"
  ln -s "$KEPT/Config.ini" "$ZORVIA_HOME/Config.ini"
  ln -s "$KEPT/TimeData.db" "$ZORVIA_HOME/TimeData.db"
  config_sum=$(md5sum <"$KEPT/Config.ini")
fi
show_write_settings 30 4 3 2 0
reg_dword "$VELMORA" handmode 0
printf '季度回顾\n议程\n谢谢\n' >"$WORK/deck.txt"

# go FILE: lets the host's script past "await FILE".
go() { : >"$WORK/$1"; }
{
  echo "open $WORK/deck.txt"
  for i in $(seq "$SHOWS"); do
    echo "await $WORK/begin-$i"; echo "show"
    echo "await $WORK/page-$i-1"; echo "next"
    echo "await $WORK/page-$i-2"; echo "next"
    echo "await $WORK/page-$i-3"; echo "end"
  done
  echo "await $WORK/quit"
  echo "quit"
} >"$WORK/script.txt"

show_start_xvfb || exit 1
START_MS=$(show_now_ms)
QT_QPA_PLATFORM=xcb "$BIN/zorvia-host" --as "$AS" --script "$WORK/script.txt" >"$OUT/host.log" 2>&1 &
HOST_PID=$!
# watch_show N: show-probe watches in the background for the begin value
# the add-in publishes for show N (exitpptpd: pptname lives only until the
# clock takes it up) and times the face from the read that first saw it;
# its output goes to $WORK/probe-N.txt. Once it looks, the host may begin
# the show. The last show's face may still be up then: the probe waits for
# it to go (the clock puts it away once it sees that show's end) and times
# the face that comes after it.
# (Started as a simple command, so that PROBE_PID is show-probe's own.)
watch_show() {
  PROBE_SCREEN_W=1280 "$BIN/show-probe" --watch 0 10000 60000 >"$WORK/probe-$1.txt" &
  PROBE_PID=$!
  wait_for 30 grep -q '^watching' "$WORK/probe-$1.txt" && go "begin-$1"
}
host_window() { xdotool search --all --onlyvisible --pid "$HOST_PID" --name "$1" 2>/dev/null | head -1; }
deck_open() { [ -n "$(host_window 'deck\.txt')" ]; }
page_is() { [ "$(( $(reg_get "$RIR" currentpage) ))" = "$1" ]; }
values_gone() { [ -z "$(reg_get "$VELMORA" pptname)" ] && [ -z "$(reg_get "$VELMORA" exitpptpd)" ]; }
host_ended() { ! kill -0 "$HOST_PID" 2>/dev/null; }
tavrel_ended() { ! kill -0 "$TAVREL_PID" 2>/dev/null; }

# The shows begin once the host has the presentation open: a clock that
# the add-in starts before that ends at once, having nothing to time.
wait_for 60 deck_open || { fail "the host opened the presentation"; exit 1; }

times=()
followed=0
for i in $(seq "$SHOWS"); do
  watch_show "$i" || { fail "show-probe watches for show $i"; break; }
  wait "$PROBE_PID"
  PROBE_PID=
  probe=$(cat "$WORK/probe-$i.txt")
  t0=$(probe_field "$probe" begin_at_ms)
  [[ "$t0" =~ ^[0-9]+$ ]] || { fail "show $i published"; break; }
  if [ "$i" = 1 ]; then
    show_addin_clock && pass "the add-in started tavrel" || { fail "the add-in started tavrel"; break; }
    [ "$(reg_get "$VELMORA" dllname)" = 32 ] && pass "dllname 32" || fail "dllname 32"
  fi
  [ "$(reg_get "$VELMORA" handname)" = deck.txt ] || fail "handname of show $i"
  echo "show $i published at $(( t0 - START_MS )) ms"
  appeared=$(probe_field "$probe" face_ms)
  gone=$(probe_field "$probe" last_face_gone_ms)
  [ -n "$gone" ] && echo "show $i: the last show's face went $gone ms after this one was published"
  if ms_within "$appeared" 10000; then times+=("$appeared"); else fail "face within 10 s of show $i (${appeared:-never})"; fi
  [ "$i" = 1 ] && show_shot "$OUT/show.png"
  [ "$(( $(reg_get "$RIR" currentcount) ))" = 3 ] || fail "currentcount 3 in show $i"
  # Moving slides updates currentpage: each page is seen before the next.
  seen=
  for page in 1 2 3; do
    wait_for 30 page_is "$page" || break
    seen+="$page"
    go "page-$i-$page"
  done
  [ "$seen" = 123 ] && followed=$((followed + 1)) || fail "currentpage followed the slides of show $i (seen: $seen)"
  # The end clears the run values.
  wait_for 30 values_gone || fail "run values gone after show $i"
  echo "show $i ended by $(( $(show_now_ms) - START_MS )) ms"
  [ "$(reg_get "$VELMORA" handname)" = 1 ] || fail "handname 1 after show $i"
done
if [ "${#times[@]}" = "$SHOWS" ]; then
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  median=$(echo "$sorted" | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}')
  worst=$(echo "$sorted" | tail -1)
  pass "a face in each of $SHOWS shows (ms from the show published: median $median, worst $worst)"
  echo "begin-to-face ms: ${times[*]}" >"$OUT/times.txt"
fi
[ "$followed" = "$SHOWS" ] && pass "currentpage followed the slides of each show"

# Quitting the host disconnects the add-in: clockopen goes, tavrel ends.
go quit
wait_for 30 host_ended && pass "the host quit" || fail "the host quit"
wait "$HOST_PID" 2>/dev/null; HOST_PID=
wait_for 30 tavrel_ended && { pass "tavrel ended"; TAVREL_PID=; } || fail "tavrel ended after the host quit"
[ -z "$(reg_get "$VELMORA" clockopen)" ] && pass "clockopen deleted" || fail "clockopen deleted"

if [ -n "$LINKED" ]; then
  if [ -L "$ZORVIA_HOME/TimeData.db" ] && [ -L "$ZORVIA_HOME/Config.ini" ]; then
    pass "TimeData.db and Config.ini are still links"
  else
    fail "TimeData.db and Config.ini are still links"
  fi
  cp "$KEPT/TimeData.db" "$OUT/TimeData.db"
  # The start cleared the slide times an earlier run left, in the file the
  # link leads to.
  if [ -s "$KEPT/TimeData.db" ] && ! grep -q '^\[pagetime\]' "$KEPT/TimeData.db"; then
    pass "the show's start wrote through the link"
  else
    fail "the show's start wrote through the link (see $OUT/TimeData.db)"
  fi
  [ "$(md5sum <"$KEPT/Config.ini")" = "$config_sum" ] && pass "Config.ini is as it was" || fail "Config.ini changed"
fi

[ "$failures" = 0 ] && echo "all passed" || echo "$failures failed"
exit "$failures"

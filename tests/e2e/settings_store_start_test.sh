#!/usr/bin/env bash
# The settings program started on a registry store it cannot use, on a real
# X server: a message box names the store's file and the cause, and the
# program ends once it is closed. Two stores: a folder where the file should
# be (nothing can read it), and a store file that cannot be written (made
# immutable for root, who ignores file modes; read-only otherwise).
#   settings_store_start_test.sh BIN_DIR [OUTPUT_DIR]
set -uo pipefail
BIN=$(cd "$1" && pwd)
OUT=${2:-${ZORVIA_TEST_OUTPUT:-/tmp}}/e2e-settings-store-start
HERE=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/show-lib.sh
source "$HERE/../../scripts/show-lib.sh"

settings_test_init "$OUT" Config.ini resources
LOCKED_FILE=
trap '[ -n "$LOCKED_FILE" ] && chattr -i "$LOCKED_FILE" 2>/dev/null; settings_test_cleanup' EXIT
ended() { ! kill -0 "$MERNOC_PID" 2>/dev/null; }

for store in folder read-only; do
  export ZORVIA_REGISTRY=$WORK/$store.db
  if [ "$store" = folder ]; then
    mkdir -p "$ZORVIA_REGISTRY"
  else
    # A store the tools made, then locked.
    "$BIN/zorvia-reg" add 'HKCU\Velmora' /v Time_all /t REG_SZ /d 00:15:00 /f >/dev/null
    if [ "$(id -u)" = 0 ]; then
      chattr +i "$ZORVIA_REGISTRY" && LOCKED_FILE=$ZORVIA_REGISTRY
    else
      chmod a-w "$ZORVIA_REGISTRY"
    fi
  fi
  QT_QPA_PLATFORM=xcb "$BIN/Mernoc" >"$OUT/Mernoc-$store.log" 2>&1 &
  MERNOC_PID=$!
  if wait_for 15 has_window '^Zorvia$'; then
    pass "$store store: a message box comes up"
    show_shot "$OUT/$store-message.png"
    grep -q "$ZORVIA_REGISTRY" "$OUT/Mernoc-$store.log" && pass "$store store: the file is named" ||
      fail "$store store: the output does not name the file: $(cat "$OUT/Mernoc-$store.log")"
    xdotool key Return
    if wait_for 15 ended; then
      wait "$MERNOC_PID"
      status=$?
      [ "$status" -ne 0 ] && pass "$store store: the program ends with status $status" ||
        fail "$store store: the program ends as if all went well"
    else
      fail "$store store: the program is still running after the message"
    fi
  else
    fail "$store store: no message box"; show_shot "$OUT/$store-none.png"; cat "$OUT/Mernoc-$store.log"
  fi
  kill "$MERNOC_PID" 2>/dev/null
  MERNOC_PID=
  if [ -n "$LOCKED_FILE" ]; then chattr -i "$LOCKED_FILE"; LOCKED_FILE=; fi
done
echo "screenshots in $OUT"
[ "$failures" -eq 0 ]

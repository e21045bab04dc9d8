#!/usr/bin/env bash
# The programs and the add-in carry none of the test doubles: no symbol of a
# fake, scripted or recording facility, of virtual time or of the test
# bundle is linked into them.
#   no_test_doubles.sh FILE...
set -uo pipefail
failures=0
for file in "$@"; do
  if ! symbols=$(nm -C "$file" 2>&1); then
    echo "FAIL: cannot read the symbols of $file: $symbols"; failures=$((failures + 1)); continue
  fi
  doubles=$(grep -E 'platform::[a-z_]*::?(Fake|Scripted|Recording|Virtual(Clock|Scheduler)|TempInstallFolder)|platform::FakeServices|make_fake_registry|MemoryStorage' <<<"$symbols" | head -5)
  if [ -n "$doubles" ]; then
    echo "FAIL: $file links test doubles:"; echo "$doubles"; failures=$((failures + 1))
  else
    echo "ok: $file"
  fi
done
[ "$failures" = 0 ]

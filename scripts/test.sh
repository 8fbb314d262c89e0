#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test: the
# Debug build, then the same tests under AddressSanitizer + UndefinedBehavior-
# Sanitizer (every program and test, the offscreen GUI tests included) and
# under ThreadSanitizer (the libraries, the test print server and the CLI with
# their threads), then every fuzz target for a short while (fuzz/README.md).
# SKYVALE_SANITIZERS="" skips the sanitizer builds, SKYVALE_FUZZ_SECONDS=0 the
# fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step says how long it took, so that a slow one shows in CI's log.
timed() {
  local started=$SECONDS
  "$@"
  echo "== $* took $((SECONDS - started)) s" >&2
}
timed scripts/deps.sh
timed cmake --workflow --preset dev
for preset in ${SKYVALE_SANITIZERS-asan tsan}; do
  timed cmake --workflow --preset "$preset"
done
fuzz_seconds="${SKYVALE_FUZZ_SECONDS-10}"
if [ "$fuzz_seconds" != 0 ]; then
  timed scripts/fuzz.sh "$fuzz_seconds"
fi

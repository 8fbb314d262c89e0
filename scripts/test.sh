#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test: the
# `asan` build is the Debug build with AddressSanitizer + UndefinedBehavior-
# Sanitizer (every program, test, guide and benchmark, the offscreen GUI tests
# and the package check included), so every test runs there once under its
# checks; then the `tsan` build runs the libraries, the test print server and
# the CLI with their threads under ThreadSanitizer; then every fuzz target
# runs for a short while (fuzz/README.md).
# SKYVALE_TEST_PRESETS names other workflows ("dev" for the plain Debug build,
# as scripts/run.sh builds it); SKYVALE_FUZZ_SECONDS=0 skips the fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step says how long it took, so that a slow one shows in CI's log.
timed() {
  local started=$SECONDS
  "$@"
  echo "== $* took $((SECONDS - started)) s" >&2
}
timed scripts/deps.sh
for preset in ${SKYVALE_TEST_PRESETS-asan tsan}; do
  timed cmake --workflow --preset "$preset"
done
fuzz_seconds="${SKYVALE_FUZZ_SECONDS-10}"
if [ "$fuzz_seconds" != 0 ]; then
  timed scripts/fuzz.sh "$fuzz_seconds"
fi

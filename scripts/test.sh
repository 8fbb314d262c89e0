#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test.
# SKYVALE_SANITIZERS="asan tsan" also runs the library tests under those builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --workflow --preset dev
for preset in ${SKYVALE_SANITIZERS:-}; do
  cmake --workflow --preset "$preset"
done

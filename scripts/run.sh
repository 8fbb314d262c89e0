#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the setup wizard
# against a built-in test print server on loopback, or, where there is no
# display, the same device work from skyvale-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev

build=build/dev
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/wizard/skyvale" ]; then
  exec "$build/wizard/skyvale" --simulate
fi
echo "No display here: showing the same device work with skyvale-cli instead of the wizard." >&2
exec scripts/demo-cli.sh "$build"

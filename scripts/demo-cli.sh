#!/usr/bin/env bash
# Shows skyvale-cli at work without a print server and without a display:
# starts the test print server qvr4210-sim with its three demo print servers on
# 127.0.0.1 (a free port of its choosing), runs discover, show, survey and
# printers against it, sets one of them up from start to end (region,
# wireless network, name), and stops it again however the script ends.
#
# Usage: scripts/demo-cli.sh BUILD_DIR
#   BUILD_DIR  the CMake build directory that holds cli/skyvale-cli and
#              sim/qvr4210-sim (for example build/dev)
# SKYVALE_DEMO_TIMING_SCALE (default 0.1) speeds up every wait of the
# protocol and of the simulated devices; at 1 a search alone takes 12 s.
set -euo pipefail

if [ $# -lt 1 ] || [ "$1" = "-h" ] || [ "$1" = "--help" ]; then
  sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
  exit 2
fi
build=$1
cli="$build/cli/skyvale-cli"
sim="$build/sim/qvr4210-sim"
for program in "$cli" "$sim"; do
  if [ ! -x "$program" ]; then
    echo "demo-cli: $program is missing; build the targets skyvale-cli and qvr4210-sim first" >&2
    exit 1
  fi
done
scale=${SKYVALE_DEMO_TIMING_SCALE:-0.1}

workdir=$(mktemp -d)
sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Only loopback: the simulator listens on 127.0.0.1 and the CLI sends there.
"$sim" --demo --bind 127.0.0.1 --port 0 --timing-scale "$scale" \
  >"$workdir/sim.out" 2>"$workdir/sim.log" &
sim_pid=$!

port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^qvr4210-sim listening on 127\.0\.0\.1:\([0-9][0-9]*\) .*/\1/p' "$workdir/sim.out")
  [ -n "$port" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "demo-cli: qvr4210-sim did not start:" >&2
    cat "$workdir/sim.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "demo-cli: qvr4210-sim did not report its port" >&2
  exit 1
fi
echo "Test print server qvr4210-sim with three demo print servers on 127.0.0.1:$port" \
  "(timing scale $scale)."

export SKYVALE_PSI_PORT="$port"
export SKYVALE_PSI_BROADCAST=127.0.0.1
export SKYVALE_PSI_LOCAL_ADDRESSES=127.0.0.1
export SKYVALE_TIMING_SCALE="$scale"

run() {
  echo
  echo "\$ skyvale-cli $*"
  local status=0
  "$cli" "$@" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "demo-cli: skyvale-cli $* failed with exit code $status; the simulator's log:" >&2
    cat "$workdir/sim.log" >&2
    exit "$status"
  fi
}

run discover
run show GP1A2B3C
run survey PS-00FFEE
run printers GP00FFEE
run printers 0A4D711A2B3C --json
echo
echo "\$ echo secret | skyvale-cli wep-keys"
echo secret | "$cli" wep-keys

# First-time setup of GP1A2B3C: the passphrase of the demo network HomeNet on
# standard input, the address it obtains kept on DHCP (a fixed one would be
# checked against this PC's own networks first), then its settings again.
echo
echo "\$ echo skyvale-demo | skyvale-cli setup GP1A2B3C --region Japan --ssid HomeNet --security wpa-psk --name Kitchen --dhcp on"
status=0
echo skyvale-demo | "$cli" setup GP1A2B3C --region Japan --ssid HomeNet --security wpa-psk \
  --name Kitchen --dhcp on || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo-cli: setup failed with exit code $status; the simulator's log:" >&2
  cat "$workdir/sim.log" >&2
  exit "$status"
fi
run show Kitchen

#!/usr/bin/env bash
# Builds the `fuzz` preset and runs every libFuzzer target of fuzz/, one after
# the other, each for a bounded time.
#
#   scripts/fuzz.sh [SECONDS]     seconds per target (default 20)
#   FUZZ_RUNS=N scripts/fuzz.sh   N executions per target instead of a time
#   FUZZ_TARGETS="device_config survey_list" scripts/fuzz.sh   only those
#
# Inputs found interesting are kept in build/fuzz/corpus/<target>/ (the seeds
# in fuzz/corpus/ are only read); a failing input is written to
# build/fuzz/artifacts/ and the run fails. Logs: build/fuzz/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS_PER_TARGET]" >&2
  exit 2
fi

scripts/deps.sh
# clang and its sanitizer and libFuzzer runtimes.
missing=()
for p in clang-14 libclang-rt-14-dev; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
mkdir -p "$build/logs" "$build/artifacts"
targets="${FUZZ_TARGETS:-}"
if [ -z "$targets" ]; then
  for binary in "$build"/fuzz/fuzz_*; do
    targets+=" ${binary##*/fuzz_}"
  done
fi

# Sanitizer reports end the run with a non-zero status; leaks are reported.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=0
clean=0
for target in $targets; do
  binary="$build/fuzz/fuzz_$target"
  [ -x "$binary" ] || { echo "fuzz_$target: not built" >&2; failed=$((failed + 1)); continue; }
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           "-artifact_prefix=$build/artifacts/$target-")
  if [ -n "${FUZZ_RUNS:-}" ]; then options+=("-runs=$FUZZ_RUNS"); else options+=("-max_total_time=$seconds"); fi
  [ -f "fuzz/dict/$target.dict" ] && options+=("-dict=fuzz/dict/$target.dict")
  # Reply datagrams: room for a few of them in one input.
  [ "$target" = reply_assembly ] && options+=(-max_len=8192)
  # Every survey record or server becomes a row: keep the views' inputs short
  # enough that one costs well under a millisecond.
  [ "$target" = cli_views ] && options+=(-max_len=512)

  log="$build/logs/$target.log"
  start=$(date +%s)
  if nice -n 10 "$binary" "${options[@]}" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz_$target: ${runs:-?} executions in $(($(date +%s) - start)) s, no finding"
    clean=$((clean + 1))
  else
    echo "fuzz_$target: FAILED after $(($(date +%s) - start)) s; see $log" >&2
    grep -E 'ERROR:|runtime error|property violated|Test unit written' "$log" | head -n 5 >&2 || true
    failed=$((failed + 1))
  fi
done

echo "fuzz targets: $clean clean, $failed with findings"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given
# number of seconds (default 60) on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
# A fixed seed makes the short run in the checks repeatable: the same inputs
# in the same order, so a run is cut short but never differs. Longer
# searches set VEXO_FUZZ_SEED to 0 for a new seed each time.
seed=${VEXO_FUZZ_SEED:-1}
# Outside libraries' exit-time leaks (fontconfig) are suppressed as in the tests.
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_FUZZ=ON >/dev/null
cmake --build build-fuzz
shopt -s nullglob
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "fuzz: $name for ${seconds}s"
  log=$(mktemp)
  if ! "$target" -seed="$seed" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=10 "$work" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz: $name found a failure" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+.*DONE|Done)' "$log" | tail -n 1 || true
  rm -rf "$work" "$log"
done

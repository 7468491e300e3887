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
  # The editing target opens designs: it starts from the design seeds.
  [ "$name" = fuzz_design_edit ] && seeds=fuzz/corpus/design
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  # Every shipped example is a design seed too: the larger ones let the
  # mutations reach long part lists.
  [ "$seeds" = fuzz/corpus/design ] && cp examples/*.wzn "$work"/
  echo "fuzz: $name for ${seconds}s"
  log=$(mktemp)
  # Inputs grow from the seeds' sizes towards the limit; a longer search
  # lets them grow faster, so that inputs far larger than any seed are tried.
  len_control=100
  [ "$seconds" -ge 60 ] && len_control=10
  if ! "$target" -seed="$seed" -max_total_time="$seconds" -max_len=65536 -len_control="$len_control" -rss_limit_mb=2048 -timeout=10 "$work" >"$log" 2>&1; then
    tail -n 80 "$log"
    echo "fuzz: $name found a failure" >&2
    exit 1
  fi
  grep -E '^(#[0-9]+.*DONE|Done)' "$log" | tail -n 1 || true
  rm -rf "$work" "$log"
done

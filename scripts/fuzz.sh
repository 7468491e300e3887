#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given
# number of seconds (default 60) on its seed corpus, as many at a time as
# there are processors (each target runs on one).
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
cmake --build build-fuzz --target fuzzers

# Runs one target; its output goes to $2, its exit status is the fuzzer's.
run_target() {
  local target=$1 log=$2 name seeds work rc=0
  name=$(basename "$target")
  seeds=fuzz/corpus/${name#fuzz_}
  # The editing target opens designs: it starts from the design seeds.
  [ "$name" = fuzz_design_edit ] && seeds=fuzz/corpus/design
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  # Every shipped example is a design seed too: the larger ones let the
  # mutations reach long part lists.
  [ "$seeds" = fuzz/corpus/design ] && cp examples/*.wzn "$work"/
  # Inputs grow from the seeds' sizes towards the limit; a longer search
  # lets them grow faster, so that inputs far larger than any seed are tried.
  local len_control=100
  [ "$seconds" -ge 60 ] && len_control=10
  "$target" -seed="$seed" -max_total_time="$seconds" -max_len=65536 -len_control="$len_control" -rss_limit_mb=2048 \
    -timeout=10 "$work" >"$log" 2>&1 || rc=$?
  rm -rf "$work"
  return $rc
}

shopt -s nullglob
targets=()
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] && targets+=("$target")
done
logs=$(mktemp -d)
jobs=$(nproc)
declare -A pid_of
for target in "${targets[@]}"; do
  name=$(basename "$target")
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  echo "fuzz: $name for ${seconds}s"
  run_target "$target" "$logs/$name.log" &
  pid_of[$name]=$!
done
# Each target's outcome in the order they were started.
failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  if wait "${pid_of[$name]}"; then
    echo "fuzz: $name: $(grep -E '^(#[0-9]+.*DONE|Done)' "$logs/$name.log" | tail -n 1 || true)"
  else
    tail -n 80 "$logs/$name.log"
    echo "fuzz: $name found a failure" >&2
    failed=1
  fi
done
rm -rf "$logs"
exit $failed

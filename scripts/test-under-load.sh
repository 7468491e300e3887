#!/usr/bin/env bash
# Runs the whole test suite three times in a row while every processor is
# kept busy, to show that no test depends on the machine's speed.
#
#   scripts/test-under-load.sh [CHECKOUT]
#
# Without CHECKOUT the committed state of this checkout is cloned afresh
# into a temporary folder (VEXO_LOAD_DIR names another parent folder) and
# tested there; with it, that checkout is tested in place. The build is
# that of scripts/test.sh (build-san/), the runs those of its ctest step
# (scripts/ctest.sh). One busy loop per processor runs from before the
# first run until the script ends, also when it fails or is interrupted.
# Prints the three runs' summaries; exit code 0 only when all passed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
runs="${VEXO_LOAD_RUNS:-3}"

if [ $# -ge 1 ]; then
  src="$(cd "$1" && pwd)"
else
  parent="${VEXO_LOAD_DIR:-${TMPDIR:-/tmp}}"
  mkdir -p "$parent"
  src="$(mktemp -d "$parent/vexo-load.XXXXXX")/vexo"
  git clone -q "$here" "$src"
  git -C "$src" checkout -q --detach "$(git -C "$here" rev-parse HEAD)"
  echo "test-under-load: testing a fresh clone of $(git -C "$src" rev-parse --short HEAD) in $src"
fi

bash "$src/scripts/build-san.sh"

logs="$src/build-san/load-runs"
mkdir -p "$logs"
loops=()
stop_load() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap stop_load EXIT
trap 'stop_load; exit 130' INT TERM
for _ in $(seq "$(nproc)"); do
  ( while :; do :; done ) &
  loops+=("$!")
done
echo "test-under-load: ${#loops[@]} busy loops started"

failed=0
for run in $(seq "$runs"); do
  echo "test-under-load: run $run of $runs (log $logs/run-$run.log)"
  start=$(date +%s)
  if bash "$src/scripts/ctest.sh" >"$logs/run-$run.log" 2>&1; then rc=0; else rc=$?; failed=1; fi
  echo "run $run: exit $rc, $(( $(date +%s) - start )) s with load $(cut -d' ' -f1-3 /proc/loadavg)" >"$logs/run-$run.summary"
done
stop_load

for run in $(seq "$runs"); do
  echo "=== run $run ==="
  cat "$logs/run-$run.summary"
  # ctest's own summary: the pass line, the failed tests, the total time.
  awk '/tests passed, |^Total Test time/ { print; next }
       /^The following tests FAILED:/ { listing = 1; print; next }
       listing && /^[ \t]/ { print; next }
       { listing = 0 }' "$logs/run-$run.log"
done
exit "$failed"

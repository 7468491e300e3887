#!/usr/bin/env bash
# The seeded walk over the desktop (tests/gui/desktop_walk.h), run longer
# than CI runs it, replayed, or shrunk, on the sanitizer build:
#   scripts/walk.sh [COUNT]        a walk of COUNT actions (default 1000)
#                                  from a seed of the clock (or VEXO_WALK_SEED)
#   scripts/walk.sh --replay FILE  replays a walk's record
#   scripts/walk.sh --shrink FILE  cuts the record down to the fewest actions
#                                  that still fail the same way (FILE.shrunk)
# A walk's record is build-san/tests/walk/seed-N.txt: one action a line.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${VEXO_BUILD:-build-san}
cmake --build "$build" --target test_gui_walk >/dev/null || exit 1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
binary=$build/tests/test_gui_walk
case "${1:-}" in
  --replay)
    VEXO_WALK_REPLAY=$(realpath "$2") exec tests/gui/run_gui.sh "$binary" --gtest_filter=DesktopWalk.Replay ;;
  --shrink)
    exec python3 scripts/walk_shrink.py "$binary" "$2" ;;
esac
count=${1:-1000}
seed=${VEXO_WALK_SEED:-$(( $(date +%s) % 1000000 + 4 ))}
echo "walk: seed $seed, $count actions (again: VEXO_WALK_SEED=$seed scripts/walk.sh $count)"
VEXO_WALK_SEED=$seed VEXO_WALK_COUNT=$count tests/gui/run_gui.sh "$binary" --gtest_filter=DesktopWalk.Long
rc=$?
echo "walk: seed $seed ended with $rc; its record: $build/tests/walk/seed-$seed.txt"
exit $rc

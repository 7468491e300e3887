#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Includes and links run downward through the layers (README, Layout).
python3 scripts/layer_check.py
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_SANITIZE=ON -DVEXO_BENCH=OFF
cmake --build build-san
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-san && ctest --output-on-failure -j"$(nproc)")
bash scripts/fuzz.sh "${VEXO_FUZZ_SECONDS:-15}"

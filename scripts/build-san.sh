#!/usr/bin/env bash
# Installs what is needed and builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-san/ (the build the tests run on).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Includes and links run downward through the layers (README, Layout).
python3 scripts/layer_check.py
# Line tables are all a sanitizer's report needs: with full debug information
# every test program weighed a quarter of a gigabyte and the build filled the
# disk of a small machine.
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
  -DVEXO_SANITIZE=ON -DVEXO_BENCH=OFF
cmake --build build-san

#!/usr/bin/env bash
# Installs what is needed and builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-san/ (the build the tests run on).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Includes and links run downward through the layers (README, Layout).
python3 scripts/layer_check.py
cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEXO_SANITIZE=ON -DVEXO_BENCH=OFF
cmake --build build-san

#!/usr/bin/env bash
# Installs what is needed, builds the program into build/ and converts a
# shipped example design: its XML document goes to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
build/vexo examples/voltage-divider.wzn

#!/usr/bin/env bash
# Installs what is needed, builds the program into build/ and converts a
# shipped example design. Only the XML document goes to standard output;
# the setup and build messages go to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
{
  bash scripts/setup.sh
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build --target vexo
} 1>&2
exec build/vexo examples/voltage-divider.wzn

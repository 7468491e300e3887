#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test, then a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build-san.sh
bash scripts/ctest.sh
bash scripts/fuzz.sh "${VEXO_FUZZ_SECONDS:-15}"

#!/usr/bin/env bash
# Runs every test of build-san/ with the sanitizers' settings, one test per
# processor at a time; arguments go on to ctest.
set -euo pipefail
cd "$(dirname "$0")/../build-san"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec ctest --output-on-failure -j"$(nproc)" "$@"

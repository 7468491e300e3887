#!/usr/bin/env bash
# Runs every test of build-san/ with the sanitizers' settings, one test per
# processor at a time; arguments go on to ctest. When tests fail, the end of
# each failed test's output is printed again after ctest's summary, where a
# log read from its end shows it.
set -euo pipefail
cd "$(dirname "$0")/../build-san"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
ctest --output-on-failure -j"$(nproc)" "$@" || status=$?
if [ "$status" -ne 0 ] && [ -s Testing/Temporary/LastTestsFailed.log ]; then
  python3 - Testing/Temporary/LastTest.log Testing/Temporary/LastTestsFailed.log <<'PY'
import re, sys
log = open(sys.argv[1], errors='replace').read()
failed = [line.split(':', 1)[1].strip() for line in open(sys.argv[2]) if ':' in line]
for name in failed:
    m = re.search(r'Testing: ' + re.escape(name) + r'\n.*?\nOutput:\n-+\n(.*?)<end of output>', log, re.S)
    lines = m.group(1).splitlines() if m else ['(no output recorded)']
    # The lines that say what failed, then the end of the output.
    marked = [l for l in lines if re.match(r'(FAIL |\[  FAILED  \]|Traceback|\w+Error: |.*ERROR: \w+Sanitizer|.*runtime error:)', l)]
    print('\n==== %s: %d failure lines, then the last 40 lines' % (name, len(marked)))
    print('\n'.join(marked[:30] + ['----'] + lines[-40:]))
PY
fi
exit "$status"

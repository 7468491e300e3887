#!/usr/bin/env bash
# Every example converts to the document and steps to the results recorded
# in tests/examples/: the XML that `vexo DESIGN` writes and the terminal
# values that `vexo-bench DESIGN --steps 500` prints, byte for byte, with
# the exit codes. Code that moves between folders changes neither.
#
# Usage: example_outputs_test.sh SOURCE_DIR BINARY_DIR [--update]
# --update records the outputs of this build in place of the old ones.
set -euo pipefail
source_dir="$1"
binary_dir="$2"
update="${3:-}"
golden="$source_dir/tests/examples"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export LSAN_OPTIONS="suppressions=$source_dir/tests/lsan.supp"
failures=0
examples=0

for design in "$source_dir"/examples/*.wzn; do
  name="$(basename "$design" .wzn)"
  examples=$((examples + 1))
  # The converter runs in an empty folder so that nothing beside the
  # design or left in the working folder can change what it writes.
  mkdir -p "$tmp/$name"
  set +e
  (cd "$tmp/$name" && "$binary_dir/vexo" "$design" > "$tmp/$name.xml" 2> /dev/null)
  echo "exit $?" >> "$tmp/$name.xml"
  (cd "$tmp/$name" && "$binary_dir/tools/vexo-bench" "$design" --steps 500 > "$tmp/$name.bench" 2> /dev/null)
  echo "exit $?" >> "$tmp/$name.bench"
  set -e
  for kind in xml bench; do
    if [ "$update" = "--update" ]; then
      cp "$tmp/$name.$kind" "$golden/$name.$kind"
    elif [ ! -f "$golden/$name.$kind" ]; then
      echo "FAIL: $name.wzn: no recorded output tests/examples/$name.$kind (record it with --update)" >&2
      failures=$((failures + 1))
    elif ! cmp -s "$tmp/$name.$kind" "$golden/$name.$kind"; then
      echo "FAIL: $name.wzn: the $kind output differs from tests/examples/$name.$kind:" >&2
      diff "$golden/$name.$kind" "$tmp/$name.$kind" | head -20 >&2 || true
      failures=$((failures + 1))
    fi
  done
done

[ "$examples" -gt 0 ] || { echo "FAIL: no examples under $source_dir/examples" >&2; exit 1; }
if [ "$update" = "--update" ]; then
  echo "recorded the outputs of $examples examples"
  exit 0
fi
# A recorded output whose example is gone is a leftover.
for recorded in "$golden"/*.xml "$golden"/*.bench; do
  name="$(basename "${recorded%.*}")"
  [ -f "$source_dir/examples/$name.wzn" ] || { echo "FAIL: $recorded has no example" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || exit 1
echo "example outputs: $examples examples as recorded"

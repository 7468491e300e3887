#!/usr/bin/env bash
# The layer check (scripts/layer_check.py): a small tree with arrows planted
# upward is refused with each file and include named, an allowed arrow and
# the arrows that run downward pass, and the project's own tree passes.
set -euo pipefail
source_dir="$1"
check="$source_dir/scripts/layer_check.py"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A tree whose arrows all run downward, side by side peers and a wx folder.
mkdir -p "$tmp/tree"/{platform,core/solver,text/numbers,export,instruments,components/electronic,programming/flowchart,app/main,shell/wx,ui/wx,scripts}
cd "$tmp/tree"
echo '#include <string>' > platform/base.h
printf '#include "platform/base.h"\n#include "core/solver/matrix.h"\n' > core/part.h
echo '#include "core/part.h"' > core/solver/matrix.h
printf '#include "core/part.h"\n#include "text/numbers/units.h"\n#include "text_local.h"\n' > text/label.h
echo '#include "platform/base.h"' > text/numbers/units.h
echo '#include "text/label.h"' > export/writer.h
echo '#include "core/part.h"' > instruments/scope.h
printf '#include "export/writer.h"\n#include "instruments/scope.h"\n' > components/electronic/resistor.cpp
echo '#include "components/electronic/resistor.h"' > programming/flowchart/block.cpp
echo '#include "programming/flowchart/block.h"' > app/doc.cpp
printf '#include "app/doc.h"\n#include "ui/bar.h"\n' > shell/view.cpp
echo '#include "shell/view.h"' > ui/bar.cpp
printf '#include <wx/frame.h>\n#include "ui/wx/panel.h"\n#include "shell/view.h"\n' > shell/wx/frame.cpp
printf '#include <wx/panel.h>\n#include "ui/bar.h"\n' > ui/wx/panel.cpp
printf '#include "shell/wx/frame.h"\n#include "app/doc.h"\n' > app/main/main.cpp
cat > CMakeLists.txt <<'CMAKE'
vexo_library(vexo_platform platform fmt::fmt)
vexo_library(vexo_core core vexo_platform)
vexo_library(vexo_text text vexo_core)
vexo_library(vexo_export export vexo_text)
# target_link_libraries(vexo_core PUBLIC vexo_export) is only a comment
target_link_libraries(vexo_text PUBLIC vexo_platform)
CMAKE
: > scripts/layer_allow.txt
if ! out="$(python3 "$check" --root . 2>&1)"; then fail "a tree running downward is refused: $out"; fi

# Planted upward arrows: each is named with its file and include.
cp -r "$tmp/tree" "$tmp/planted"
cd "$tmp/planted"
echo '#include "text/label.h"' >> core/part.h
echo '#include "../../programming/flowchart/block.h"' >> components/electronic/resistor.cpp
echo '#include "instruments/scope.h"' >> export/writer.h
echo '#include <wx/string.h>' >> app/doc.cpp
echo '#include "shell/wx/frame.h"' >> ui/wx/panel.cpp
echo 'target_link_libraries(vexo_core PUBLIC vexo_export)' >> CMakeLists.txt
set +e
out="$(python3 "$check" --root . 2>&1)"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "planted arrows give exit $rc, not 1"
for expected in \
    'core/part.h: includes "text/label.h": text/ stands above core/' \
    'components/electronic/resistor.cpp: includes "../../programming/flowchart/block.h": programming/ stands above components/' \
    'export/writer.h: includes "instruments/scope.h": instruments/ stands beside export/' \
    'app/doc.cpp: includes "wx/string.h": the GUI toolkit is only for shell/wx/ and ui/wx/' \
    'ui/wx/panel.cpp: includes "shell/wx/frame.h": shell/wx/ stands beside ui/wx/' \
    'CMakeLists.txt: vexo_core links vexo_export: export/ stands above core/' \
    '6 arrow(s) run upward'; do
  grep -qF -- "$expected" <<<"$out" || fail "not reported: $expected"$'\n'"$out"
done
# Nothing but the planted arrows is reported.
[ "$(grep -c ': includes \|: vexo_' <<<"$out")" -eq 6 ] || fail "more than the planted arrows reported:"$'\n'"$out"

# Allowed arrows pass; an entry whose arrow is gone is pointed out.
cat > scripts/layer_allow.txt <<'ALLOW'
# comment
include core/part.h text/label.h
include components/electronic/resistor.cpp ../../programming/flowchart/block.h
include export/writer.h instruments/scope.h
include app/doc.cpp wx/string.h
include ui/wx/panel.cpp shell/wx/frame.h
link vexo_core vexo_export
include core/gone.cpp text/label.h
ALLOW
if ! out="$(python3 "$check" --root . 2>&1)"; then fail "allowed arrows are refused: $out"; fi
grep -qF 'no longer needed: include core/gone.cpp text/label.h' <<<"$out" || fail "stale entry not named: $out"

# The project's own tree.
if ! out="$(python3 "$check" --root "$source_dir" 2>&1)"; then fail "the project's tree: $out"; fi

[ "$failures" -eq 0 ] || exit 1
echo "layer check test: passed"

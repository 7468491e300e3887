#!/usr/bin/env bash
# Classrooms of many small circuits: designs of 45, 90, 150, 200 and 300
# desks (designgen --classroom: 11 parts a desk, each desk a circuit of its
# own, and a 555 astable of 10 parts) stepped by vexo-bench with the
# passes' search by blocks and with every part asked in every pass
# (--whole-passes), side by side in one run, each run pinned to one
# processor, REPETITIONS times in turn; medians printed. In the loop: the
# steps' own time as vexo-bench reports it; whole process: the process's
# wall time (loading, the steps and printing every terminal). The two
# searches must print the same terminals, byte for byte; a difference is
# reported and the script fails.
#
#   bench/classroom_table.sh [BUILD_DIR] [CPU] [REPETITIONS] [STEPS] [DESKS ...]
#
# BUILD_DIR is a tree with tools/designgen and tools/vexo-bench (build by
# default), preferably RelWithDebInfo; CPU the processor to pin to, or
# "idle" (the default) for the one that was most idle over the last
# second; REPETITIONS 5; STEPS 200 accepted steps a run; DESKS the sizes
# (45 90 150 200 300).
set -euo pipefail
build=${1:-build}
cpu=${2:-idle}
reps=${3:-5}
steps=${4:-200}
shift $(( $# < 4 ? $# : 4 ))
desks=("$@")
[[ ${#desks[@]} -gt 0 ]] || desks=(45 90 150 200 300)
for tool in designgen vexo-bench; do
  if [[ ! -x $build/tools/$tool ]]; then
    echo "classroom_table: no $build/tools/$tool (build designgen and vexo-bench)" >&2
    exit 2
  fi
done
if [[ $cpu == idle ]]; then
  idle() { awk '$1 ~ /^cpu[0-9]+$/ { print substr($1, 4), $5 }' /proc/stat; }
  before=$(idle)
  sleep 1
  cpu=$(join <(echo "$before") <(idle) | awk '{ d = $3 - $2; if (best == "" || d > most) { most = d; best = $1 } } END { print best }')
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for n in "${desks[@]}"; do
  "$build/tools/designgen" --classroom "$n" "$dir/classroom$n.wzn" >/dev/null
done
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); pinned to cpu $cpu; $steps steps a run; medians of $reps runs"
python3 - "$build/tools/vexo-bench" "$dir" "$cpu" "$reps" "$steps" "${desks[@]}" <<'PY'
import hashlib, os, re, statistics, subprocess, sys, time

tool, folder, cpu, reps, steps = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
desks = [int(n) for n in sys.argv[6:]]
modes = [("blocks", []), ("whole", ["--whole-passes"])]

def run(n, extra):
    path = os.path.join(folder, f"classroom{n}.wzn")
    args = ["taskset", "-c", cpu, tool, path, "--steps", steps] + extra
    t0 = time.monotonic()
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = p.communicate()
    wall = time.monotonic() - t0
    if p.returncode != 0:
        sys.exit(f"classroom_table: vexo-bench failed on {n} desks:\n{err.decode()}")
    m = re.search(r" (\d+) steps in ([0-9.]+) s", err.decode())
    if not m:
        sys.exit(f"classroom_table: no step time from vexo-bench:\n{err.decode()}")
    return float(m.group(2)) / int(m.group(1)), wall, hashlib.sha256(out).hexdigest(), out.count(b"\n")

def peak_rss_mb(n, extra):
    # The peak resident set of one run, from the kernel's account of the child.
    path = os.path.join(folder, f"classroom{n}.wzn")
    p = subprocess.Popen(["taskset", "-c", cpu, tool, path, "--steps", steps] + extra,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(p.pid, 0)
    return usage.ru_maxrss / 1024.0

per_step = {(n, m): [] for n in desks for m, _ in modes}
process = {(n, m): [] for n in desks for m, _ in modes}
lines = {}
failed = False
for r in range(reps):
    for n in desks:
        digests = {}
        for m, extra in modes:
            s, w, digest, count = run(n, extra)
            per_step[(n, m)].append(s)
            process[(n, m)].append(w)
            digests[m] = digest
            lines[n] = count
        if digests["blocks"] != digests["whole"]:
            print(f"{n} desks: the two searches printed different terminals (run {r + 1})")
            failed = True
rss = {(n, m): peak_rss_mb(n, extra) for n in desks for m, extra in modes}

med = lambda v: statistics.median(v)
base = desks[0]
print()
print(f"{'desks':>6}{'parts':>7}{'steps/s blocks':>16}{'whole':>9}{'speed-up':>10}"
      f"{'ms/step blocks':>16}{'whole':>9}{'x ' + str(base) + ' desks':>14}{'whole':>9}"
      f"{'process s blocks':>18}{'whole':>9}{'peak MB blocks':>16}{'whole':>8}")
for n in desks:
    b, w = med(per_step[(n, "blocks")]), med(per_step[(n, "whole")])
    b0, w0 = med(per_step[(base, "blocks")]), med(per_step[(base, "whole")])
    print(f"{n:>6}{11 * n + 10:>7}{1 / b:>16.1f}{1 / w:>9.1f}{w / b:>10.2f}"
          f"{1000 * b:>16.2f}{1000 * w:>9.2f}{b / b0:>14.2f}{w / w0:>9.2f}"
          f"{med(process[(n, 'blocks')]):>18.3f}{med(process[(n, 'whole')]):>9.3f}"
          f"{rss[(n, 'blocks')]:>16.1f}{rss[(n, 'whole')]:>8.1f}")
print()
print("the two searches printed the same terminals" if not failed else "THE SEARCHES DIFFER")
sys.exit(1 if failed else 0)
PY
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

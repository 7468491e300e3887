#!/usr/bin/env bash
# The step benchmarks against ngspice as one table: every Versus row, the
# real-time sound row and the whole-process rows of step_bench, run
# REPETITIONS times pinned to one processor (ngspice inherits the pinning),
# medians printed. The load average before and after is printed too, since
# other work on the machine moves the figures.
#
#   bench/step_table.sh [BUILD_DIR] [CPU] [REPETITIONS] [FILTER]
#
# BUILD_DIR is a tree configured with -DVEXO_BENCH=ON (build by default),
# preferably RelWithDebInfo; CPU the processor to pin to, or "idle" (the
# default) for the one that was most idle over the last second;
# REPETITIONS 5; FILTER a regular expression of the rows (all of the above).
# The envelope columns are the entries of the solver's factor storage in
# node order and in the order it eliminates (STEP_BENCH_ORDER=node keeps
# node order, in process and in the whole processes).
set -euo pipefail
build=${1:-build}
cpu=${2:-idle}
reps=${3:-5}
filter=${4:-'^(Versus|RealTime|Classroom|WholeProcess|Memory)/'}
bench="$build/bench/step_bench"
if [[ ! -x $bench ]]; then
  echo "step_table: no $bench (configure with -DVEXO_BENCH=ON and build step_bench and vexo-bench)" >&2
  exit 2
fi
if [[ $cpu == idle ]]; then
  # Idle ticks of each processor, a second apart.
  idle() { awk '$1 ~ /^cpu[0-9]+$/ { print substr($1, 4), $5 }' /proc/stat; }
  before=$(idle)
  sleep 1
  cpu=$(join <(echo "$before") <(idle) | awk '{ d = $3 - $2; if (best == "" || d > most) { most = d; best = $1 } } END { print best }')
fi
out=$(mktemp --suffix=.json)
trap 'rm -f "$out"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg); pinned to cpu $cpu; medians of $reps runs"
taskset -c "$cpu" "$bench" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json >/dev/null 2>&1
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$out" <<'PY'
import json, re, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
# One run makes no aggregates: its rows stand for themselves.
rows = [b for b in runs if b.get("aggregate_name") == "median"] or [b for b in runs if b.get("run_type") == "iteration"]
skipped = [b for b in runs if b.get("error_occurred")]
for b in {b["run_name"]: b for b in skipped}.values():
    print(f"{b['run_name']}: skipped: {b.get('error_message', '').splitlines()[0] if b.get('error_message') else ''}")

def name(b, prefix):
    return re.sub(r"/(iterations:\d+|manual_time|repeats:\d+)", "", b["run_name"])[len(prefix):]

def num(b, key, fmt):
    v = b.get(key)
    return format(v, fmt) if isinstance(v, (int, float)) else "-"

versus = [b for b in rows if b["run_name"].startswith("Versus/")]
if versus:
    print()
    print(f"{'circuit':<22}{'ours steps/s':>14}{'ngspice steps/s':>17}{'ratio':>8}{'solves/step':>13}{'us/pass':>10}{'ng points':>11}"
          f"{'envelope node':>15}{'chosen':>8}")
    for b in versus:
        print(f"{name(b, 'Versus/'):<22}{num(b, 'ours_steps/s', '14.0f')}{num(b, 'ngspice_steps/s', '17.0f')}"
              f"{num(b, 'ratio', '8.2f')}{num(b, 'solves/step', '13.2f')}{num(b, 'us/pass', '10.2f')}"
              f"{num(b, 'ngspice_points', '11.0f')}{num(b, 'envelope_node', '15.0f')}{num(b, 'envelope', '8.0f')}")
for b in (b for b in rows if b["run_name"].startswith("RealTime/")):
    print()
    rate = b.get("ours_steps/s", 0.0)
    print(f"real-time sound, {name(b, 'RealTime/')} ({num(b, 'components', '.0f')} components at 44,100 steps/s):"
          f" {rate:.0f} accepted steps/s of wall time, {num(b, 'x_realtime', '.2f')}x real time,"
          f" solves/step {num(b, 'solves/step', '.2f')}, us/pass {num(b, 'us/pass', '.2f')}:"
          f" {'reaches' if rate >= 44100 else 'does not reach'} 44,100")
for b in (b for b in rows if b["run_name"].startswith("Classroom/")):
    print()
    print(f"classroom, {num(b, 'components', '.0f')} components at {num(b, 'sample_rate', '.0f')} steps/s:"
          f" {num(b, 'ours_steps/s', '.0f')} accepted steps/s of wall time, {num(b, 'x_realtime', '.2f')}x real time,"
          f" solves/step {num(b, 'solves/step', '.2f')}, us/pass {num(b, 'us/pass', '.2f')}")
whole = [b for b in rows if b["run_name"].startswith("WholeProcess/")]
if whole:
    print()
    print("whole process, 1000 steps (seconds)")
    print(f"{'circuit':<12}{'vexo':>9}{'start-up':>10}{'steps':>9}{'ngspice':>10}{'start-up':>10}{'analysis':>10}"
          f"{'ratio':>8}{'steps ratio':>13}")
    for b in whole:
        print(f"{name(b, 'WholeProcess/'):<12}{num(b, 'vexo_process_s', '9.3f')}{num(b, 'vexo_startup_s', '10.3f')}"
              f"{num(b, 'vexo_steps_s', '9.3f')}{num(b, 'ngspice_process_s', '10.3f')}"
              f"{num(b, 'ngspice_startup_s', '10.3f')}{num(b, 'ngspice_analysis_s', '10.3f')}"
              f"{num(b, 'ratio_process', '8.2f')}{num(b, 'ratio_steps', '13.2f')}")
memory = [b for b in rows if b["run_name"].startswith("Memory/")]
if memory:
    print()
    print("peak resident set of vexo-bench (MB)")
    print(f"{'design':<12}{'no steps':>10}{'1000 steps':>12}")
    for b in memory:
        print(f"{name(b, 'Memory/'):<12}{num(b, 'startup_rss_mb', '10.1f')}{num(b, 'peak_rss_mb', '12.1f')}")
PY

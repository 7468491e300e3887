#!/bin/bash
# Start-up of the desktop program: the time from the start to a mapped
# main window, and the peak resident memory then, as the median of RUNS
# starts under a fresh virtual display each.
# usage: bench/desktop_startup.sh [VEXO] [RUNS] [DESIGN]
vexo=${1:-build/vexo}
runs=${2:-7}
design=${3:-}
if [ -z "$INSIDE_XVFB" ]; then
  exec env INSIDE_XVFB=1 "$(dirname "$0")/../tests/gui/run_gui.sh" "$0" "$vexo" "$runs" "$design"
fi
times=()
rss=()
for i in $(seq "$runs"); do
  start=$(date +%s%N)
  "$vexo" -desktop $design 2>/dev/null &
  pid=$!
  xdotool search --sync --onlyvisible --name "^vexo" >/dev/null
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
  rss+=($(awk '/VmHWM/ {print $2}' /proc/$pid/status))
  kill $pid
  wait $pid 2>/dev/null
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "start to mapped main window: median $(median "${times[@]}") ms (runs: ${times[*]})"
echo "peak resident memory: median $(median "${rss[@]}") kB"

#!/usr/bin/env bash
# CPU time per tick of the probe's real engine, beside `top -b -n 1` and `ps aux` measured the
# same way (user + system time of the whole process, from bash's `times`-style accounting).
# Usage: bench/tick-cpu.sh [BUILD_DIR] [TICKS]
set -euo pipefail
build=${1:-build}
ticks=${2:-50}
probe="$build/tools/quillmere-probe"

cpu_seconds() { # runs "$@" and prints its user+system CPU seconds
  local t
  t=$( { TIMEFORMAT='%U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{ printf "%.4f\n", $1 + $2 }' <<<"$t"
}

startup=$(cpu_seconds "$probe" --ticks 1)
many=$(cpu_seconds "$probe" --ticks "$ticks" --interval 0.5 --window)
per_tick=$(awk -v a="$many" -v b="$startup" -v n="$ticks" 'BEGIN { printf "%.2f", (a - b) / (n - 1) * 1000 }')
echo "probe: ${per_tick} ms CPU per tick (window visible, ${ticks} ticks; start-up and first tick excluded)"
for cmd in "top -b -n 1" "ps aux"; do
  samples=()
  for _ in 1 2 3 4 5; do samples+=("$(cpu_seconds $cmd)"); done
  median=$(printf '%s\n' "${samples[@]}" | sort -n | sed -n 3p)
  echo "$cmd: $(awk -v m="$median" 'BEGIN { printf "%.2f", m * 1000 }') ms CPU per run (median of 5)"
done

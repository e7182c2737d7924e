#!/usr/bin/env bash
# The whole program with its main window: CPU seconds per minute and resident memory of
# quillmere-window-check on the overview, first with the window open for a minute, then hidden for
# a minute, on a private virtual display (Xvfb), beside `top -b -d 2` over every process running
# the same two minutes (its own CPU and memory); a second top, on the program alone, gives the %CPU
# top sees for it.
# Usage: bench/window-cpu.sh [BUILD_DIR] [SECONDS_PER_PHASE]
set -euo pipefail
build=${1:-build}
phase=${2:-60}
check="$build/tools/quillmere-window-check"
tick=$(getconf CLK_TCK)

n=90; while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n+1)); done
Xvfb :$n -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done

cpu() { awk -v t="$tick" '{ sub(/.*\) /, ""); split($0, f, " "); printf "%.3f\n", (f[12] + f[13]) / t }' "/proc/$1/stat"; }
rss() { awk '/^VmRSS/ { printf "%.1f\n", $2 / 1024 }' "/proc/$1/status"; }

warm=5 # start-up and the first samples are not counted
DISPLAY=:$n QT_QPA_PLATFORM=xcb "$check" --temp --hide-after $((warm + phase)) --quit-after $((warm + 2 * phase + 2)) \
  >/dev/null 2>&1 & app=$!
sleep "$warm"
top -b -d 2 -p "$app" -n $((phase + 3)) >/tmp/window-cpu-top.$$ 2>/dev/null & watcher=$!
top -b -d 2 -n $((phase + 3)) >/dev/null 2>&1 & topper=$! # the peer: every process, as we read them
a0=$(cpu $app); t0=$(cpu $topper)
sleep "$phase"
a1=$(cpu $app); t1=$(cpu $topper); r1=$(rss $app); tr1=$(rss $topper)
sleep "$phase"
a2=$(cpu $app); t2=$(cpu $topper); r2=$(rss $app); tr2=$(rss $topper)
kill "$topper" "$watcher" 2>/dev/null || true
# top's view of the program: mean %CPU of its samples in each half.
read -r open hidden < <(awk -v p="$app" '$1 == p { v[++k] = $9 } END { h = int(k / 2); for (i = 2; i <= h; i++) a += v[i];
  for (i = h + 2; i <= k; i++) b += v[i]; printf "%.1f %.1f\n", a / (h - 1), b / (k - h - 1) }' /tmp/window-cpu-top.$$)
rm -f /tmp/window-cpu-top.$$
wait "$app" 2>/dev/null || true

per_min() { awk -v a="$1" -v b="$2" -v s="$phase" 'BEGIN { printf "%.2f", (b - a) * 60 / s }'; }
echo "window open on the overview: $(per_min "$a0" "$a1") s CPU per minute, RSS ${r1} MB (top saw ${open}% CPU)"
echo "window hidden:                $(per_min "$a1" "$a2") s CPU per minute, RSS ${r2} MB (top saw ${hidden}% CPU)"
echo "top -b -d 2 itself:           $(per_min "$t0" "$t1") s CPU per minute open, $(per_min "$t1" "$t2") hidden; RSS ${tr2} MB"

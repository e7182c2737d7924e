#!/usr/bin/env bash
# CPU per tick and peak memory of the probe's engine (hidden and with the window's demand) beside
# htop, btop and `top -b`, all running at once over the same minute on the same processes, at
# today's process count and again with EXTRA sleeping processes added.
#
# Usage: bench/peer-ticks.sh [BUILD_DIR]
#   environment: SECONDS_PER_RUN (60), INTERVAL (1, seconds between refreshes for every program),
#                RUNS (3, the median is printed), EXTRA (1000), WARMUP (5 s of start-up left out)
#
# The probe runs with --quiet: its engine alone, without the JSON the application never makes.
# CPU is user + system time from /proc/PID/stat (waited-for children included) between the end
# of the warm-up and the end of the run, divided by the refreshes in between; peak memory is VmHWM
# from /proc/PID/status. The machine's load changes the figures: compare the ratios, which all
# programs share, and read the load average printed with them. htop and btop need a terminal: each runs in a fixed-size tmux pane (or
# under `script` when tmux is missing) with its own HOME, so no one's settings are read or
# written. A peer that is not installed is skipped with a note; nothing is installed.
set -euo pipefail

build=${1:-build}
run_seconds=${SECONDS_PER_RUN:-60}
interval=${INTERVAL:-1}
runs=${RUNS:-3}
extra=${EXTRA:-1000}
warmup=${WARMUP:-5}
probe="$build/tools/quillmere-probe"
[ -x "$probe" ] || { echo "missing $probe: build the project first" >&2; exit 1; }

hz=$(getconf CLK_TCK)
# shellcheck source=bench/peers.sh
. "$(dirname "$0")/peers.sh"
peers_setup

peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

names=("probe hidden" "probe --window" "htop" "btop" "top -b")
available=()
for name in "${names[@]}"; do
  case $name in
    probe*) available+=("$name") ;;
    top*) command -v top >/dev/null && available+=("$name") || echo "note: top not installed, skipped" ;;
    *) command -v "$name" >/dev/null && available+=("$name") || echo "note: $name not installed, skipped" ;;
  esac
done
if ! command -v tmux >/dev/null && ! command -v script >/dev/null; then
  echo "note: neither tmux nor script is installed: htop and btop skipped"
  available=("${available[@]/htop}")
  available=("${available[@]/btop}")
fi

start_program() { # name; sets pid
  case $1 in
    "probe hidden") "$probe" --ticks 1000000 --interval "$interval" --quiet >/dev/null 2>&1 & pid=$! ;;
    "probe --window") "$probe" --ticks 1000000 --interval "$interval" --window --quiet >/dev/null 2>&1 & pid=$! ;;
    htop) in_terminal htop htop -d "$tenths" ;;
    btop) in_terminal btop btop ;;
    "top -b") HOME="$peer_home" top -b -d "$interval" >/dev/null 2>&1 & pid=$! ;;
  esac
}


# One scenario: RUNS rounds of every program at once; prints the table.
measure() { # label
  local label=$1 round name pid
  declare -A cpu=() peak=()
  local counts=() loads=()
  for round in $(seq "$runs"); do
    declare -A pids=() before=()
    for name in "${available[@]}"; do
      [ -n "$name" ] || continue
      start_program "$name"
      started+=("$pid")
      pids[$name]=$pid
    done
    sleep "$warmup"
    for name in "${!pids[@]}"; do before[$name]=$(cpu_ticks "${pids[$name]}" || echo x); done
    loads+=("$(cut -d' ' -f1 /proc/loadavg)")
    sleep "$run_seconds"
    local listed=(/proc/[0-9]*)
    counts+=("${#listed[@]}")
    for name in "${!pids[@]}"; do
      pid=${pids[$name]}
      local after
      after=$(cpu_ticks "$pid" || echo x)
      if [ "$after" = x ] || [ "${before[$name]}" = x ]; then
        echo "note: $name ended early in round $round" >&2
        continue
      fi
      cpu[$name]+="$(awk -v a="$after" -v b="${before[$name]}" -v hz="$hz" -v s="$run_seconds" -v i="$interval" \
        'BEGIN { printf "%.3f", (a - b) * 1000 / hz / (s / i) }') "
      peak[$name]+="$(peak_kb "$pid") "
      kill "$pid" 2>/dev/null || true
    done
    tmux -L "$tmux_socket" kill-server 2>/dev/null || true
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  done

  local procs load
  procs=$(printf '%s\n' "${counts[@]}" | median)
  load=$(printf '%s\n' "${loads[@]}" | median)
  echo
  echo "$label: about $procs processes; load average (1 min) $load; $runs runs of ${run_seconds} s at ${interval} s"
  printf '%-16s %12s %10s   %s\n' program "CPU/tick ms" "peak MB" "runs (ms per tick)"
  declare -A med=()
  for name in "${names[@]}"; do
    [ -n "${cpu[$name]:-}" ] || continue
    med[$name]=$(tr ' ' '\n' <<<"${cpu[$name]}" | grep . | median)
    local mb
    mb=$(tr ' ' '\n' <<<"${peak[$name]}" | grep . | median | awk '{ printf "%.1f", $1 / 1024 }')
    printf '%-16s %12.2f %10s   %s\n' "$name" "${med[$name]}" "$mb" "${cpu[$name]}"
  done
  for probe_name in "probe hidden" "probe --window"; do
    [ -n "${med[$probe_name]:-}" ] || continue
    local line="$probe_name / "
    for peer in htop btop "top -b"; do
      [ -n "${med[$peer]:-}" ] || continue
      line+="$(awk -v a="${med[$probe_name]}" -v b="${med[$peer]}" -v n="$peer" \
        'BEGIN { if (b > 0) printf "%s %.2f   ", n, a / b; else printf "%s -   ", n }')"
    done
    echo "$line"
  done
}

measure "today's processes"

# Sleeping children of this script; the cleanup ends them by pid.
for _ in $(seq "$extra"); do
  sleep 100000 &
  sleepers+=($!)
done
sleep 11 # past the age at which the engine watches a young process for its move into an app's unit
measure "with $extra extra sleeping processes"
